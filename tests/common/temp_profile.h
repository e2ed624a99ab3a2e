// A profile in a fresh temporary folder for one test: the store writes there while the object
// lives, and the folder is gone once it is destroyed (also when an assertion ends the test).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/store.h"

namespace test_support {

struct TempProfile {
  std::filesystem::path dir;  // empty when the folder could not be made

  explicit TempProfile(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return;
    dir = pattern;
    eng::store::setPath((dir / "profile").string());
  }
  ~TempProfile() {
    eng::store::setPath("");
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  TempProfile(const TempProfile&) = delete;
  TempProfile& operator=(const TempProfile&) = delete;

  bool made() const { return !dir.empty(); }
};

}  // namespace test_support
