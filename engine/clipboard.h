// The system clipboard, through the backend: the desktop window has one; headless runs do not.
#pragma once

#include <string>

namespace eng::clipboard {

// Puts UTF-8 text on the clipboard; does nothing where there is none.
void setText(const std::string& text);

}  // namespace eng::clipboard
