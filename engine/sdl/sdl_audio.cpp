// The desktop sound device over SDL_mixer. It opens the system's sound device, or SDL's dummy
// driver when none opens (SDL picks ALSA and fails on machines without sound): the game never
// fails for want of sound. A sound that cannot be decoded plays as silence.
#include "engine/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/audio.h"
#include "engine/log.h"

namespace eng::sdl {

namespace {

constexpr int kChannels = 32;

int mixerVolume(float v) {
  return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

// ALSA reports a missing sound card in several lines on standard error; the dummy driver that
// follows is the answer to that, so the lines are kept out of the program's output.
bool openSystemDevice() {
  std::fflush(stderr);
  int saved = dup(STDERR_FILENO);
  int devNull = open("/dev/null", O_WRONLY);
  if (saved >= 0 && devNull >= 0) dup2(devNull, STDERR_FILENO);
  bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
            Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
  if (saved >= 0 && devNull >= 0) dup2(saved, STDERR_FILENO);
  if (devNull >= 0) close(devNull);
  if (saved >= 0) close(saved);
  return ok;
}

bool openDevice() {
  if (openSystemDevice()) return true;
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!ok) return false;
  } else {
    SDL_AudioQuit();
    if (SDL_AudioInit("dummy") != 0) return false;
  }
  return Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
}

// The mixer does not say which SDL device it opened; it is the one device this process has
// open (ids are small: SDL keeps at most 16 open).
unsigned openedDeviceId() {
  for (SDL_AudioDeviceID id = 1; id <= 16; ++id)
    if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) return id;
  return 0;
}

}  // namespace

MixerAudio::MixerAudio() {
  Mix_Init(MIX_INIT_MP3);
  open_ = openDevice();
  if (open_) afterOpen();
}

MixerAudio::~MixerAudio() {
  freeSounds();
  if (open_) Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudio::afterOpen() {
  Mix_AllocateChannels(kChannels);
  Mix_VolumeMusic(mixerVolume(musicVolume_));
  deviceId_ = openedDeviceId();
}

// Sounds are decoded for the device's format, so they go with the device.
void MixerAudio::freeSounds() {
  if (open_) {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
  }
  for (auto& [path, chunk] : effects_) Mix_FreeChunk(chunk);
  for (auto& [path, track] : music_) Mix_FreeMusic(track);
  effects_.clear();
  music_.clear();
  channelIds_.clear();
}

void MixerAudio::deviceRemoved(unsigned which, bool capture) {
  if (capture || !open_ || which != deviceId_) return;
  const bool musicWasOn = Mix_PlayingMusic() != 0;
  freeSounds();
  Mix_CloseAudio();
  open_ = false;
  lost_ = true;
  deviceId_ = 0;
  if (!musicWasOn) current_.clear();
  eng::log::report("the sound device was lost; the game goes on silent");
}

void MixerAudio::deviceAdded(bool capture) {
  if (capture || !lost_) return;
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) return;  // silent until the next
  open_ = true;
  lost_ = false;
  afterOpen();
  eng::log::report("a sound device is back; sound resumes");
  if (!current_.empty()) playMusic(current_, musicLoop_);
}

std::string MixerAudio::driver() const {
  const char* name = SDL_GetCurrentAudioDriver();
  return name ? name : "";
}

Mix_Chunk* MixerAudio::effect(const std::string& path) {
  if (!open_) return nullptr;
  auto it = effects_.find(path);
  if (it == effects_.end()) it = effects_.emplace(path, Mix_LoadWAV(path.c_str())).first;
  return it->second;
}

Mix_Music* MixerAudio::music(const std::string& path) {
  if (!open_) return nullptr;
  auto it = music_.find(path);
  if (it == music_.end()) it = music_.emplace(path, Mix_LoadMUS(path.c_str())).first;
  return it->second;
}

bool MixerAudio::loadEffect(const std::string& path, std::string* why) {
  if (!audio::fileReadable(path, why)) return false;
  if (!open_ || effect(path)) return true;
  if (why) *why = Mix_GetError();
  return false;
}

bool MixerAudio::loadMusic(const std::string& path, std::string* why) {
  if (!audio::fileReadable(path, why)) return false;
  if (!open_ || music(path)) return true;
  if (why) *why = Mix_GetError();
  return false;
}

void MixerAudio::preloadEffect(const std::string& path) {
  effect(path);
}

unsigned MixerAudio::playEffect(const std::string& path, bool loop, float, float pan, float gain) {
  Mix_Chunk* chunk = effect(path);
  if (!chunk) return 0;
  int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (channel < 0) return 0;
  Mix_Volume(channel, mixerVolume(gain * effectsVolume_));
  float p = std::clamp(pan, -1.0f, 1.0f);
  auto side = [](float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
  };
  Mix_SetPanning(channel, side(1 - p), side(1 + p));
  if (suspended_) Mix_Pause(channel);
  unsigned id = nextId_++;
  if (nextId_ == 0) nextId_ = 1;
  channelIds_[channel] = id;
  return id;
}

void MixerAudio::stopEffect(unsigned id) {
  for (auto& [channel, playing] : channelIds_)
    if (playing == id) {
      Mix_HaltChannel(channel);
      playing = 0;
    }
}

void MixerAudio::setEffectsVolume(float v) {
  effectsVolume_ = std::clamp(v, 0.0f, 1.0f);
}

void MixerAudio::preloadMusic(const std::string& path) {
  music(path);
}

void MixerAudio::playMusic(const std::string& path, bool loop) {
  Mix_Music* track = music(path);
  current_ = path;
  musicLoop_ = loop;
  if (track) Mix_PlayMusic(track, loop ? -1 : 1);
  if (track && suspended_) Mix_PauseMusic();
}

void MixerAudio::stopMusic(bool release) {
  if (lost_) current_.clear();  // nothing to start again when a device returns
  if (!open_) return;
  Mix_HaltMusic();
  if (!release) return;
  if (auto it = music_.find(current_); it != music_.end()) {
    if (it->second) Mix_FreeMusic(it->second);
    music_.erase(it);
  }
}

void MixerAudio::rewindMusic() {
  if (open_) Mix_RewindMusic();
}

void MixerAudio::setMusicVolume(float v) {
  musicVolume_ = v;
  if (open_) Mix_VolumeMusic(mixerVolume(v));
}

void MixerAudio::setSuspended(bool suspended) {
  suspended_ = suspended;
  if (!open_) return;
  if (suspended) {
    Mix_PauseMusic();
    Mix_Pause(-1);
  } else {
    Mix_ResumeMusic();
    Mix_Resume(-1);
  }
}

}  // namespace eng::sdl
