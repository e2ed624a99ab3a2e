// The desktop clipboard through SDL.
#include <SDL.h>

#include "engine/sdl/sdl_backend.h"

namespace eng {

void SdlBackend::setClipboardText(const std::string& text) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  SDL_SetClipboardText(text.c_str());
}

}  // namespace eng
