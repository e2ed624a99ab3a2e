// Sound effects and one background-music stream. Every call is also written to the trace.
// With no sound device the game runs silent; it never fails for want of sound. A file that
// cannot be loaded is named once on standard error, the first time it is asked for.
#pragma once

#include <string>

namespace eng::audio {

void preloadEffect(const std::string& file);
// Returns an effect id (0 when nothing plays).
unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                    float pan = 0.0f, float gain = 1.0f);
void stopEffect(unsigned id);
void setEffectsVolume(float v);
float effectsVolume();

void preloadMusic(const std::string& file);
void playMusic(const std::string& file, bool loop);
// release: also unload the track.
void stopMusic(bool release = false);
void rewindMusic();
void setMusicVolume(float v);
float musicVolume();
bool musicPlaying();

// The player's own volumes (0..1), below the game's: the device gets the game's volume times
// these, while the trace and the getters above keep the game's values. Mute is 0 for both.
void setPlayerVolumes(float music, float effects);
// Holds every sound still (the music where it is) while the game is out of sight, and lets it
// go on; not a call of the game's, so not traced.
void suspend(bool suspended);
bool suspended();

// For a device that does not decode sounds: true when the file opens for reading, else false
// with the reason.
bool fileReadable(const std::string& path, std::string* why);

}  // namespace eng::audio
