// The desktop program's entry: a window on the display (at the size, place and fullscreen state
// it was left in, kept again at the end), or the headless backend for a headless run; the assets
// beside the program or where it is installed.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "program/program.h"

namespace eng {
class SdlBackend;
}

namespace program {

class DesktopEntry final : public Entry {
 public:
  // A window needs a display server that shows windows (or a video driver chosen).
  bool canRun(const Options& options, std::string* why) override;
  // Where findAssetDir finds them.
  std::optional<std::string> assetDir(std::string* why) override;
  std::unique_ptr<eng::Backend> makeBackend(const Options& options) override;
  // The window comes back at the size, place and fullscreen state the settings keep;
  // --fullscreen is for this run only. With the program's icon.
  bool open(const Options& options, GameApplication& app, std::string* why) override;
  // The window's size and place go to the settings (from a window the player saw); its
  // fullscreen state only when it was toggled during the run (a run started with --fullscreen
  // leaves the setting as it was).
  void closed() override;

 private:
  eng::SdlBackend* window_ = nullptr;  // owned by the session; null for a headless run
  bool openedFullscreen_ = false;
};

}  // namespace program
