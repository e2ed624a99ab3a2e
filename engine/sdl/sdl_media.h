// What both SDL-based backends share besides drawing: pictures decoded (JPEGs straight into RGBA
// rows by libjpeg, the rest with SDL_image), text set in the installed font that fontconfig finds
// for a family name, and PNG files written.
#pragma once

#include <memory>
#include <string>

#include "engine/backend.h"

namespace eng::sdl {

class Media {
 public:
  Media();
  ~Media();
  Media(const Media&) = delete;
  Media& operator=(const Media&) = delete;

  // Safe on several threads at once, for different files.
  bool loadImage(const std::string& path, Image& out);
  // On a thread that is not SDL's own, before it ends: frees what SDL keeps per thread (its
  // error message).
  static void threadDone();
  // White text ringed by a dark outline on transparent, centred line by line, in the label face
  // (or the family's best font) that covers every character of the text. The outline lies in a
  // margin of kLabelOutlineMargin pixels around the text (the image's `margin`).
  bool renderText(const std::string& text, const std::string& family, float size, Image& out);
  // The font file used for this text in this family; empty when no installed font fits.
  std::string fontFileFor(const std::string& family, const std::string& text);

  struct Fonts;

 private:
  std::unique_ptr<Fonts> fonts_;
};

// The labels' outline: its width in pixels and the margin that holds it.
inline constexpr float kLabelOutlineRadius = 1.75f;
inline constexpr int kLabelOutlineMargin = 3;

// Writes straight-alpha RGBA pixels (row 0 at the top) as a PNG, made whole before the file is
// written beside itself and renamed into place (a regular file only); false with a reason.
bool writePng(const Image& image, const std::string& path, std::string* error);

}  // namespace eng::sdl
