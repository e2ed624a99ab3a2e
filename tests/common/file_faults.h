// Faults of the file system for tests of what the program keeps on disk: files another user
// owns, and a disk that fills up.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

namespace faults {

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

}  // namespace faults
