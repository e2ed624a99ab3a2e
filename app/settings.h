// The player's settings: sound volumes, mute, the window's state, the language and the comfort
// options (flashing, text size, damage colours, screen shake, vibration). They live in
// their own small file beside the other desktop configuration, apart from the profile, and are
// read once, on first use. Every value has a range; a value outside it is taken at the nearest
// end (with a warning naming the key), and a file that does not read at all is set aside and
// the defaults are used (with one warning). A file that cannot be read, or set aside, is never
// saved over.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// The ranges the values are kept in.
inline constexpr int kVolumeMax = 100;  // volumes are percentages, 0..kVolumeMax
inline constexpr int kWindowSideMin = 160;
inline constexpr int kWindowSideMax = 16384;
inline constexpr int kWindowPlaceMax = 65536;  // window-x and window-y: -kWindowPlaceMax..max
// The text sizes of the battle's display (its numbers, captions and panels), in percent.
inline constexpr std::array<int, 3> kTextSizes = {100, 125, 150};

struct Values {
  int musicVolume = kVolumeMax;
  int effectsVolume = kVolumeMax;
  bool mute = false;
  bool fullscreen = false;
  // The window's size and place when the game last ended; 0 x 0 and not placed until then (the
  // program picks a size that suits the display and lets the desktop place it).
  int windowWidth = 0, windowHeight = 0;
  bool windowPlaced = false;
  int windowX = 0, windowY = 0;
  std::string language;  // "" (chosen by the locale), "ja" or "en"
  // Comfort. Flashing softened: blinks at 3 a second at most, smaller pops, gentler full-screen
  // flashes; unset until the player chooses, and meanwhile as the system asks (a browser's
  // reduced-motion preference).
  std::optional<bool> reduceFlashing;
  int textSize = kTextSizes[0];  // one of kTextSizes
  bool colourBlindColours =
      false;                // damage dealt and taken in colours told apart without red-green
  bool screenShake = true;  // the screen shakes a little on heavy blows
  bool vibration = true;    // a phone vibrates a little on a blow taken and an enemy beaten
  // The online board: its address ("" : local records only; on the page, the page's own site),
  // the display name the player chose there ("": none yet) and the id that marks the player's
  // own rows (made once).
  std::string boardUrl, boardName, boardPlayer;

  bool operator==(const Values&) const = default;
};

// $XDG_CONFIG_HOME/mirajion/settings, else ~/.config/mirajion/settings.
std::string defaultPath();
// The file used from now on ("" for the default); forgets the values read so far.
void setPath(const std::string& path);
std::string path();

// The values, read from the file the first time they are asked for (warnings on standard error).
const Values& current();
// A board address the game can reach: "" or http(s)://HOST[:PORT][/PATH], printable, at most
// 200 bytes. The reason when `url` is not one.
std::optional<std::string> boardUrlProblem(std::string_view url);

// Flashing softened now: as the player chose, else as the system asks.
bool reducesFlashing();

// The text size chosen for the battle's display as a scale (1 at 100 %).
float textScale();

// Takes the values (each kept in its range) and writes the file at once. False when the file
// could not be written (said on standard error); the values are kept for this run all the same.
bool change(const Values& values);

// --- the file's text
// One "KEY VALUE" a line, '#' lines are comments; the keys are those `format` writes.
struct Parsed {
  Values values;
  int damagedLine = 0;                // the first line that does not read (0: none)
  std::vector<std::string> warnings;  // "line N: ..." for each value taken out of range
};
Parsed parse(std::string_view text);
std::string format(const Values& values);
// The values with each one brought into its range (the keys of the ones that moved in `moved`).
Values clamped(const Values& values, std::vector<std::string>* moved = nullptr);

}  // namespace settings
