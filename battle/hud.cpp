// The heads-up display and the aids beside the battle (hud.h): made once by ready1, brought up
// to date every frame by a layer of their own (which goes on while the battle layer is paused),
// and told of blows, kills, the fall and the end by the steps that make them happen.
//
// Sections: pictures · making · every frame · blows and kills · the fall · the results panel
#include "battle/hud.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "app/AdViewManager.h"
#include "app/plate.h"
#include "app/profile.h"
#include "app/records.h"
#include "app/settings.h"
#include "app/stagelv.h"
#include "app/texts.h"
#include "battle/HelloWorld.h"
#include "battle/attack_shots.h"
#include "battle/captions.h"
#include "battle/kinds.h"
#include "engine/action.h"
#include "engine/engine.h"
#include "engine/portable_math.h"

namespace {

namespace act = eng::act;

constexpr int kScreenOrder = 10;  // the HUD's layer over the battle layer (panels are far above)
constexpr int kAimOrder = 5;      // the aim guide and the fallen hero over the units
constexpr int kNumberOrder = 7;   // damage numbers over the game's own floating labels
constexpr int kPanelOrder = 12;   // the results panel, over the end buttons' row
constexpr int kPanelTextOrder = 13;

// Blows on one target this close together (0.3 s) add up in one number.
constexpr uint64_t kMergeFrames = 18;
// The aim guide: points of arrow per unit of launch speed, and its head's length.
constexpr float kAimPointsPerSpeed = 0.5f;
constexpr float kAimHeadPoints = 22;
// The hero's bar turns red and pulses below this share of hit points.
constexpr float kLowHealth = 0.25f;

// Colours: damage dealt and taken, as the game shows them and in colours that readers with a
// red-green colour blindness tell apart (sky blue and orange).
constexpr eng::Color3 kDealt{0, 255, 0}, kTaken{255, 40, 40};
constexpr eng::Color3 kDealtSafe{86, 180, 233}, kTakenSafe{230, 159, 0};
constexpr eng::Color3 kHealthy{90, 220, 120}, kHealthySafe{86, 180, 233};
constexpr eng::Color3 kLow{255, 56, 56}, kLowDim{150, 24, 24};
constexpr eng::Color3 kLeaderBar{255, 176, 48};
constexpr eng::Color3 kWhite{255, 255, 255}, kGold{255, 224, 128};
// The defeat line's red, readable on the panel's plate (at least 4.5:1, hud_test).
constexpr eng::Color3 kDefeatRed{255, 120, 104};

bool colourBlindSafe() {
  return settings::current().colourBlindColours;
}

// --- pictures ----------------------------------------------------------------------------------

using Pixels = std::vector<uint8_t>;

eng::Ref<eng::Texture> picture(const char* name, int w, int h, auto alphaAt) {
  Pixels px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p =
          &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
      p[0] = p[1] = p[2] = 255;
      const float a = std::clamp(
          alphaAt(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), 0.0f, 1.0f);
      p[3] = static_cast<uint8_t>(std::lround(255 * a));
    }
  return eng::make<eng::Texture>(name, w, h, std::move(px), false);
}

// A white bar with softened ends, tinted by its sprite.
eng::Ref<eng::Texture> barPicture() {
  return picture("(hud bar)", 32, 16, [](float x, float y) {
    return std::min({x, 32 - x, y, 16 - y}) / 1.5f;
  });
}

// A white triangle pointing right (+x), tinted by its sprite.
eng::Ref<eng::Texture> headPicture() {
  return picture("(hud arrow)", 32, 32, [](float x, float y) {
    const float half = 16 * (1 - x / 32);  // the triangle's half height at x
    return std::min(half - std::fabs(y - 16), x) / 1.2f;
  });
}

// White at the screen's edges, clear in the middle: tinted red, the edge of a blow taken.
eng::Ref<eng::Texture> edgePicture() {
  return picture("(hud edge)", 60, 90, [](float x, float y) {
    const float edge = std::min({x / 60, 1 - x / 60, y / 90, 1 - y / 90});  // 0 at the edge
    return 1 - edge / 0.16f;
  });
}

// --- helpers -----------------------------------------------------------------------------------

eng::Sprite* addSprite(eng::Node& parent, eng::Texture* texture, eng::Vec2 at, int order = 0) {
  eng::Ref<eng::Sprite> sprite = eng::Sprite::createWithTexture(texture);
  sprite->setPosition(at);
  parent.addChild(sprite, order);
  return sprite.get();
}

eng::Label* addLabel(eng::Node& parent, float points, eng::Vec2 at, eng::Vec2 anchor = {0.5f, 0.5f},
                     int order = 1) {
  eng::Ref<eng::Label> label = eng::Label::create("", texts::kLabelFont, points);
  label->setAnchor(anchor);
  label->setPosition(at);
  parent.addChild(label, order);
  return label.get();
}

// A plate sized in points, baked at that size.
eng::Sprite* addPlate(eng::Node& parent, eng::Size size, plate::Style style, eng::Vec2 at,
                      int order) {
  eng::Ref<eng::Texture> texture =
      plate::make(static_cast<int>(size.width), static_cast<int>(size.height), style);
  return addSprite(parent, texture.get(), at, order);
}

void setOpacities(std::initializer_list<eng::Node*> nodes, int opacity) {
  for (eng::Node* node : nodes) node->setOpacity(opacity);
}

// A bar filled to `share` of `length` points from its left end.
void fillBar(eng::Sprite* bar, float share, float length) {
  bar->setScaleX(std::clamp(share, 0.0f, 1.0f) * length /
                 static_cast<float>(bar->contentSize().width));
}

// The hit points of the unit at `index`, or -1.
int hitPointsAt(const HelloWorld& b, int index) {
  const auto* hp = b.unitHp ? b.unitHp->atAs<eng::Integer>(index) : nullptr;
  return hp ? hp->value : -1;
}

bool fighting(const HelloWorld& b) {
  return b.battlePhase == phase::kPlaying || b.battlePhase == phase::kPaused ||
         b.battlePhase == phase::kStaggered;
}

// How a leader of this kind attacks, named as the technique captions name it.
std::string attacksOf(const kinds::Facts& kind) {
  using kinds::Pick;
  using kinds::Technique;
  switch (kind.asLeader.pick) {
    case Pick::Direct:
      return texts::get(texts::Text::DirectAttack);
    case Pick::Bombing:
      return texts::get(texts::Text::Bombing);
    case Pick::Barrage:
      return std::string(texts::get(texts::Text::SpreadAttack)) + " / " +
             texts::get(texts::Text::AllOutAttack);
    case Pick::NamedOrDirect:
    case Pick::AnyTechnique:
      break;
  }
  std::string out;
  for (Technique t : kind.techniques) {
    if (t == Technique::None) continue;
    if (!out.empty()) out += " / ";
    out += texts::get(attack::techniqueName(t));
  }
  return out;
}

// The HUD's own layer: its step runs every frame, also while the battle layer is paused.
class HudLayer final : public eng::Layer {
 public:
  HelloWorld* battle = nullptr;
  void update(float) override {
    if (battle) battle->hudFrame();
  }
};

}  // namespace

Hud::~Hud() {
  if (auto* layer = dynamic_cast<HudLayer*>(screen.get())) layer->battle = nullptr;
}

// --- making --------------------------------------------------------------------------------------

// At the end of ready1, once the game's display exists.
void HelloWorld::makeHud() {
  const float w = visibleSize.width, h = visibleSize.height;
  eng::Ref<HudLayer> layer = eng::make<HudLayer>();
  layer->init();
  layer->battle = this;
  hud.screen = layer;
  eng::Layer& top = *layer;

  eng::Ref<eng::Texture> bar = barPicture(), head = headPicture(), edge = edgePicture();

  // The hero's health right under the pause button, its 100-point case inside the screen.
  const eng::Vec2 healthAt{std::min(0.9f * w, w - 56), 0.94f * h - 45};
  hud.healthFrame = addPlate(top, {100, 20}, plate::Style::Panel, healthAt, 0);
  hud.healthBar = addSprite(top, bar.get(), {healthAt.x - 45, healthAt.y}, 1);
  hud.healthBar->setAnchor({0, 0.5f});
  hud.healthBar->setScaleY(12.0f / 16);
  hud.healthText = addLabel(top, 15, healthAt, {0.5f, 0.5f}, 2);

  // The leader's bar at the foot of the screen.
  const eng::Vec2 leaderAt{0.5f * w, 24};
  hud.leaderFrame = addPlate(top, {330, 22}, plate::Style::Panel, leaderAt, 0);
  hud.leaderBar = addSprite(top, bar.get(), {leaderAt.x - 160, leaderAt.y}, 1);
  hud.leaderBar->setAnchor({0, 0.5f});
  hud.leaderBar->setScaleY(12.0f / 16);
  hud.leaderBar->setColor(kLeaderBar);
  hud.leaderText = addLabel(top, 16, {leaderAt.x, leaderAt.y + 24}, {0.5f, 0.5f}, 2);

  // The enemies still to beat in the top left corner, clear of the technique banner.
  const eng::Vec2 enemiesAt{44, h - 32};
  hud.enemiesPlate = addPlate(top, {80, 54}, plate::Style::Panel, enemiesAt, 0);
  hud.enemiesText = addLabel(top, 18, enemiesAt, {0.5f, 0.5f}, 2);

  for (int i = 0; i < 20; ++i) {
    eng::Sprite* arrow = addSprite(top, head.get(), {0, 0}, 3);
    arrow->setOpacity(0);
    hud.edgeArrows.push_back(arrow);
  }

  // What each skill's next point gives, at the foot of the level-up screen.
  hud.effectsPlate = addPlate(top, {440, 176}, plate::Style::Panel, {0.5f * w, 130}, 0);
  hud.effectsPlate->setOpacity(0);
  for (size_t i = 0; i < hud.effects.size(); ++i) {
    hud.effects[i] = addLabel(top, 18, {40, 196 - 44 * static_cast<float>(i)}, {0, 0.5f}, 2);
    hud.effects[i]->setOpacity(0);
  }

  hud.edgeFlash = addSprite(top, edge.get(), {0.5f * w, 0.5f * h}, 4);
  hud.edgeFlash->setScale(w / 60, h / 90);
  hud.edgeFlash->setColor({255, 0, 0});
  hud.edgeFlash->setOpacity(0);

  setOpacities({hud.healthFrame, hud.healthBar, hud.healthText, hud.leaderFrame, hud.leaderBar,
                hud.leaderText, hud.enemiesText, hud.enemiesPlate},
               0);

  // In the arena: the aim guide and the fallen hero.
  eng::Ref<eng::Node> aim = eng::Node::create();
  addChild(aim, kAimOrder);
  aim->setOpacity(0);
  hud.aim = aim.get();
  hud.aimShaft = addSprite(*aim, bar.get(), {0, 0});
  hud.aimShaft->setAnchor({0, 0.5f});
  hud.aimShaft->setScaleY(10.0f / 16);
  hud.aimHead = addSprite(*aim, head.get(), {0, 0});
  hud.aimHead->setAnchor({0, 0.5f});
  hud.aimHead->setScale(kAimHeadPoints / 32);
  hud.aimCharge = addLabel(*this, 26, {0, 0}, {0.5f, 0.5f}, kAimOrder);
  hud.aimCharge->setColor(kGold);
  hud.aimCharge->setOpacity(0);

  hud.fallenHero = addSprite(*this, runTex5, {0, 0}, kAimOrder);
  hud.fallenHero->setOpacity(0);

  // The results panel and the two added end buttons; placed when the battle ends.
  hud.resultsPlate = addPlate(*this, {420, 300}, plate::Style::Panel, {0, 0}, kPanelOrder);
  hud.resultsLines = addLabel(*this, 22, {0, 0}, {0.5f, 0.5f}, kPanelTextOrder);
  hud.newRecord = addLabel(*this, 24, {0, 0}, {0.5f, 0.5f}, kPanelTextOrder);
  hud.newRecord->setColor(kGold);
  hud.retryButton = addPlate(*this, {190, 56}, plate::Style::Button, {0, 0}, kPanelOrder);
  hud.nextButton = addPlate(*this, {190, 56}, plate::Style::Button, {0, 0}, kPanelOrder);
  hud.retryText = addLabel(*this, 24, {0, 0}, {0.5f, 0.5f}, kPanelTextOrder);
  hud.nextText = addLabel(*this, 24, {0, 0}, {0.5f, 0.5f}, kPanelTextOrder);
  setOpacities({hud.resultsPlate, hud.resultsLines, hud.newRecord, hud.retryButton, hud.nextButton,
                hud.retryText, hud.nextText},
               0);

  // What the results panel compares the clear time with: the best kept before this battle.
  const records::Values kept = records::read();
  hud.bestFramesBefore = stagelv >= 1 && stagelv <= records::kStages
                             ? kept.stageFrames[static_cast<size_t>(stagelv - 1)]
                             : kept.extraFrames;

  // A build with no page to open shows no review button (and takes no touch there).
  reviewButton->setVisible(AdViewManager::hasReviewPage());

  if (eng::Scene* s = scene()) s->addChild(hud.screen, kScreenOrder);
  hud.screen->scheduleUpdate();
}

// --- every frame -------------------------------------------------------------------------------

namespace {

void showHealth(HelloWorld& b, Hud& hud, bool shown) {
  setOpacities({hud.healthFrame, hud.healthBar, hud.healthText}, shown ? opacity::kShown : 0);
  if (!shown) return;
  const int top = std::max(1, b.playerStartHp);
  const int hp = hud.heroFelled ? 0 : std::max(0, hitPointsAt(b, 0));
  const float share = static_cast<float>(hp) / static_cast<float>(top);
  fillBar(hud.healthBar, share, 90);
  hud.healthText->setText(std::to_string(hp));
  // The bar, its case and its number grow downward from under the pause button with the text.
  const float size = settings::textScale();
  const float y = 0.94f * b.visibleSize.height - 35 - 10 * size;
  hud.healthFrame->setScale(1, size);
  hud.healthBar->setScaleY(12.0f / 16 * size);
  hud.healthText->setScale(size);
  for (eng::Node* node :
       {static_cast<eng::Node*>(hud.healthFrame), static_cast<eng::Node*>(hud.healthBar),
        static_cast<eng::Node*>(hud.healthText)})
    node->setPosition(node->x(), y);
  if (share >= kLowHealth) {
    hud.healthBar->setColor(colourBlindSafe() ? kHealthySafe : kHealthy);
    return;
  }
  // Below a quarter the bar pulses between two reds: twice a second, or once, gently, with the
  // flashing reduced.
  const bool gentle = settings::reducesFlashing();
  const double seconds = static_cast<double>(eng::engine::frame()) / 60.0;
  const double wave = 0.5 + 0.5 * std::sin(seconds * 2 * 3.14159265 * (gentle ? 1.0 : 2.0));
  const double depth = gentle ? 0.4 : 1.0;
  auto mix = [&](uint8_t a, uint8_t c) {
    return static_cast<uint8_t>(std::lround(a + (c - a) * wave * depth));
  };
  hud.healthBar->setColor({mix(kLow.r, kLowDim.r), mix(kLow.g, kLowDim.g), mix(kLow.b, kLowDim.b)});
}

void showLeader(HelloWorld& b, Hud& hud, bool shown) {
  eng::Node* leader = nullptr;
  int hp = -1;
  if (shown && b.unitArray)
    for (int i = 0; i < b.unitArray->count(); ++i) {
      auto* unit = b.unitArray->atAs<eng::Node>(i);
      if (unit && unit->tag() == tags::kLeader) {
        leader = unit;
        hp = hitPointsAt(b, i);
        break;
      }
    }
  shown = leader && hp >= 0;
  setOpacities({hud.leaderFrame, hud.leaderBar, hud.leaderText}, shown ? opacity::kShown : 0);
  if (!shown) {
    hud.leader = nullptr;
    return;
  }
  if (leader != hud.leader) {
    hud.leader = leader;
    hud.leaderTopHp = std::max(1, hp);
    const kinds::Facts* kind = b.kindOf(leader);
    hud.leaderText->setText(captions::leader(kind ? attacksOf(*kind) : ""));
  }
  hud.leaderTopHp = std::max(hud.leaderTopHp, hp);
  fillBar(hud.leaderBar, static_cast<float>(hp) / static_cast<float>(hud.leaderTopHp), 320);
  hud.leaderText->setScale(settings::textScale());
}

// Arrows at the screen's edge for the enemies out of sight, each pointing at its enemy.
void showEdgeArrows(HelloWorld& b, Hud& hud, bool shown) {
  size_t used = 0;
  const float w = b.visibleSize.width, h = b.visibleSize.height;
  const eng::Vec2 view = b.position();  // the layer's offset: arena point + view = screen point
  const eng::Vec2 centre{w / 2, h / 2};
  constexpr float kInset = 22;
  if (shown && b.unitArray)
    for (int i = 0; i < b.unitArray->count() && used < hud.edgeArrows.size(); ++i) {
      const auto* unit = b.unitArray->atAs<eng::Node>(i);
      if (!unit || (unit->tag() != tags::kEnemy && unit->tag() != tags::kLeader)) continue;
      const eng::Vec2 at = unit->position() + view;
      if (at.x >= 0 && at.x <= w && at.y >= 0 && at.y <= h) continue;
      // Where the line from the screen's centre to the enemy leaves the inset screen.
      const eng::Vec2 d{at.x - centre.x, at.y - centre.y};
      const float sx = std::fabs(d.x) > 0 ? (w / 2 - kInset) / std::fabs(d.x) : 1e9f;
      const float sy = std::fabs(d.y) > 0 ? (h / 2 - kInset) / std::fabs(d.y) : 1e9f;
      const float t = std::min(sx, sy);
      eng::Sprite* arrow = hud.edgeArrows[used++];
      arrow->setPosition(centre.x + d.x * t, centre.y + d.y * t);
      arrow->setRotation(-std::atan2(d.y, d.x) * kDegreesPerRadian);
      const bool leader = unit->tag() == tags::kLeader;
      arrow->setScale(leader ? 0.9f : 0.6f);
      arrow->setColor(leader ? kLeaderBar : eng::Color3{255, 96, 72});
      arrow->setOpacity(230);
    }
  for (size_t i = used; i < hud.edgeArrows.size(); ++i) hud.edgeArrows[i]->setOpacity(0);
}

// While a charged drag is held: where and how fast its release would launch the hero.
void showAim(HelloWorld& b, Hud& hud) {
  const bool shown = hud.fingerDown && b.battlePhase == phase::kPlaying && b.dragLevel > 0 &&
                     b.playerSprite->opacity() == opacity::kShown;
  hud.aim->setOpacity(shown ? opacity::kShown : 0);
  hud.aimCharge->setOpacity(shown ? opacity::kShown : 0);
  if (!shown) return;
  const eng::Vec2 speed = b.launchSpeedNow();
  // Only the engine's portable atan2 and the square root, so that every build dumps the same.
  const float magnitude = std::sqrt(speed.x * speed.x + speed.y * speed.y);
  const float length = magnitude * kAimPointsPerSpeed;
  // A short arrow is all head, the head no longer than the arrow.
  const float head = std::min(kAimHeadPoints, length);
  const float shaft = length - head;
  hud.aim->setPosition(b.playerSprite->position());
  hud.aim->setRotation(-eng::portable::atan2(speed.y, speed.x) * kDegreesPerRadian);
  hud.aimShaft->setScaleX(shaft / static_cast<float>(hud.aimShaft->contentSize().width));
  hud.aimHead->setPosition(shaft, 0);
  hud.aimHead->setScale(head / static_cast<float>(hud.aimHead->contentSize().width));
  const eng::Color3 colour = b.dragLevel >= 4 ? kGold : kWhite;
  hud.aimShaft->setColor(colour);
  hud.aimHead->setColor(colour);
  // The charge number just past the arrow's tip.
  const float past = (length + 22) / std::max(magnitude, 1e-6f);
  hud.aimCharge->setText(std::to_string(b.dragLevel));
  hud.aimCharge->setPosition(b.playerSprite->x() + speed.x * past,
                             b.playerSprite->y() + speed.y * past);
  hud.aimCharge->setScale(settings::textScale());
}

// The next step a level brings within thresholds that open a step each, the level at which the
// next opens: 0 when the next point opens it, -1 when none is left.
int nextStepAt(int level, std::span<const int> thresholds) {
  for (int t : thresholds)
    if (t > level) return t == level + 1 ? 0 : t;
  return -1;
}

// While the level-up screen is up: what one more point in each skill gives.
void showEffects(HelloWorld& b, Hud& hud) {
  const bool shown = b.statPoints > 0 && b.levelUpSprite->opacity() == opacity::kShown &&
                     b.levelUpSprite->scaleX() > 0;
  hud.effectsPlate->setOpacity(shown ? opacity::kShown : 0);
  for (eng::Label* line : hud.effects) line->setOpacity(shown ? opacity::kShown : 0);
  if (!shown) return;
  static constexpr int kTiers[] = {10, 20, 30, 40, 50, 60};  // where every skill's tier rises
  auto at = [](int level, int step) { return step == 0 ? level + 1 : step; };

  const int boostStep = nextStepAt(b.rl, kTiers);
  hud.effects[0]->setText(captions::boostEffect(
      boostStep < 0 ? 7 : HelloWorld::skillTier(at(b.rl, boostStep)), boostStep));

  const int boltStep = nextStepAt(b.bl, kTiers);
  hud.effects[1]->setText(captions::boltEffect(
      HelloWorld::boltBurstSize(b.bl),
      boltStep < 0 ? 0 : HelloWorld::boltBurstSize(at(b.bl, boltStep)), boltStep));

  int chargeStep = -1, nextCharge = 0;
  for (int level = 2; level <= charge::kTop; ++level) {
    const int needs = charge::boundLevelFor(level);
    if (needs > b.yl) {
      chargeStep = needs == b.yl + 1 ? 0 : needs;
      nextCharge = level;
      break;
    }
  }
  // The bound stat the point adds to multiplies the damage dealt.
  const double boundStep = profile::keysOf(profile::Skill::Bound).step;
  hud.effects[2]->setText(
      captions::boundEffect(static_cast<double>(b.ys) + boundStep, nextCharge, chargeStep));

  hud.effects[3]->setText(
      captions::bodyEffect(static_cast<int>(profile::keysOf(profile::Skill::Body).step)));
  // The longest line fills the plate at 115 %: the larger sizes stop there.
  const float s = std::min(settings::textScale(), 1.15f);
  for (eng::Label* line : hud.effects) line->setScale(s);
}

// Numbers whose show is over leave the arena.
void dropSpentNumbers(Hud& hud) {
  std::erase_if(hud.numbers, [](Hud::Number& n) {
    if (n.label->runningActionCount() > 0) return false;
    n.label->removeFromParent();
    return true;
  });
}

// The shake moves and slightly enlarges the whole picture (so that no edge shows); nothing of
// the battle moves with it.
void shake(HelloWorld& b, Hud& hud) {
  eng::Scene* s = b.scene();
  if (!s) return;
  if (hud.shakeFrames <= 0 || !settings::current().screenShake) {
    hud.shakeFrames = 0;
    s->setPosition(0, 0);
    s->setScale(1);
    return;
  }
  const float w = b.visibleSize.width, h = b.visibleSize.height;
  const float fade = static_cast<float>(hud.shakeFrames) / 15.0f;
  const float reach = hud.shakeReach * std::min(1.0f, fade);
  const double t = static_cast<double>(eng::engine::frame());
  const float zoom = 1 + 2.5f * reach / w;
  s->setScale(zoom);
  s->setPosition(w / 2 * (1 - zoom) + reach * static_cast<float>(std::sin(t * 1.9)),
                 h / 2 * (1 - zoom) + reach * static_cast<float>(std::cos(t * 2.3)));
  hud.shakeFrames -= 1;
}

}  // namespace

// Every frame, from the HUD's own layer.
void HelloWorld::hudFrame() {
  if (!hud.screen) return;
  // Shown while the battle is fought, until it is decided.
  const bool playing = fighting(*this) && enemiesLeft > 0;
  if (clearedStage == 0 && (battlePhase == phase::kPlaying || battlePhase == phase::kStaggered))
    hud.playFrames += 1;
  showHealth(*this, hud, playing);
  showLeader(*this, hud, playing);
  setOpacities({hud.enemiesText, hud.enemiesPlate}, playing ? opacity::kShown : 0);
  if (playing) {
    hud.enemiesText->setText(captions::enemiesLeft(enemiesLeft, kEnemiesPerBattle));
    // Plate and count grow with the text size from the screen's corner.
    const float size = settings::textScale();
    const eng::Vec2 at{4 + 40 * size, visibleSize.height - 5 - 27 * size};
    for (eng::Node* node :
         {static_cast<eng::Node*>(hud.enemiesText), static_cast<eng::Node*>(hud.enemiesPlate)}) {
      node->setScale(size);
      node->setPosition(at);
    }
  }
  showEdgeArrows(*this, hud, playing);
  showAim(*this, hud);
  showEffects(*this, hud);
  dropSpentNumbers(hud);
  shake(*this, hud);
}

eng::Vec2 HelloWorld::launchSpeedNow() const {
  const eng::Vec2 velocity{
      charge::kLaunchGain * charge::launchVelocity(touchStartX, lastTouchX, dragLevel),
      charge::kLaunchGain * charge::launchVelocity(touchStartY, lastTouchY, dragLevel)};
  // The player's body holds no speed above its limit.
  const float limit = playerBody ? playerBody->velocityLimit() : speedLimit::kPlayer;
  const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
  if (speed <= limit || speed <= 0) return velocity;
  return {velocity.x * limit / speed, velocity.y * limit / speed};
}

// --- blows and kills -----------------------------------------------------------------------------

namespace {

// A number's size grows with the damage: a tenth more for every tenfold.
float numberScale(long long amount, bool taken) {
  const float grow =
      0.8f +
      0.2f * static_cast<float>(std::log10(1.0 + static_cast<double>(std::max(0LL, amount))));
  return std::min(grow, 2.0f) * (taken ? 1.3f : 1.0f);
}

std::string numberText(long long amount, bool taken) {
  return (taken ? "-" : "") + std::to_string(amount);
}

void popNumber(eng::Label& label, float scale) {
  label.stopAllActions();
  label.setOpacity(opacity::kShown);
  label.runAction(act::sequence({act::scaleTo(0.06f, 1.35f * scale), act::scaleTo(0.08f, scale),
                                 act::moveBy(0.6f, {0, 36}), act::fadeOut(0.35f)}));
}

}  // namespace

void HelloWorld::hudBlow(eng::Node* target, long long amount, bool taken) {
  if (!hud.screen || !target) return;

  const uint64_t now = eng::engine::frame();
  for (Hud::Number& n : hud.numbers) {
    if (n.target != target || n.taken != taken || now - n.lastBlowFrame > kMergeFrames) continue;
    n.total += amount;
    n.lastBlowFrame = now;
    n.label->setText(numberText(n.total, taken));
    n.label->setPosition(target->x(), target->y() + 40);
    popNumber(*n.label, numberScale(n.total, taken));
    return;
  }
  eng::Ref<eng::Label> label =
      eng::Label::create(numberText(amount, taken), texts::kLabelFont, 34 * settings::textScale());
  const bool safe = colourBlindSafe();
  label->setColor(taken ? (safe ? kTakenSafe : kTaken) : (safe ? kDealtSafe : kDealt));
  label->setPosition(target->x(), target->y() + 40);
  label->setScale(0);
  addChild(label, kNumberOrder);
  popNumber(*label, numberScale(amount, taken));
  hud.numbers.push_back({label, target, taken, amount, now});
}

void HelloWorld::hudShake(float reach) {
  if (reach < hud.shakeReach * std::min(1.0f, hud.shakeFrames / 15.0f)) return;
  hud.shakeReach = reach;
  hud.shakeFrames = 15;
}

void HelloWorld::hudBlowTaken(long long amount, bool fatal) {
  if (!hud.screen) return;
  hudBlow(playerSprite, amount, true);
  if (fatal) hud.heroFelled = true;
  hudShake(6);
  // The red edge: a short flash; with the flashing reduced softer, slower and twice a second at
  // most, however fast the blows come.
  const bool gentle = settings::reducesFlashing();
  const uint64_t now = eng::engine::frame();
  if (gentle && hud.edgeFlashFrame != 0 && now - hud.edgeFlashFrame < 30) return;
  hud.edgeFlashFrame = now;
  hud.edgeFlash->stopAllActions();
  hud.edgeFlash->runAction(act::sequence({act::fadeTo(gentle ? 0.15f : 0.05f, gentle ? 80 : 190),
                                          act::fadeTo(gentle ? 0.5f : 0.3f, 0)}));
}

void HelloWorld::hudKill(const eng::Node* enemy, int chain, long long experience) {
  // The beaten enemy's memory may serve a new unit: nothing may take that for this one.
  for (Hud::Number& n : hud.numbers)
    if (n.target == enemy) n.target = nullptr;
  if (hud.leader == enemy) hud.leader = nullptr;
  hud.kills += 1;
  hud.bestChain = std::max(hud.bestChain, chain);
  hud.experienceGained += experience;
  hudShake(5);
}

// --- the fall ----------------------------------------------------------------------------------

// With dead1: while the game's hero fades, a copy of it in the falling pose tumbles off the
// bottom of the screen.
void HelloWorld::hudHeroFalls() {
  if (!hud.screen) return;
  eng::Sprite* fallen = hud.fallenHero;
  const bool facingLeft =
      playerSprite->texture() == runTex12 || playerSprite->texture() == runTex22 ||
      playerSprite->texture() == runTex32 || playerSprite->texture() == runTex42 ||
      playerSprite->texture() == runTex52;
  fallen->setTexture(facingLeft ? runTex52 : runTex5);
  fallen->setPosition(playerSprite->position());
  fallen->setScale(uiScale);
  fallen->setRotation(0);
  fallen->setOpacity(opacity::kShown);
  const float h = visibleSize.height;
  const float turn = facingLeft ? -1.0f : 1.0f;
  fallen->runAction(act::sequence({
      act::together({act::moveBy(0.3f, {0, 50}), act::rotateBy(0.3f, 25 * turn)}),
      act::together({act::moveBy(1.1f, {0, -0.9f * h}), act::rotateBy(1.1f, 150 * turn)}),
      act::fadeOut(0.2f),
  }));
}

// --- the results panel ---------------------------------------------------------------------------

namespace {

// A screen point where the end buttons stand: the view as it was when they were placed.
eng::Vec2 besideButtons(const HelloWorld& b, float fx, float fy) {
  return {fx * b.visibleSize.width + b.buttonCameraX, fy * b.visibleSize.height + b.buttonCameraY};
}

void popIn(eng::Node* node, float scale, float after) {
  node->setScale(0);
  node->setOpacity(opacity::kShown);
  node->runAction(act::sequence(
      {act::delay(after), act::scaleTo(0.08f, 1.1f * scale), act::scaleTo(0.06f, scale)}));
}

}  // namespace

// The next stage a Next button would start, or 0 when it is not open yet: one past this stage
// once this stage has been cleared (at any time), the extra stage after the tenth.
int HelloWorld::nextStageAfterThis() const {
  const int best = profile::read(profile::kBest);
  if (best < stagelv) return 0;
  return stagelv >= 10 ? profile::nextStage(best) : stagelv + 1;
}

// With the end buttons (gameover): the battle's results over them, Retry and Next under them.
void HelloWorld::showResults() {
  if (!hud.screen) return;
  const bool won = playerSprite->opacity() == opacity::kShown;  // a beaten hero has faded out
  // The panel holds its lines up to 115 % of their size: the larger sizes stop there.
  const float s = std::min(settings::textScale(), 1.15f);
  hud.resultsPlate->setPosition(besideButtons(*this, 0.5f, 0.705f));
  popIn(hud.resultsPlate, 1, 0);

  // A win: its time against the stage's best, then the kills; a defeat: how far it got.
  std::string lines = won ? captions::clearTime(hud.playFrames) + "   " +
                                captions::bestTime(hud.bestFramesBefore) + "\n" +
                                captions::kills(hud.kills, kEnemiesPerBattle) + "   "
                          : captions::howFar(stagelv, hud.kills, kEnemiesPerBattle) + "\n";
  lines +=
      captions::bestCombo(hud.bestChain) + "\n" + captions::experienceGained(hud.experienceGained);
  hud.resultsLines->setText(lines);
  hud.resultsLines->setPosition(besideButtons(*this, 0.5f, 0.64f));
  popIn(hud.resultsLines, s, 0.05f);

  const bool record = won && (hud.bestFramesBefore == 0 || hud.playFrames < hud.bestFramesBefore);
  hud.newRecord->setText(record ? captions::newRecord() : "");
  hud.newRecord->setPosition(besideButtons(*this, 0.5f, 0.545f));
  if (record)
    popIn(hud.newRecord, s, 0.1f);
  else
    hud.newRecord->setOpacity(0);

  // The heading: how the battle ended, readable on the plate.
  resultLine->setText(captions::result(won, stagelv, playerLevel));
  resultLine->setColor(won ? eng::Color3{255, 224, 112} : kDefeatRed);
  resultLine->setPosition(besideButtons(*this, 0.5f, 0.8f));
  popIn(resultLine, s, 0);

  const bool next = nextStageAfterThis() > 0;
  hud.retryButton->setPosition(besideButtons(*this, next ? 0.27f : 0.5f, 0.12f));
  hud.nextButton->setPosition(besideButtons(*this, 0.73f, 0.12f));
  hud.retryText->setText(captions::retry());
  hud.nextText->setText(captions::next());
  hud.retryText->setPosition(hud.retryButton->position());
  hud.nextText->setPosition(hud.nextButton->position());
  popIn(hud.retryButton, 1, 0.4f);
  popIn(hud.retryText, std::min(s, 1.25f), 0.4f);
  if (next) {
    popIn(hud.nextButton, 1, 0.5f);
    popIn(hud.nextText, std::min(s, 1.25f), 0.5f);
  }
  hud.nextButton->setVisible(next);
  hud.nextText->setVisible(next);
}
