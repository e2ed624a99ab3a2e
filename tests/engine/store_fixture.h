// A profile store in a fresh temporary folder for each test, with a restart that makes the
// store forget everything and read its file again.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/store.h"
#include "engine/temporary_folder.h"
#include "tests/common/file_faults.h"

namespace eng {

using faults::AsAnotherUser;
using faults::FullDisk;

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.make("mirajion-store")) << folder.why();
    dir = folder.path();
    path = dir / "profile";
    store::setPath(path);
  }
  void TearDown() override {
    store::close();
    store::setPath("");
  }
  void restart() {
    store::close();
    store::setPath(path);
  }
  TemporaryFolder folder;  // goes with the fixture, after the store has closed
  std::filesystem::path dir, path;
};

}  // namespace eng
