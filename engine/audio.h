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

// For a device that does not decode sounds: true when the file opens for reading, else false
// with the reason.
bool fileReadable(const std::string& path, std::string* why);

}  // namespace eng::audio
