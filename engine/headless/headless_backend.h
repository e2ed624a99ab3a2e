// The backend with no window and no sound device: pictures and text are decoded and rasterised as
// in the window (pictures when first drawn), audio calls succeed and play nothing (the audio front
// end traces them), present() draws nothing, and screenshots draw the scene through SDL's offscreen
// video driver into a PNG.
#pragma once

#include <memory>
#include <string>

#include "engine/backend.h"

namespace eng {

class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend();
  ~HeadlessBackend() override;

  bool loadImage(const std::string& path, Image& out) override;
  // Only the header of a PNG or JPEG: nothing is drawn until a screenshot, so the pixels are
  // decoded when one (or anything else) first asks for them.
  bool readImageSize(const std::string& path, int& width, int& height) override;
  bool loadsImagesConcurrently() const override { return true; }
  void imageThreadDone() override;
  bool renderText(const std::string& text, const std::string& fontName, float size,
                  Image& out) override;
  AudioDevice& audio() override;
  void present(Scene* scene) override;
  // Draws the scene at the design size (480 x 720) into a PNG; the offscreen surface is made on
  // the first screenshot.
  bool screenshot(Scene* scene, const std::string& pngPath) override;

  // The SDL render driver the screenshots use, empty until the first screenshot.
  std::string renderDriver() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace eng
