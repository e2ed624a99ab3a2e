// The window's frame-time overlay, toggled with F3: how long the recent passes of the main loop
// took to step the game, draw it and present it (software GL does most of its drawing in the
// present), as numbers (mean and longest, in ms) and a graph of the last
// two seconds against the 1/60 s budget. Drawn with plain rectangles in the window's top-left
// corner, over the frame.
#pragma once

#include <SDL.h>

#include <array>

namespace eng::sdl {

class FrameOverlay {
 public:
  static constexpr int kHistory = 120;

  void toggle() { shown_ = !shown_; }
  bool shown() const { return shown_; }

  // The time one pass spent stepping, drawing and presenting (kept whether shown or not, so the
  // graph is full when it appears).
  void record(double seconds);
  // With vsync the recorded times end when the drawing is finished, before the present's wait for
  // the display; the overlay says which.
  void setVsync(bool on) { vsync_ = on; }
  // Over the recent passes (at most kHistory): the mean and the longest, in milliseconds.
  double meanMs() const;
  double longestMs() const;

  // Draws the overlay over the current target; `scale` multiplies its size (2 on a screen of
  // twice the density).
  void draw(SDL_Renderer* renderer, int scale = 1) const;

 private:
  float at(int age) const;  // 0: the newest

  std::array<float, kHistory> ms_{};
  int next_ = 0, count_ = 0;
  bool shown_ = false;
  bool vsync_ = false;
};

}  // namespace eng::sdl
