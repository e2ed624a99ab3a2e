// Temporary folders: mkdtemp under the system's temporary folder, removed whole.
#include "engine/temporary_folder.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "engine/log.h"

namespace eng {

TemporaryFolder::TemporaryFolder(const std::string& prefix, const std::filesystem::path& base) {
  make(prefix, base);
}

TemporaryFolder::~TemporaryFolder() {
  remove();
}

bool TemporaryFolder::make(const std::string& prefix, const std::filesystem::path& in) {
  // Clears `path_` before anything can fail, so after a failed make() `made()` is false and
  // `path()` is empty.
  remove();
  std::error_code ec;
  const std::filesystem::path base = in.empty() ? std::filesystem::temp_directory_path(ec) : in;
  if (ec) {
    why_ = "no temporary folder (" + ec.message() + ")";
    return false;
  }
  std::string pattern = (base / (prefix + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
  // mkdtemp writes the unique ending over the six X's in `pattern` itself, so the string holds the
  // real name afterwards.
  if (!mkdtemp(pattern.data())) {
    why_ =
        "cannot make a folder in " + eng::log::quoted(base.string()) + ": " + std::strerror(errno);
    return false;
  }
  path_ = pattern;
  why_.clear();
  return true;
}

int TemporaryFolder::removeLeftBehind(const std::string& prefix) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return 0;
  const std::string start = prefix + "-";
  int removed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(start, 0) != 0) continue;
    // PREFIX-PID-XXXXXX, a folder of this user's (not a link), whose process is gone.
    const char* digits = name.c_str() + start.size();
    char* end = nullptr;
    // With the prefix "mirajion-copy", "mirajion-copy-4242-aB3dE9" gives 4242 and leaves `end` on
    // the dash; a name with no number there, or no dash after it, is passed over.
    const long pid = std::strtol(digits, &end, 10);
    if (end == digits || *end != '-' || pid <= 0 || pid == ::getpid()) continue;
    struct stat st;
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    // Signal 0 delivers nothing and only tests for the process. ESRCH alone proves it gone: EPERM
    // means it runs as another user, and a reused id merely keeps the folder for a later run.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code gone;
    // On an error remove_all returns the largest unsigned value, which is also above 0, hence the
    // check of `gone`.
    if (std::filesystem::remove_all(entry.path(), gone) > 0 && !gone) ++removed;
  }
  return removed;
}

void TemporaryFolder::remove() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  path_.clear();
}

}  // namespace eng
