// Who is who on the online board: the display name a player chooses and the id that marks the
// player's own rows. The game and the board's server check both by these same rules.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace board_names {

inline constexpr size_t kMaxNameLength = 12;   // characters
inline constexpr size_t kPlayerIdLength = 32;  // lowercase hexadecimal digits

// A display name's rules: 1 to kMaxNameLength characters, letters and digits (Latin, kana and
// kanji), single spaces between words, '-', '_' and '.'. The reason when `name` breaks them.
std::optional<std::string> nameProblem(std::string_view name);
// Whether one more character may go on a name (a name being typed).
bool nameCharacter(char32_t c);

// kPlayerIdLength lowercase hexadecimal digits.
bool validPlayerId(std::string_view id);

}  // namespace board_names
