// ready1: every texture of the stage, every display object of the battle (all made invisible),
// the player with its body and the unit arrays, and the player's drop into the arena.
#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "app/stagelv.h"
#include "app/texts.h"
#include "battle/HelloWorld.h"
#include "engine/audio.h"

namespace {

// Serves single lookups by file name and, passed by address, the second run of loadPictures, when
// the same names have already gone through preload.
eng::Texture* load(const char* file) {
  return eng::textures::get(file);
}

// The pictures of ready1's display objects, decoded together with the stage's own.
constexpr const char* kDisplayPictures[] = {
    "back2.png",   "bound.png",   "pausebutton.png", "shield.png",  "ready1.png", "ready2.png",
    "ready3.png",  "ready4.png",  "ready5.png",      "ready6.png",  "ready7.png", "ready8.png",
    "ready9.png",  "levelup.png", "hpl.png",         "waza.png",    "waza2.png",  "expbar.png",
    "expbar2.png", "s.png",       "t.png",           "a.png",       "g.png",      "e.png",
    "c.png",       "ll.png",      "r.png",           "lv.png",      "lu.png",     "lp.png",
    "lbi.png",     "chain2.png",  "stageb.png",      "reviewb.png", "tweetb.png", "titleb.png"};

// The pictures of each skill's seven tiers, tier 1 first.
using SkillTierFiles = const char* const[7];
// The entry at index i is tier i + 1. The tier getters index with skillTier(level) - 1 and the
// drag handler with its charge level - 1, so reordering the names changes which picture goes with
// which level.
constexpr SkillTierFiles kBoundTierFiles = {"bound.png",  "bound2.png", "bound3.png", "bound4.png",
                                            "bound5.png", "bound6.png", "bound7.png"};
constexpr SkillTierFiles kBoostTierFiles = {"boost.png",  "boost2.png", "boost3.png", "boost4.png",
                                            "boost5.png", "boost6.png", "boost7.png"};
// bolt.png is not among these: it goes into boltTex, the picture of the flying shots, while the
// tiers here dress the mark and its level-up icon.
constexpr SkillTierFiles kBoltTierFiles = {"bolt1.png", "bolt2.png", "bolt3.png", "bolt4.png",
                                           "bolt5.png", "bolt6.png", "bolt7.png"};

// Stages 1 to 10 have a picture of their own, so stage 3 gives st3.png; any other number, zero and
// negatives included, falls back to stx.png. ready1 asks twice, for the preload list and for the
// sprite, and both answers must agree.
std::string stageTitleFile() {
  return stagelv >= 1 && stagelv <= 10 ? "st" + std::to_string(stagelv) + ".png" : "stx.png";
}

}  // namespace

// The result stays within 1 to 7, which lets callers index seven-entry tables without a check.
// Level 10 gives 10 / 10 + 1 = 2 and level 59 gives 6. The first test also catches negative
// levels, where the division would go below 1 (-25 gives -1). The steps fall at the same levels as
// those of kBoltTiers, so a bolt's picture and its strength change together.
int HelloWorld::skillTier(int level) {
  if (level < 10) return 1;
  if (level >= 60) return 7;
  return level / 10 + 1;
}

// Level 25 is tier 3, so index 2 and a scale of 0.8. The value is a factor on top of uiScale, not
// a finished scale.
float HelloWorld::hpScaleForLevel(int level) {
  static constexpr float kScales[] = {0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f};
  return kScales[skillTier(level) - 1];
}

// Usable only after the second run of loadPictures in ready1, since the first run leaves null in
// every tier.
eng::Texture* HelloWorld::boostTierTexture(int level) const {
  return boostTiers[skillTier(level) - 1];
}

// Level 35 is tier 4, so boltTiers[3], which is bolt4.png. ready1 calls this with bl for both the
// mark and its icon, so the two start with the same picture.
eng::Texture* HelloWorld::boltTierTexture(int level) const {
  return boltTiers[skillTier(level) - 1];
}

// Goes by skill level, for the icon. The charge indicator on screen shares the same array but is
// indexed by the charge of the current drag instead.
eng::Texture* HelloWorld::boundTierTexture(int level) const {
  return boundTiers[skillTier(level) - 1];
}

// Runs once, 1.0 s after the set-up step.
void HelloWorld::ready1() {
  const float w = visibleSize.width, h = visibleSize.height;

  // The stage's pictures: gathered by name first and decoded together, then taken from the
  // cache into their fields.
  auto loadPictures = [this](auto&& load) {
    // This body runs once with each loader. The first only records the name and hands back null,
    // so the fields hold null until the second run; nothing in here may use a texture it has just
    // loaded. A picture added here joins the preload without any other change.
    runTex1 = load("run1.png");
    runTex2 = load("run2.png");
    runTex3 = load("run3.png");
    runTex12 = load("run12.png");
    runTex22 = load("run22.png");
    runTex32 = load("run32.png");
    runTex4 = load("run4.png");
    runTex42 = load("run42.png");
    runTex5 = load("run5.png");
    runTex52 = load("run52.png");

    auto loadTiers = [&load](std::array<eng::Texture*, 7>& tiers, const SkillTierFiles& files) {
      for (size_t i = 0; i < tiers.size(); ++i) tiers[i] = load(files[i]);
    };
    loadTiers(boundTiers, kBoundTierFiles);

    // Only the pictures of the kinds this stage's waves bring; the others stay null.
    const kinds::Set used = stageKinds(stagelv);
    // A kind whose bit is clear is skipped in both runs, so its pictures are neither preloaded nor
    // kept. The first index is the kind's own enum value, not its row in the table.
    for (const kinds::Facts& kind : kinds::kTable) {
      if (!(used & kinds::bit(kind.kind))) continue;
      for (size_t side = 0; side < 2; ++side)
        kindPictures[static_cast<size_t>(kind.kind)][side] = load(kind.pictures[side]);
    }

    loadTiers(boostTiers, kBoostTierFiles);
    bombTex = load("bomb.png");
    bomb2Tex = load("bomb2.png");
    bombrTex = load("bombr.png");
    bombeTex = load("bombe.png");
    bombe2Tex = load("bombe2.png");
    bombe3Tex = load("bombe3.png");
    bombe4Tex = load("bombe4.png");
    bombhTex = load("bombh.png");
    boltTex = load("bolt.png");
    loadTiers(boltTiers, kBoltTierFiles);
  };
  // These are the names that the sprites below look up themselves. Names may repeat in the list:
  // bound.png stands here and among the bound tiers.
  std::vector<std::string> pictures(std::begin(kDisplayPictures), std::end(kDisplayPictures));
  pictures.push_back(stageTitleFile());
  loadPictures([&pictures](const char* file) -> eng::Texture* {
    pictures.emplace_back(file);
    return nullptr;
  });
  // Has to stand between the two runs: the list is complete only after the first, and the second
  // takes its textures from what is loaded here.
  eng::textures::preload(pictures);
  loadPictures(&load);

  // Display objects, in drawing-arrival order; each starts invisible.
  auto place = [this](eng::Node* node, eng::Vec2 at, float scale, int order) {
    // The callers' Ref ends when their lambda returns, so the raw pointers kept in the fields rely
    // on the layer holding each node as its child.
    addChild(node, order);
    node->setPosition(at);
    node->setScale(scale);
  };
  // Hidden by opacity rather than visibility because the touch handlers read opacity as a state:
  // the ring and the pause button react as shown only at opacity::kShown.
  auto sprite = [&](eng::Texture* texture, eng::Vec2 at, float scale, int order = 0) {
    eng::Ref<eng::Sprite> s = eng::Sprite::createWithTexture(texture);
    place(s, at, scale, order);
    s->setOpacity(0);
    return s.get();
  };
  auto spriteFile = [&](const char* file, eng::Vec2 at, float scale, int order = 0) {
    return sprite(load(file), at, scale, order);
  };
  // Stopped as soon as it is made, so nothing plays until other code calls restart, as guard does
  // with shieldParticle.
  auto particle = [&](const char* file, int order = 0) {
    eng::Ref<eng::ParticleSystem> p = eng::ParticleSystem::create(file);
    place(p, {0.5f * w, 0.5f * h}, uiScale, order);
    p->stop();
    return p.get();
  };
  // A level banner's caption as first made, before a level is shown: its skill and level 7.
  auto firstLevelCaption = [](texts::Text skill) {
    // Only a starting text: launch and releaseBolt overwrite the bound and bolt captions with the
    // level in use.
    return std::string(texts::get(skill)) +
           (texts::language() == texts::Language::Japanese ? "LV.７" : "LV.7");
  };
  // The scale stays 1 because the font sizes passed in already include uiScale; scaling the node
  // as well would apply it twice.
  auto label = [&](const std::string& text, float fontSize, eng::Vec2 at) {
    eng::Ref<eng::Label> l = eng::Label::create(text, texts::kLabelFont, fontSize);
    place(l, at, 1.0f, 0);
    l->setColor({255, 255, 255});
    l->setOpacity(0);
    return l.get();
  };

  flashOverlay = spriteFile("back2.png", {0.5f * w, 0.5f * h}, uiScale);
  boundSprite = spriteFile("bound.png", {0.3f * w, 0.15f * h}, uiScale, 2);
  // The ring takes the tier 1 picture whatever bl is, while the mark below follows bl.
  ringSprite = sprite(boltTiers[0], {0.45f * w, 0.15f * h}, uiScale, 4);
  // Starts at scale 0, the size attack2 also shrinks it to when the last boost charge is spent.
  boostSprite = spriteFile("boost.png", {0.6f * w, 0.15f * h}, 0.0f);
  pauseButton = spriteFile("pausebutton.png", {0.9f * w, 0.94f * h}, uiScale);
  boltSprite = sprite(boltTierTexture(bl), {0.85f * w, 0.15f * h}, uiScale, 4);
  shieldSprite = spriteFile("shield.png", {0.85f * w, 0.15f * h}, uiScale, 3);
  boxParticle = particle("box.plist");
  lvupParticle = particle("lvup.plist");
  chargeAura = particle("dark.plist");

  const std::string stageTitle = stageTitleFile();
  stageTitleSprite = spriteFile(stageTitle.c_str(), {0.5f * w, 0.7f * h}, uiScale);
  readyBlinkSprite = spriteFile("ready9.png", {0.5f * w, 0.6f * h}, uiScale);
  for (size_t k = 0; k < readySprites.size(); ++k) {
    const std::string file = "ready" + std::to_string(k + 1) + ".png";
    readySprites[k] = spriteFile(file.c_str(), {0.5f * w, 0.6f * h}, uiScale);
  }

  hpIconScale = hpScaleForLevel(pl);
  levelUpSprite = spriteFile("levelup.png", {0.5f * w, 0.65f * h}, 1.0f);
  boostIcon = sprite(boostTierTexture(rl), {0.235f * w, 0.65f * h}, uiScale);
  boltIcon = sprite(boltTierTexture(bl), {0.5f * w, 0.8f * h}, uiScale);
  boundIcon = sprite(boundTierTexture(yl), {0.77f * w, 0.65f * h}, uiScale);
  hpIcon = spriteFile("hpl.png", {0.5f * w, 0.5f * h}, uiScale * hpIconScale);
  techBanner = spriteFile("waza.png", {0.5f * w, 0.95f * h}, uiScale);
  bossTechBanner = spriteFile("waza2.png", {0.5f * w, 0.85f * h}, uiScale);

  // The loop variable is a reference to the pointer, so each new banner is stored in the array
  // itself.
  for (eng::Sprite*& slot : comboSlots)
    slot = spriteFile("expbar.png", {0.5f * w, 0.8f * h}, uiScale);
  comboBanner = spriteFile("expbar2.png", {0.5f * w, 0.8f * h}, uiScale);
  boostLevelBanner = spriteFile("expbar2.png", {0.5f * w, 0.75f * h}, uiScale);
  boltLevelBanner = spriteFile("expbar2.png", {0.5f * w, 0.7f * h}, uiScale);
  boundLevelBanner = spriteFile("expbar2.png", {0.5f * w, 0.65f * h}, uiScale);

  static constexpr float kLetterX[] = {0.2f, 0.35f, 0.5f, 0.65f, 0.8f};
  static constexpr const char* kStageLetters[] = {"s.png", "t.png", "a.png", "g.png", "e.png"};
  static constexpr const char* kClearLetters[] = {"c.png", "ll.png", "e.png", "a.png", "r.png"};
  for (int i = 0; i < 5; ++i)
    clearLetters[i] = spriteFile(kStageLetters[i], {kLetterX[i] * w, 0.7f * h}, uiScale);
  // The second word fills slots 5 to 9, in the same columns as the first and one row lower.
  for (int i = 0; i < 5; ++i)
    clearLetters[5 + i] = spriteFile(kClearLetters[i], {kLetterX[i] * w, 0.6f * h}, uiScale);
  // Order 10 puts the choices above the ring and mark at 4 and the pause hit points at 6, but
  // below the end buttons at 12.
  for (eng::Sprite* choice : {levelUpSprite, boostIcon, boltIcon, boundIcon, hpIcon})
    choice->setLocalZOrder(10);

  hitSpark = particle("collision.plist", 4);
  boundParticle = particle("bound.plist");
  boostParticle = particle("boost.plist");
  shieldParticle = particle("shield.plist");
  defeatBurst = particle("gekiha4s.plist");
  gateParticle = particle("gate4s.plist");
  guardAura = particle("shield24s.plist");
  onParticle = particle("on4s.plist");
  deathBurst = particle("dead.plist");

  // The chain picture has 8-pixel caps at both ends; only its width is ever stretched.
  eng::Ref<eng::NineSliceSprite> chain = eng::NineSliceSprite::create("chain2.png", 8, 8, 0, 0);
  place(chain, {0, 0}, 1.0f, 0);
  // place does not hide what it adds, so the chain is hidden here; lock shows it again through its
  // opacity.
  chain->setOpacity(0);
  chainSprite = chain;

  stageButton = spriteFile("stageb.png", {0.5f * w, 0.415f * h}, 1.0f);
  reviewButton = spriteFile("reviewb.png", {0.5f * w, 0.355f * h}, 1.0f);
  shareButton = spriteFile("tweetb.png", {0.5f * w, 0.295f * h}, 1.0f);
  titleButton = spriteFile("titleb.png", {0.5f * w, 0.235f * h}, 1.0f);
  for (eng::Sprite* button : {stageButton, reviewButton, shareButton, titleButton})
    button->setLocalZOrder(12);

  pointsLabel = label("10", uiScale * 60, {0.5f * w, 0.65f * h});
  // The points left are read off the level-up emblem, so they must be drawn on top of it.
  pointsLabel->setLocalZOrder(11);
  techLabel = label(texts::get(texts::Text::Ram), uiScale * 50, {0.5f * w, 0.95f * h});
  bossTechLabel = label(texts::get(texts::Text::Ram), uiScale * 50, {0.5f * w, 0.95f * h});
  for (eng::Label*& slotText : comboSlotLabels)
    slotText = label("EXP.100", uiScale * 30, {0.25f * w, 0.8f * h});
  comboLabel = label("EXP.100", uiScale * 30, {0.25f * w, 0.8f * h});
  boostLevelLabel =
      label(firstLevelCaption(texts::Text::BoostCaption), uiScale * 30, {0.25f * w, 0.8f * h});
  boltLevelLabel =
      label(firstLevelCaption(texts::Text::BoltCaption), uiScale * 30, {0.25f * w, 0.8f * h});
  boundLevelLabel =
      label(firstLevelCaption(texts::Text::BoundCaption), uiScale * 30, {0.25f * w, 0.8f * h});

  lvupLl = spriteFile("ll.png", {0.12f * w, 0.6f * h}, 1.0f);
  lvupLv = spriteFile("lv.png", {0.31f * w, 0.6f * h}, 1.0f);
  lvupLu = spriteFile("lu.png", {0.5f * w, 0.6f * h}, 1.0f);
  lvupLp = spriteFile("lp.png", {0.69f * w, 0.6f * h}, 1.0f);
  lvupLbi = spriteFile("lbi.png", {0.88f * w, 0.6f * h}, 1.0f);

  // The player, high above the visible screen, and its body.
  eng::Ref<eng::Sprite> player = eng::Sprite::createWithTexture(runTex1);
  player->setPosition(0.5f * w, 1.5f * h);
  player->setScale(uiScale);
  addChild(player);
  playerSprite = player;
  // A trapezoid standing on its wide side: 70 units across at the top, 180 at the bottom and 105
  // high, all times uiScale to match the sprite. The 5 is also the density attack2 restores when
  // the boost runs out.
  playerBody = eng::PhysicsBody::polygon({{35 * uiScale, 35 * uiScale},
                                          {90 * uiScale, -70 * uiScale},
                                          {-90 * uiScale, -70 * uiScale},
                                          {-35 * uiScale, 35 * uiScale}},
                                         {5.0f, 0.4f, 0.0f});
  playerBody->setRotationEnabled(false);
  playerBody->setLinearDamping(0.075f);
  // The same three masks as on the shots of bolt1, so the player and its shots meet the same
  // things.
  playerBody->setCategoryMask(category::kPlayerSide);
  playerBody->setCollisionMask(category::kPlayerSideMeets);
  playerBody->setContactTestMask(category::kPlayerSideMeets);
  playerBody->setVelocityLimit(speedLimit::kPlayer);
  playerSprite->setBody(playerBody);
  playerSprite->setTag(tags::kPlayer);

  pendingHits = eng::make<eng::ObjectArray>();
  spreadShots = eng::make<eng::ObjectArray>();
  magnetShots = eng::make<eng::ObjectArray>();
  pauseHpLabels = eng::make<eng::ObjectArray>();
  unitArray = eng::make<eng::ObjectArray>();
  // unitArray and unitHp run in parallel: pauseBattle reads a unit's hit points at the unit's own
  // index. The player takes index 0 in both, and whatever is added to one array needs an entry in
  // the other, as tapBoostMarker does.
  unitArray->add(playerSprite);
  // The sum is made in double and the cast drops any fraction, so 5120.7 becomes 5120.
  playerStartHp = static_cast<int>(ps + 5000.0);
  unitHp = eng::make<eng::ObjectArray>();
  unitHp->add(eng::make<eng::Integer>(playerStartHp));
  damageLabels = eng::make<eng::ObjectArray>();

  // The drop: a tall column where the player comes down, and a push downward.
  onParticle->setPosition(playerSprite->x(), 0.5f * h);
  eng::audio::playEffect("shoot.mp3");
  onParticle->setScaleY(uiScale * 10);
  onParticle->setDuration(1.5f);
  // Restarted only after position, stretch and duration are set, so the column runs with them.
  // chargeBeam reuses this particle system and sets its own stretch, rotation and duration.
  onParticle->restart();
  playerSprite->setTexture(runTex52);
  playerBody->setVelocity({0, -200 * uiScale});

  makeReadingAids();
  makeHud();
  // The entrance goes on in ready11 while the column, set to 1.5 s, is still running.
  runAfter(0.5f, &HelloWorld::ready11);
}
