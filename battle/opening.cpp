// The opening: the player lands, the stage title and the eight-piece caption slide in with a
// click each, the ninth caption blinks, everything slides out, and then play begins.
#include <utility>
#include <vector>

#include "app/settings.h"
#include "app/stagelv.h"
#include "battle/HelloWorld.h"
#include "engine/audio.h"
#include "engine/random.h"

namespace {

const char* stageMusic(int stage, int& randomPick) {
  if (stage < 3) return "tsujo.mp3";
  if (stage <= 6) return "tsujo2.mp3";
  if (stage <= 9) return "tsujo3.mp3";
  if (stage == 10) return "tsujo4.mp3";
  static const char* const kTracks[] = {"tsujo.mp3", "tsujo2.mp3", "tsujo3.mp3", "tsujo4.mp3"};
  randomPick = static_cast<int>(eng::random::next() & 3);
  return kTracks[randomPick];
}

eng::Ref<eng::Action> slideOut(float delay, eng::Vec2 to) {
  return eng::act::sequence({eng::act::delay(delay),
                             eng::act::easeOut(eng::act::moveTo(0.25f, to), 2.0f),
                             eng::act::fadeOut(0.0f)});
}

}  // namespace

// 0.5 s after ready1: the player has landed; the per-frame step starts.
void HelloWorld::ready11() {
  playerSprite->setTexture(runTex1);
  runAfter(1.0f, &HelloWorld::ready12);
  scheduleUpdate();
}

// 2.5 s after set-up: captions slide in, the blink starts, the overlay fades in.
void HelloWorld::ready12() {
  const float w = visibleSize.width, h = visibleSize.height;
  boxParticle->setDuration(3.0f);
  boxParticle->restart();

  // Instant move to the start, instant fade-in, a wait, then an eased slide to the end.
  auto slideIn = [this](float delay, eng::Vec2 from, eng::Vec2 to, bool click) {
    std::vector<eng::Ref<eng::Action>> steps = {eng::act::moveTo(0.0f, from),
                                                eng::act::fadeIn(0.0f), eng::act::delay(delay)};
    if (click) steps.push_back(callStep(&HelloWorld::readysound1));
    steps.push_back(eng::act::easeOut(eng::act::moveTo(0.25f, to), 2.0f));
    return eng::act::sequence(std::move(steps));
  };
  stageTitleSprite->runAction(slideIn(0.0f, {-0.5f * w, 0.7f * h}, {0.5f * w, 0.7f * h}, false));
  for (size_t k = 0; k < readySprites.size(); ++k)
    readySprites[k]->runAction(
        slideIn(0.1f * static_cast<float>(k), {-0.5f * w, 0.6f * h}, {0.5f * w, 0.6f * h}, true));

  // Ten blinks a second for 2 s; with the flashing reduced two and a half a second, half-deep,
  // over the same 2 s (with the caption's leaving, never more than three in a second).
  eng::Ref<eng::Action> blink =
      settings::reducesFlashing()
          ? eng::act::repeat(
                eng::act::sequence({eng::act::fadeTo(0.2f, 110), eng::act::fadeTo(0.2f, 255)}), 5)
          : eng::act::repeat(
                eng::act::sequence({eng::act::fadeOut(0.05f), eng::act::fadeIn(0.05f)}), 20);
  readyBlinkSprite->runAction(
      eng::act::sequence({eng::act::delay(0.95f), callStep(&HelloWorld::readysound2),
                          eng::act::fadeIn(0.0f), blink, callStep(&HelloWorld::ready13)}));

  flashOverlay->runAction(eng::act::sequence({eng::act::delay(0.0f), eng::act::fadeIn(1.0f)}));
}

// Once per caption piece as it starts to slide in.
void HelloWorld::readysound1() {
  eng::audio::playEffect("pass.mp3");
}

// When the blinking caption appears.
void HelloWorld::readysound2() {
  eng::audio::playEffect("zenkeshi.mp3");
}

// At the end of the blink, 5.45 s after set-up: everything slides out to the right.
void HelloWorld::ready13() {
  const float w = visibleSize.width, h = visibleSize.height;
  // No 0.6 s step on the way out: the seventh piece leaves 0.2 s after the sixth.
  static constexpr float kOutDelays[] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.7f, 0.8f};
  for (size_t k = 0; k < readySprites.size(); ++k)
    readySprites[k]->runAction(slideOut(kOutDelays[k], {1.5f * w, 0.6f * h}));
  stageTitleSprite->runAction(slideOut(0.8f, {1.5f * w, 0.7f * h}));
  readyBlinkSprite->runAction(eng::act::sequence(
      {eng::act::fadeOut(0.0f), eng::act::delay(1.0f), callStep(&HelloWorld::ready2)}));
  flashOverlay->runAction(eng::act::fadeOut(1.0f));
}

// 6.45 s after set-up: stage music, the camera, the first enemies, and play begins.
void HelloWorld::ready2() {
  const float w = visibleSize.width, h = visibleSize.height;
  eng::audio::stopMusic(false);
  eng::audio::rewindMusic();
  eng::audio::playMusic(stageMusic(stagelv, randomPick), true);
  runAction(eng::act::follow(playerSprite, {0, 0, 3 * w, 2 * h}));
  enemiesLeft = kEnemiesPerBattle;
  spawnQueue = 10;
  appear();
  pauseButton->setOpacity(opacity::kShown);
  battlePhase = phase::kPlaying;
}
