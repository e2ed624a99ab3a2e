// The presentation half of the per-frame step: the player's pose picture, the sprites and
// effects that ride with the player, the display kept at fixed screen places as the camera
// follows, the camera offset the touch handlers use, and the chain to the bolt mark.
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "battle/HelloWorld.h"
#include "engine/portable_math.h"

namespace {

// Keeps a display element at the fraction (a, b) of the visible screen.
struct Anchor {
  eng::Node* node;
  float a, b;
};

void anchorAll(const HelloWorld& layer, std::initializer_list<Anchor> anchors) {
  const float w = layer.visibleSize.width, h = layer.visibleSize.height;
  for (const Anchor& anchor : anchors)
    anchor.node->setPosition(anchor.a * w + layer.cameraX, anchor.b * h + layer.cameraY);
}

bool oneOf(eng::Texture* texture, std::initializer_list<eng::Texture*> set) {
  for (eng::Texture* t : set)
    if (t == texture) return true;
  return false;
}

// The pose picture from the motion since the last frame. The first rule that would change the
// picture applies; a still player keeps its picture.
void choosePose(HelloWorld& layer, float x, float y, float px, float py) {
  eng::Sprite* player = layer.playerSprite;
  eng::Texture* now = player->texture();
  auto set = [player](eng::Texture* pose) { player->setTexture(pose); };

  if (layer.battlePhase == phase::kStaggered) {
    if (x > px && now != layer.runTex22)
      set(layer.runTex22);
    else if (x < px && now != layer.runTex2)
      set(layer.runTex2);
    return;
  }

  if (!dash::dashing(layer.attackState)) {
    if (x > px && now != layer.runTex1)
      set(layer.runTex1);
    else if (x < px && now != layer.runTex12)
      set(layer.runTex12);
    return;
  }

  // In a launch window: a rising, falling or level picture is taken once, then only mirrored
  // within its class.
  const int dy = std::abs(static_cast<int>(y - py));
  const int dx = std::abs(static_cast<int>(x - px));
  HelloWorld& l = layer;
  const bool steep = dy > dx, level = dx > dy;
  if (x > px && y > py && steep &&
      !oneOf(now, {l.runTex4, l.runTex3, l.runTex32, l.runTex5, l.runTex52}))
    set(l.runTex4);
  else if (x < px && y > py && steep &&
           !oneOf(now, {l.runTex42, l.runTex3, l.runTex32, l.runTex5, l.runTex52}))
    set(l.runTex42);
  else if (x > px && y < py && steep &&
           !oneOf(now, {l.runTex5, l.runTex3, l.runTex32, l.runTex4, l.runTex42}))
    set(l.runTex5);
  else if (x < px && y < py && steep &&
           !oneOf(now, {l.runTex52, l.runTex3, l.runTex32, l.runTex4, l.runTex42}))
    set(l.runTex52);
  else if (x > px && level &&
           !oneOf(now, {l.runTex3, l.runTex4, l.runTex42, l.runTex5, l.runTex52}))
    set(l.runTex3);
  else if (x < px && level &&
           !oneOf(now, {l.runTex32, l.runTex4, l.runTex42, l.runTex5, l.runTex52}))
    set(l.runTex32);
}

// The boost badge sits 75 behind the player's previous position, on the side its pose turns
// away from.
void placeBoostBadge(HelloWorld& l, float px, float py) {
  const float gap = 100 * l.uiScale;
  eng::Texture* pose = l.playerSprite->texture();
  if (oneOf(pose, {l.runTex1, l.runTex2, l.runTex3}))
    l.boostSprite->setPosition(px - gap, py);
  else if (oneOf(pose, {l.runTex12, l.runTex22, l.runTex32}))
    l.boostSprite->setPosition(px + gap, py);
  else if (oneOf(pose, {l.runTex4, l.runTex42}))
    l.boostSprite->setPosition(px, py - gap);
  else if (oneOf(pose, {l.runTex5, l.runTex52}))
    l.boostSprite->setPosition(px, py + gap);
}

void turnBy(eng::Node* node, float degrees) {
  node->setRotation(node->rotation() + degrees);
}

}  // namespace

void HelloWorld::measureChain(float dx, float dy) {
  chainLength = std::sqrt(dx * dx + dy * dy);
  chainAngleRad = eng::portable::atan2(dy, dx);
  chainAngleDeg = -chainAngleRad * kDegreesPerRadian;
  if (chainAngleDeg < 0) chainAngleDeg += 360.0f;
  if (chainAngleDeg >= 360.0f) chainAngleDeg -= 360.0f;  // a rounding of -0.0000x + 360
}

// Every frame, after the unit walk and before the tick counters.
void HelloWorld::presentFrame() {
  const float w = visibleSize.width, h = visibleSize.height;
  const eng::Vec2 player = playerSprite->position();
  const float x = player.x, y = player.y;
  const float px = playerPrevX, py = playerPrevY;

  choosePose(*this, x, y, px, py);

  turnBy(boltSprite, 1.0f);
  shieldSprite->setPosition(player);
  boostParticle->setPosition(boostSprite->position());
  shieldParticle->setPosition(player);
  guardAura->setPosition(player);
  onParticle->setPosition(player);
  boundSprite->setPosition(px, py);

  // These follow the camera as it stood after the previous frame.
  anchorAll(*this, {{lvupLl, 0.2f, 0.6f},
                    {lvupLv, 0.35f, 0.6f},
                    {lvupLu, 0.5f, 0.6f},
                    {lvupLp, 0.65f, 0.6f},
                    {lvupLbi, 0.8f, 0.6f},
                    {flashOverlay, 0.5f, 0.5f}});
  // The clear caption and the level-up choices join the screen only once the battle is decided.
  if (enemiesLeft == 0)
    anchorAll(*this, {{clearLetters[0], 0.2f, 0.7f},
                      {clearLetters[1], 0.35f, 0.7f},
                      {clearLetters[2], 0.5f, 0.7f},
                      {clearLetters[3], 0.65f, 0.7f},
                      {clearLetters[4], 0.8f, 0.7f},
                      {clearLetters[5], 0.2f, 0.6f},
                      {clearLetters[6], 0.35f, 0.6f},
                      {clearLetters[7], 0.5f, 0.6f},
                      {clearLetters[8], 0.65f, 0.6f},
                      {clearLetters[9], 0.8f, 0.6f},
                      {levelUpSprite, 0.5f, 0.65f},
                      {boostIcon, 0.235f, 0.65f},
                      {boltIcon, 0.5f, 0.8f},
                      {boundIcon, 0.77f, 0.65f},
                      {hpIcon, 0.5f, 0.5f},
                      {boxParticle, 0.5f, 0.5f},
                      {pointsLabel, 0.5f, 0.65f}});

  placeBoostBadge(*this, px, py);

  playerPrevX = x;
  playerPrevY = y;

  // Mirrors the follow action on the layer: the player centred, the view inside the arena.
  cameraX = x > 2.5f * w ? 2 * w : x > 0.5f * w ? x - 0.5f * w : 0.0f;
  cameraY = y > 1.5f * h ? h : y > 0.5f * h ? y - 0.5f * h : 0.0f;

  ringSprite->setPosition(player);
  turnBy(ringSprite, 1.0f);

  anchorAll(*this, {{pauseButton, 0.9f, 0.94f},        {techBanner, 0.5f, 0.95f},
                    {techLabel, 0.5f, 0.95f},          {bossTechBanner, 0.5f, 0.85f},
                    {bossTechLabel, 0.5f, 0.85f},      {comboSlots[0], 0.4f, 0.85f},
                    {comboSlots[1], 0.4f, 0.8f},       {comboSlots[2], 0.4f, 0.75f},
                    {comboSlots[3], 0.4f, 0.7f},       {comboSlots[4], 0.4f, 0.65f},
                    {comboSlots[5], 0.4f, 0.6f},       {comboSlots[6], 0.4f, 0.55f},
                    {comboSlots[7], 0.4f, 0.5f},       {comboSlots[8], 0.4f, 0.45f},
                    {comboSlots[9], 0.4f, 0.4f},       {comboBanner, 0.65f, 0.85f},
                    {boostLevelBanner, 0.65f, 0.8f},   {boltLevelBanner, 0.65f, 0.75f},
                    {boundLevelBanner, 0.65f, 0.7f},   {comboSlotLabels[0], 0.15f, 0.85f},
                    {comboSlotLabels[1], 0.15f, 0.8f}, {comboSlotLabels[2], 0.15f, 0.75f},
                    {comboSlotLabels[3], 0.15f, 0.7f}, {comboSlotLabels[4], 0.15f, 0.65f},
                    {comboSlotLabels[5], 0.15f, 0.6f}, {comboSlotLabels[6], 0.15f, 0.55f},
                    {comboSlotLabels[7], 0.15f, 0.5f}, {comboSlotLabels[8], 0.15f, 0.45f},
                    {comboSlotLabels[9], 0.15f, 0.4f}, {comboLabel, 0.86f, 0.85f},
                    {boostLevelLabel, 0.84f, 0.8f},    {boltLevelLabel, 0.84f, 0.75f},
                    {boundLevelLabel, 0.84f, 0.7f}});

  // The chain is shaped every frame, seen or not; the touch handling owns its opacity.
  chainFromX = x;
  chainFromY = y;
  chainToX = boltSprite->x();
  chainToY = boltSprite->y();
  measureChain(chainFromX - chainToX, chainFromY - chainToY);
  chainSprite->setWidth(chainLength);
  chainSprite->setPosition((chainFromX + chainToX) / 2, (chainFromY + chainToY) / 2);
  chainSprite->setRotation(chainAngleDeg);
}
