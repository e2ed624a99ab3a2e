// The user's folders by the desktop's base-directory rules, where the game keeps its files: the
// profile under the data folder, the settings under the configuration folder.
#pragma once

#include <string>

namespace eng::user_dirs {

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not an absolute path.
std::string dataHome();
// $XDG_CONFIG_HOME, or ~/.config likewise.
std::string configHome();

}  // namespace eng::user_dirs
