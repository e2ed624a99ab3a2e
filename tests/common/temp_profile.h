// A profile in a fresh temporary folder for one test: the store writes there while the object
// lives, and the folder is gone once it is destroyed (also when an assertion ends the test).
#pragma once

#include <filesystem>
#include <string>

#include "engine/store.h"
#include "engine/temporary_folder.h"

namespace test_support {

struct TempProfile {
  eng::TemporaryFolder folder;
  std::filesystem::path dir;  // empty when the folder could not be made

  explicit TempProfile(const std::string& name) : folder(name) {
    if (!folder.made()) return;
    dir = folder.path();
    eng::store::setPath((dir / "profile").string());
  }
  ~TempProfile() { eng::store::setPath(""); }
  TempProfile(const TempProfile&) = delete;
  TempProfile& operator=(const TempProfile&) = delete;

  bool made() const { return !dir.empty(); }
};

}  // namespace test_support
