// Temporary folders: mkdtemp under the system's temporary folder, removed whole.
#include "engine/temporary_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace eng {

TemporaryFolder::TemporaryFolder(const std::string& prefix, const std::filesystem::path& base) {
  make(prefix, base);
}

TemporaryFolder::~TemporaryFolder() {
  remove();
}

bool TemporaryFolder::make(const std::string& prefix, const std::filesystem::path& in) {
  remove();
  std::error_code ec;
  const std::filesystem::path base = in.empty() ? std::filesystem::temp_directory_path(ec) : in;
  if (ec) {
    why_ = "no temporary folder (" + ec.message() + ")";
    return false;
  }
  std::string pattern = (base / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) {
    why_ = "cannot make a folder in '" + base.string() + "': " + std::strerror(errno);
    return false;
  }
  path_ = pattern;
  why_.clear();
  return true;
}

void TemporaryFolder::remove() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  path_.clear();
}

}  // namespace eng
