// The drawing surface the draw benchmarks share: SDL's GL renderer on the offscreen video
// driver, or in a window when SDL_VIDEODRIVER names one (e.g. x11 under Xvfb).
#pragma once

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/sdl/sdl_draw.h"

namespace bench {

constexpr int kWidth = 480, kHeight = 720;

struct Surface {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::string driver;

  Surface() {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    const bool offscreen = !chosen || !*chosen;
    if (offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    eng::sdl::chooseRasteriserThreads();  // as the window's backend does
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_LoadLibrary(nullptr);
    window = SDL_CreateWindow("mirajion bench", 0, 0, kWidth, kHeight,
                              SDL_WINDOW_OPENGL | (offscreen ? SDL_WINDOW_HIDDEN : 0));
    if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    SDL_RendererInfo info;
    if (renderer && SDL_GetRendererInfo(renderer, &info) == 0)
      driver = std::string(SDL_GetCurrentVideoDriver()) + "/" + info.name;
    std::fprintf(stderr, "video/render driver: %s\n", driver.c_str());
    if (const char* gl = reinterpret_cast<const char*>(glRenderer()))
      std::fprintf(stderr, "GL: %s\n", gl);
  }

  // The GL_RENDERER string, to say whether the GL is a software one.
  const unsigned char* glRenderer() const {
    if (!renderer) return nullptr;
    using GetString = const unsigned char* (*)(unsigned);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    return get ? get(0x1F01) : nullptr;  // GL_RENDERER
  }

  void finish() const {
    uint32_t pixel;
    SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
    benchmark::DoNotOptimize(pixel);
    SDL_RenderPresent(renderer);
  }
};

Surface& surface() {
  static Surface s;
  return s;
}

}  // namespace bench
