// Short vibrations of the device for what the player feels (a blow taken, an enemy beaten), where
// the device has them (a phone's browser) and the player has not turned them off. They are not
// traced and change nothing the game sees.
#pragma once

namespace eng::haptics {

// The player's option (on until said otherwise).
void setEnabled(bool on);
bool enabled();
// Whether the device can vibrate at all (the options offer the switch only then).
bool available();
// A vibration of about this many milliseconds.
void pulse(int milliseconds);

}  // namespace eng::haptics
