// The notice that tells the player their progress is not being kept: a short plate at the top of
// whatever screen is showing, for a few seconds, when a save fails (once for each cause until
// saving works again) and when the profile cannot be saved to at all this run (once). Each is
// also one "saveFailure" line in the trace and the last one stays in the dump.
#pragma once

#include <string>

namespace savenotice {

// Puts the notice over every scene from now on (the engine's overlay).
void install();
// The cause the notice said last, in English ("disk full"), for the dump; empty until one.
std::string lastCause();

}  // namespace savenotice
