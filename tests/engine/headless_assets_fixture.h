// The headless backend over an asset folder of the test's own, made fresh for each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/engine.h"
#include "engine/headless/headless_backend.h"

namespace eng {

class HeadlessAssetsFixture : public ::testing::Test {
 protected:
  // `name` keeps the folders of different test programs apart.
  explicit HeadlessAssetsFixture(const std::string& name)
      : dir_(std::filesystem::temp_directory_path() /
             ("mirajion-" + name + "-" + std::to_string(::getpid()))) {}
  void SetUp() override {
    std::filesystem::create_directories(dir_);
    engine::reset();
    engine::setBackend(&backend_);
    engine::setAssetDir(dir_.string());
  }
  void TearDown() override {
    engine::reset();
    engine::setBackend(nullptr);
    engine::setAssetDir("");
    std::filesystem::remove_all(dir_);
  }
  std::string path(const std::string& file) const { return (dir_ / file).string(); }

  HeadlessBackend backend_;
  std::filesystem::path dir_;
};

}  // namespace eng
