// The clipboard call, handed to the backend that runs the program.
#include "engine/clipboard.h"

#include "engine/backend.h"
#include "engine/engine.h"

namespace eng::clipboard {

void setText(const std::string& text) {
  if (Backend* backend = engine::backend()) backend->setClipboardText(text);
}

}  // namespace eng::clipboard
