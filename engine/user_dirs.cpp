// The base-directory lookup: the variable when it names an absolute path, else the folder under
// the home ($HOME, else the account's home, else the working folder).
#include "engine/user_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace eng::user_dirs {

namespace {

std::string home() {
  const char* home = std::getenv("HOME");
  std::string h = (home && home[0]) ? home : "";
  if (h.empty())
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) h = pw->pw_dir;
  if (h.empty()) h = std::string(".");  // not from a literal: GCC 12 warns falsely at -O3
  return h;
}

std::string folder(const char* variable, const char* underHome) {
  const char* set = std::getenv(variable);
  if (set && set[0] == '/') return set;
  return home() + underHome;
}

}  // namespace

std::string dataHome() {
  return folder("XDG_DATA_HOME", "/.local/share");
}

std::string configHome() {
  return folder("XDG_CONFIG_HOME", "/.config");
}

}  // namespace eng::user_dirs
