// The desktop sound device: effects on SDL_mixer channels with pan and gain, one music stream.
// When no sound device opens, SDL's dummy driver takes its place and the game runs silent.
#pragma once

#include <map>
#include <string>

#include "engine/backend.h"

struct Mix_Chunk;
struct _Mix_Music;

namespace eng::sdl {

class MixerAudio final : public AudioDevice {
 public:
  MixerAudio();
  ~MixerAudio() override;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;

  // False when not even the dummy driver opened; every call then does nothing.
  bool open() const { return open_; }
  // The SDL audio driver in use ("dummy" when the game is silent).
  std::string driver() const;

  // The window's events about sound devices. When the opened output device is removed, the game
  // goes on silent; when an output device is added after that, the mixer opens again and the
  // music that was playing starts over.
  void deviceRemoved(unsigned which, bool capture);
  void deviceAdded(bool capture);
  // The SDL id of the opened output device (0 while none is open).
  unsigned deviceId() const { return deviceId_; }
  // True from the loss of the device until one opens again.
  bool lost() const { return lost_; }

  void preloadEffect(const std::string& path) override;
  // Pitch is not supported by the mixer and is ignored.
  unsigned playEffect(const std::string& path, bool loop, float pitch, float pan,
                      float gain) override;
  void stopEffect(unsigned id) override;
  void setEffectsVolume(float v) override;
  void preloadMusic(const std::string& path) override;
  void playMusic(const std::string& path, bool loop) override;
  void stopMusic(bool release) override;
  void rewindMusic() override;
  void setMusicVolume(float v) override;
  // Sounds started while suspended start paused.
  void setSuspended(bool suspended) override;
  // With no device open, nothing decodes: a file that opens is taken as a sound until then.
  bool loadEffect(const std::string& path, std::string* why) override;
  bool loadMusic(const std::string& path, std::string* why) override;

 private:
  Mix_Chunk* effect(const std::string& path);
  _Mix_Music* music(const std::string& path);
  void afterOpen();
  void freeSounds();
  bool open_ = false;
  bool lost_ = false;
  unsigned deviceId_ = 0;
  bool musicLoop_ = false;  // how the current track was asked to play
  float musicVolume_ = 1;
  std::map<std::string, Mix_Chunk*> effects_;
  std::map<std::string, _Mix_Music*> music_;
  std::string current_;                 // the track playing or last played
  std::map<int, unsigned> channelIds_;  // channel -> id of the effect started on it
  unsigned nextId_ = 1;
  float effectsVolume_ = 1;
  bool suspended_ = false;
};

}  // namespace eng::sdl
