// A profile store in a fresh temporary folder for each test, with a restart that makes the
// store forget everything and read its file again.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/store.h"

namespace eng {

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Opens files on this thread with the rights of a player who does not own them: a file's
// permissions stop nothing root does, so as root the files are opened as another user.
class AsAnotherUser {
 public:
  AsAnotherUser() {
    if (::geteuid() == 0) ::setfsuid(kNobody);
  }
  ~AsAnotherUser() {
    if (::geteuid() == 0) ::setfsuid(0);
  }
  AsAnotherUser(const AsAnotherUser&) = delete;
  AsAnotherUser& operator=(const AsAnotherUser&) = delete;
  // The folder open to that user (as root) for its files to be made in.
  static void openFolder(const std::filesystem::path& folder) {
    std::filesystem::permissions(folder, std::filesystem::perms::all);
  }

 private:
  static constexpr uid_t kNobody = 65534;
};

// A disk that fills up after a few bytes of any file written, on every thread of the process
// (files may grow to `bytes`); as it was again at the end of its scope.
class FullDisk {
 public:
  explicit FullDisk(rlim_t bytes) {
    oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit full = old_;
    full.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
  }
  ~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldSignal_);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  rlimit old_{};
  sighandler_t oldSignal_ = SIG_DFL;
};

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mirajion-store-XXXXXX";
    dir = mkdtemp(tmpl);
    path = dir / "profile";
    store::setPath(path);
  }
  void TearDown() override {
    store::close();
    store::setPath("");
    std::filesystem::remove_all(dir);
  }
  void restart() {
    store::close();
    store::setPath(path);
  }
  std::filesystem::path dir, path;
};

}  // namespace eng
