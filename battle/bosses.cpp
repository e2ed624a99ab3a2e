// Leader entrances: the boss flash over the whole screen, and at its peak the boss music and
// the boss background.
#include "app/stagelv.h"
#include "battle/HelloWorld.h"
#include "engine/audio.h"
#include "engine/random.h"
#include "engine/texture.h"

namespace {
// The arena shows `next` from the peak of a flash on. The picture it showed is not shown again in
// this battle: its GPU copy and pixels go now (the texture stays, as every texture does).
void showBackground(HelloWorld& layer, eng::Texture* next) {
  eng::Texture* before = layer.backgroundSprite->texture();
  layer.backgroundSprite->setTexture(next);
  if (before && before != next) before->releaseCopies();
}
}  // namespace

// By a stage's spawn just before it creates its leader (and stage 10's 11th spawn). The flash
// runs on the overlay itself, so pausing the layer does not hold it.
void HelloWorld::startBossEntrance(void (HelloWorld::*peak)(), bool leader) {
  if (leader) bossTick = 0;
  // The background the peak shows decodes during the flash, off the main thread.
  const eng::Texture* shown =
      peak == &HelloWorld::appearlastboss ? lastBossBackgroundTexture : bossBackgroundTexture;
  if (shown) eng::textures::preloadForThisScene({shown->fileName()});
  eng::audio::stopMusic(true);
  flashOverlay->runAction(
      eng::act::sequence({eng::act::fadeIn(2.0f), callStep(peak), eng::act::fadeOut(2.0f)}));
}

// At the peak of the boss flash, 2 s after the leader's spawn.
void HelloWorld::appearboss1() {
  eng::audio::rewindMusic();
  eng::audio::setMusicVolume(1.0f);
  const char* track = "boss2.mp3";
  if (stagelv >= 7 && stagelv < 11) {
    track = "boss1.mp3";
  } else if (stagelv >= 11) {
    static const char* const kTracks[] = {"boss1.mp3", "boss2.mp3", "lastboss.mp3"};
    randomPick = static_cast<int>(eng::random::next() % 3);
    track = kTracks[randomPick];
  }
  eng::audio::playMusic(track, true);
  showBackground(*this, bossBackgroundTexture);
}

// At the peak of the last boss's flash in stage 10.
void HelloWorld::appearlastboss() {
  eng::audio::rewindMusic();
  eng::audio::setMusicVolume(1.0f);
  eng::audio::playMusic("lastboss.mp3", true);
  showBackground(*this, lastBossBackgroundTexture);
}
