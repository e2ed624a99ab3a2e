// Where the game's built assets are: the folder MIRAJION_ASSET_DIR names, else beside the program
// in its build tree, else under the prefix it is installed in (wherever that prefix was moved or
// staged), else where the build installs them, else the build tree's own folder.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/log.h"
#include "program/program.h"

namespace program {

std::optional<std::string> findAssetDir(std::string* why) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (const char* chosen = std::getenv("MIRAJION_ASSET_DIR"); chosen && *chosen) {
    if (fs::is_directory(chosen, ec)) return std::string(chosen);
    *why = "the asset folder " + eng::log::quoted(chosen) + " (MIRAJION_ASSET_DIR) is not a folder";
    return std::nullopt;
  }
  std::vector<fs::path> candidates;
  const fs::path exeDir = fs::read_symlink("/proc/self/exe", ec).parent_path();
  if (!ec) {
    candidates.push_back(exeDir / "assets");
    candidates.push_back(exeDir / MIRAJION_INSTALLED_ASSETS_FROM_BINDIR);
  }
  candidates.emplace_back(MIRAJION_INSTALL_ASSET_DIR);
  candidates.emplace_back(MIRAJION_BUILD_ASSET_DIR);
  std::string looked;
  for (const fs::path& dir : candidates) {
    if (fs::is_directory(dir, ec)) return dir.lexically_normal().string();
    looked += (looked.empty() ? "" : ", ") + eng::log::shown(dir.lexically_normal().string());
  }
  *why = "cannot find the game's assets (looked in " + looked +
         "; MIRAJION_ASSET_DIR names another folder)";
  return std::nullopt;
}

}  // namespace program
