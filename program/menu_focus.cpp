// The menus without a mouse: a visible focus ring over one of the running screen's buttons
// (the front-most screen that lists them: a panel over its screen), moved by the arrows to the
// nearest button in their direction, pressed by Enter as a tap at the button's middle. The ring
// belongs to the scene and goes with it; it follows its button as the button moves.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "app/screen_buttons.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/texture.h"
#include "program/program.h"

namespace program::focus {

namespace {

constexpr int kRingOrder = 1002;  // above the panels and the notices
constexpr float kRingMargin = 7;  // points around the button's face
constexpr float kRingWidth = 8;
constexpr float kRingRadius = 12;

eng::Vec2 middle(const eng::Rect& r) {
  return {r.x + r.width / 2, r.y + r.height / 2};
}

// The buttons of the front-most screen in the scene that lists buttons.
std::vector<ScreenButton> buttonsOf(eng::Scene* scene) {
  if (!scene) return {};
  const auto& children = scene->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (const auto* screen = dynamic_cast<const ButtonScreen*>(it->get()))
      return screen->screenButtons();
  return {};
}

const ScreenButton* named(const std::vector<ScreenButton>& buttons, const std::string& name) {
  for (const ScreenButton& b : buttons)
    if (b.name == name) return &b;
  return nullptr;
}

// A rounded gold ring with a dark rim outside it, to stand out on light and dark screens alike.
eng::Ref<eng::Texture> ringTexture(int w, int h) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
      const float qx = std::max(std::fabs(fx - w / 2.0f) - (w / 2.0f - kRingRadius), 0.0f);
      const float qy = std::max(std::fabs(fy - h / 2.0f) - (h / 2.0f - kRingRadius), 0.0f);
      const float outside = std::sqrt(qx * qx + qy * qy) - kRingRadius;  // < 0 inside the shape
      const float cover = std::clamp(0.5f - outside, 0.0f, 1.0f) *
                          std::clamp(outside + kRingWidth + 0.5f, 0.0f, 1.0f);
      const bool rim = outside > -2.0f;
      uint8_t* p =
          &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
      p[0] = rim ? 40 : 255;
      p[1] = rim ? 24 : 240;
      p[2] = rim ? 8 : 64;
      p[3] = static_cast<uint8_t>(std::lround(255 * cover));
    }
  return eng::make<eng::Texture>("(focus ring)", w, h, std::move(px), false);
}

// The ring: shown over the named button while that button is on the screen.
class FocusRing : public eng::Sprite {
 public:
  static eng::Ref<FocusRing> create() { return eng::make<FocusRing>(); }

  const std::string& button() const { return button_; }
  bool shown() const { return !button_.empty(); }

  void focus(const ScreenButton& b) {
    button_ = b.name;
    place(b.area);
  }

  // Each frame: over its button wherever that is now; gone with it.
  void update(float) override {
    if (!shown()) return;
    const std::vector<ScreenButton> buttons = buttonsOf(scene());
    if (const ScreenButton* b = named(buttons, button_))
      place(b->area);
    else
      hide();
  }

  void dumpState(eng::JsonWriter& out) const override {
    if (shown()) out.field("focus", button_);
  }

 private:
  void place(const eng::Rect& area) {
    const int w = static_cast<int>(std::lround(area.width + 2 * kRingMargin));
    const int h = static_cast<int>(std::lround(area.height + 2 * kRingMargin));
    if (!picture_ || picture_->width() != w || picture_->height() != h) {
      picture_ = ringTexture(std::max(w, 1), std::max(h, 1));
      setTexture(picture_.get());
    }
    setPosition(middle(area));
    setVisible(true);
  }
  void hide() {
    button_.clear();
    setVisible(false);
  }

  std::string button_;
  eng::Ref<eng::Texture> picture_;  // drawn at the button's size and kept while it lasts
};

FocusRing* ringOf(eng::Scene* scene) {
  return scene ? scene->layer<FocusRing>() : nullptr;
}

FocusRing& ensureRing(eng::Scene& scene) {
  if (FocusRing* ring = ringOf(&scene)) return *ring;
  eng::Ref<FocusRing> ring = FocusRing::create();
  scene.addChild(ring, kRingOrder);
  ring->scheduleUpdate();
  return *ring;
}

// The nearest button from `from` in the arrow's direction: the distance along it, with the
// distance across it counting double, so that a button straight ahead wins over one at a slant.
const ScreenButton* nearestToward(const std::vector<ScreenButton>& buttons,
                                  const ScreenButton& from, eng::input::Key arrow) {
  using eng::input::Key;
  const eng::Vec2 c = middle(from.area);
  const ScreenButton* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (const ScreenButton& b : buttons) {
    if (b.name == from.name) continue;
    const eng::Vec2 d = middle(b.area);
    const float dx = d.x - c.x, dy = d.y - c.y;
    float along = 0, across = 0;
    switch (arrow) {
      case Key::Up:
        along = dy, across = dx;
        break;
      case Key::Down:
        along = -dy, across = dx;
        break;
      case Key::Right:
        along = dx, across = dy;
        break;
      case Key::Left:
        along = -dx, across = dy;
        break;
      default:
        return nullptr;
    }
    if (along < 1) continue;
    const float score = along + 2 * std::fabs(across);
    if (score < bestScore) {
      bestScore = score;
      best = &b;
    }
  }
  return best;
}

}  // namespace

bool onKey(eng::input::Key key) {
  using eng::input::Key;
  if (key != Key::Enter && key != Key::Up && key != Key::Down && key != Key::Left &&
      key != Key::Right)
    return false;
  eng::Scene* scene = eng::engine::activeScene();
  const std::vector<ScreenButton> buttons = buttonsOf(scene);
  if (!scene || buttons.empty()) return true;
  FocusRing& ring = ensureRing(*scene);
  const ScreenButton* at = ring.shown() ? named(buttons, ring.button()) : nullptr;
  if (!at) {
    ring.focus(buttons.front());  // the first key shows where the focus is
    return true;
  }
  if (key == Key::Enter) {
    eng::input::tapNow(middle(at->area));
    return true;
  }
  if (const ScreenButton* next = nearestToward(buttons, *at, key)) ring.focus(*next);
  return true;
}

std::string current() {
  FocusRing* ring = ringOf(eng::engine::activeScene());
  return ring ? ring->button() : "";
}

}  // namespace program::focus
