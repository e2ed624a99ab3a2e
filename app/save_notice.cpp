// The save notice: a node over every scene that asks the store each frame whether something
// went wrong since, and shows it.
#include "app/save_notice.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/texts.h"
#include "engine/engine.h"
#include "engine/json.h"
#include "engine/node.h"
#include "engine/store.h"
#include "engine/texture.h"
#include "engine/trace.h"

namespace savenotice {

namespace {

using eng::store::NotKept;
using texts::Text;

// Shown at full strength for four seconds, then faded out in half a second.
constexpr int kShownFrames = 240;
constexpr int kFadeFrames = 30;
// A plate at the top of the screen, two lines of text high, in the gap the battle's display leaves
// there: from beside its enemies count in the top left corner (as wide as the largest text size
// makes it) to just short of its pause button (72 points wide, centred at nine tenths of the
// screen's width). Text wider than the plate is drawn smaller to fit.
constexpr float kPlateLeft = 128, kPauseButtonLeft = 0.9f, kPauseButtonHalf = 36, kGap = 4;
constexpr float kPlateHeight = 62, kPlateTop = 8, kFontSize = 17, kTextMargin = 8;

std::string g_lastCause;

// What the notice names, in the language shown and in English (the trace's and the dump's).
struct Cause {
  std::string shown, english;
};

Cause cause(Text text) {
  return {texts::get(text), texts::get(text, texts::Language::English)};
}

Cause failureCause(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
#if defined(__EMSCRIPTEN__)
      return cause(Text::CauseStorageFull);
#else
      return cause(Text::CauseDiskFull);
#endif
    case EACCES:
    case EPERM:
      return cause(Text::CauseNoPermission);
    case EROFS:
      return cause(Text::CauseReadOnly);
    default: {
      const std::string said = std::strerror(err);
      return {said, said};
    }
  }
}

Cause reasonNotSaved(NotKept why) {
  switch (why) {
    case NotKept::kUnusable:
      return cause(Text::ReasonNotAFile);
    case NotKept::kUnreadable:
      return cause(Text::ReasonUnreadable);
    case NotKept::kInUse:
      return cause(Text::ReasonInUse);
    case NotKept::kUnlocked:
      return cause(Text::ReasonUnlocked);
    case NotKept::kDamagedInPlace:
      return cause(Text::ReasonDamaged);
    case NotKept::kNone:
      break;
  }
  return {};
}

class Notice : public eng::Node {
 public:
  Notice() {
    const eng::Size screen = eng::engine::visibleSize();
    const float plateWidth = kPauseButtonLeft * screen.width - kPauseButtonHalf - kGap - kPlateLeft;
    textWidth_ = plateWidth - 2 * kTextMargin;
    setPosition(kPlateLeft + plateWidth / 2, screen.height - kPlateTop - kPlateHeight / 2);
    // A dark, see-through plate under the text.
    std::vector<uint8_t> dark;
    for (int i = 0; i < 16; ++i) dark.insert(dark.end(), {12, 12, 20, 200});
    plateTexture_ = eng::make<eng::Texture>("save notice plate", 4, 4, std::move(dark), false);
    eng::Ref<eng::Sprite> plate = eng::Sprite::createWithTexture(plateTexture_.get());
    plate->setScale(plateWidth / 4, kPlateHeight / 4);
    addChild(plate);
    label_ = eng::Label::create("", texts::kLabelFont, kFontSize);
    addChild(label_);
    setOpacity(0);
  }

  void update(float) override {
    // Why this run saves nothing is said once for each time the profile is opened.
    const NotKept why = eng::store::notKept();
    if (why != NotKept::kNone && why != saidNotKept_) show(Text::NotSaved, reasonNotSaved(why));
    saidNotKept_ = why;
    if (const int err = eng::store::takeSaveFailure()) show(Text::SaveFailed, failureCause(err));
    if (frames_ < kShownFrames + kFadeFrames) ++frames_;
    const int fading = std::max(0, frames_ - kShownFrames);
    setOpacity(255 - 255 * fading / kFadeFrames);
  }

 private:
  void show(Text format, const Cause& c) {
    char text[512];
    std::snprintf(text, sizeof text, texts::get(format), c.shown.c_str());
    label_->setText(text);
    const float wide = label_->textSize().width;
    label_->setScale(wide > textWidth_ ? textWidth_ / wide : 1);
    g_lastCause = c.english;
    eng::trace::event("saveFailure", [&](eng::JsonWriter& w) { w.field("cause", c.english); });
    frames_ = 0;
  }

  eng::Ref<eng::Texture> plateTexture_;
  eng::Ref<eng::Label> label_;
  float textWidth_ = 0;
  NotKept saidNotKept_ = NotKept::kNone;
  int frames_ = kShownFrames + kFadeFrames;  // nothing shown yet
};

}  // namespace

void install() {
  g_lastCause.clear();
  eng::engine::setOverlay(eng::make<Notice>());
}

std::string lastCause() {
  return g_lastCause;
}

}  // namespace savenotice
