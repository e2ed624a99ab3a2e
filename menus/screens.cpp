// The desktop screens: their texts, their plates and buttons, and what each button does.
#include "menus/screens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "app/board_client.h"
#include "app/navigation.h"
#include "app/plate.h"
#include "app/profile.h"
#include "app/records.h"
#include "app/settings.h"
#include "app/texts.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/haptics.h"
#include "engine/store.h"

namespace screens {

namespace {

namespace act = eng::act;

constexpr int kPanelOrder = 1000;          // above every screen's own nodes
constexpr int kNoticeOrder = 1001;         // above the panels
constexpr int kListenerPriority = -1000;   // asked before every screen's listener
constexpr float kResetFadeSeconds = 1.5f;  // to the title made again after a reset
// 56 points are 45 CSS pixels where a phone of 390 x 844 shows the 480 x 720 screen.
constexpr eng::Size kButton{260, 56};
constexpr eng::Color3 kGold{255, 224, 128};
constexpr eng::Color3 kWhite{255, 255, 255};
constexpr eng::Color3 kDim{200, 208, 232};

struct Entry {
  const char* id;
  const char* english;
  const char* japanese;
};

// The screens' texts, in English and in Japanese.
constexpr Entry kTexts[] = {
    {"resume", "Resume", "再開"},
    {"options", "Options", "オプション"},
    {"title", "Title", "タイトル"},
    {"back", "Back", "もどる"},
    {"options.heading", "OPTIONS", "オプション"},
    {"music", "Music", "音楽"},
    {"effects", "Effects", "効果音"},
    {"mute", "Mute", "ミュート"},
    {"fullscreen", "Fullscreen", "フルスクリーン"},
    {"language", "Language", "言語"},
    {"on", "On", "オン"},
    {"off", "Off", "オフ"},
    {"language.auto", "Auto", "自動"},
    {"language.ja", "日本語", "日本語"},
    {"language.en", "English", "English"},
    {"flashing", "Reduce flashing", "点滅をおさえる"},
    {"flashing.auto", "Auto", "自動"},
    {"text-size", "Text size", "文字の大きさ"},
    {"colours", "Colour-blind colours", "色覚に配慮した色"},
    {"shake", "Screen shake", "画面のゆれ"},
    {"comfort", "Comfort and access", "見やすさ・遊びやすさ"},
    {"comfort.heading", "COMFORT", "見やすさ"},
    {"records.heading", "RECORDS", "記録"},
    {"records.best", "Best stage", "最高ステージ"},
    {"records.level", "Level", "レベル"},
    {"records.skills", "Skills", "スキル"},
    {"records.won", "Battles won", "勝利"},
    {"records.lost", "Battles lost", "敗北"},
    {"records.times", "Best clear times", "ベストクリアタイム"},
    {"records.stage", "Stage", "ステージ"},
    {"records.extra", "Extra", "エクストラ"},
    {"records.none", "-", "-"},
    {"about.heading", "ABOUT", "このゲームについて"},
    {"about.version", "Version", "バージョン"},
    {"about.licence", "Licence: MIT", "ライセンス: MIT"},
    {"about.controls",
     "Drag and release: launch the hero\n"
     "Touch an enemy: lock it as the bolts' target\n"
     "Tap the hero: fire bolts\n"
     "Tap the ground: boost marker\n"
     "Esc / P: pause   M: mute   Arrows, Enter: menus\n"
     "F11: fullscreen   F3: frame times",
     "ドラッグ＆リリース：発進\n"
     "敵にタッチ：ボルトの標的にロック\n"
     "自分をタップ：ボルト発射\n"
     "地面をタップ：ブースト\n"
     "Esc/P：一時停止  M：ミュート  矢印/Enter：メニュー\n"
     "F11：フルスクリーン　F3：フレーム時間"},
    // On a device played by touch alone: no keys.
    {"about.controls.touch",
     "Drag and release: launch the hero\n"
     "Touch an enemy: lock it as the bolts' target\n"
     "Tap the hero: fire bolts\n"
     "Tap the ground: boost marker\n"
     "The pause button: pause\n"
     "Back: the screen before",
     "ドラッグ＆リリース：発進\n"
     "敵にタッチ：ボルトの標的にロック\n"
     "自分をタップ：ボルト発射\n"
     "地面をタップ：ブースト\n"
     "一時停止ボタン：一時停止\n"
     "戻る：前の画面へ"},
    {"about.profile", "Profile", "プロフィール"},
    {"about.settings", "Settings", "設定"},
    {"about.browser",
     "Progress and settings are kept in this browser,\n"
     "for this site only: clearing the site's data\n"
     "in the browser clears them too.",
     "進行と設定はこのブラウザーに、このサイトの\n"
     "データとして保存されます。ブラウザーでサイトの\n"
     "データを消すと、それも消えます。"},
    {"vibration", "Vibration", "振動"},
    {"copied", "Copied", "コピーしました"},
    {"no-review", "Not available on this build", "このビルドでは使えません"},
    {"quit-hint", "Esc again to quit", "もう一度 Esc で終了"},
    {"reset", "Reset progress", "進行をリセット"},
    {"reset.heading", "RESET PROGRESS", "進行のリセット"},
    {"reset.explain",
     "Every stage cleared, the level, the skills\n"
     "and the records start over.\n"
     "The profile in use now is kept beside it\n"
     "under a new name (profile.reset-N).",
     "クリアしたステージ、レベル、スキル、\n"
     "記録がすべて最初にもどります。\n"
     "いまのプロフィールは別の名前\n"
     "（profile.reset-N）で残ります。"},
    {"reset.confirm", "Reset", "リセットする"},
    {"reset.cancel", "Cancel", "やめる"},
    {"reset.done", "Progress reset; the old profile is kept as",
     "リセットしました。元のプロフィール："},
    {"reset.fresh", "Progress reset", "リセットしました"},
    {"reset.failed", "Progress not reset:", "リセットできません："},
    // The online board (board_screens.cpp).
    {"records.board", "Online board", "オンラインランキング"},
    {"options.name", "Board name", "ランキングの名前"},
    {"board.heading", "ONLINE BOARD", "オンラインランキング"},
    {"board.none", "No online board here", "オンラインランキングはありません"},
    {"board.loading", "Reading the board...", "読み込み中..."},
    {"board.failed", "The board cannot be reached", "ランキングに接続できません"},
    {"board.you", "You", "あなた"},
    {"board.waiting", "waiting to be sent: ", "送信待ち: "},
    {"board.listed", "Board: stage %d, place %d", "ランキング: ステージ%d  %d位"},
    {"board.refused", "Not on the board: ", "ランキングに載りません: "},
    {"name.heading", "BOARD NAME", "ランキングの名前"},
    {"name.ok", "OK", "決定"},
    {"name.delete", "Del", "消す"},
    {"name.space", "Space", "空白"},
};

std::string percent(int v) {
  return std::to_string(v) + " %";
}

// A path broken after a '/' wherever a line would grow past what the panel holds at 15 points
// (about 48 characters), so that no part of it runs off the panel.
std::string inPanelWidth(const std::string& path) {
  constexpr size_t kLine = 48;
  std::string out, line;
  size_t from = 0;
  while (from < path.size()) {
    size_t cut = path.find('/', from + 1);
    if (cut == std::string::npos) cut = path.size();
    const std::string part = path.substr(from, cut - from);
    if (!line.empty() && line.size() + part.size() > kLine) {
      out += line + "\n";
      line.clear();
    }
    line += part;
    while (line.size() > kLine) {  // a single part too long for a line
      out += line.substr(0, kLine) + "\n";
      line.erase(0, kLine);
    }
    from = cut;
  }
  return out + line;
}

// An empty or unknown language code is shown as automatic.
std::string languageText(const std::string& language) {
  if (language == "ja") return text("language.ja");
  if (language == "en") return text("language.en");
  return text("language.auto");
}

Panel* panelOn(eng::Scene* scene) {
  return scene ? scene->layer<Panel>() : nullptr;
}

// A type of its own, so that dynamic_cast can pick the notice out of the scene's children. A label
// faded to opacity 0 counts as no notice, although the layer is still attached.
class Notice : public eng::Layer {
 public:
  static eng::Ref<Notice> create() { return eng::make<Notice>(); }
  // Borrowed: the label is held as a child of this layer.
  eng::Label* line = nullptr;
  void dumpState(eng::JsonWriter& out) const override {
    if (line && line->opacity() > 0) out.field("notice", line->text());
  }
};

// A notice on the scene given (one at a time), standing on the bottom edge so that a second
// line goes up, on a dark plate of its own so that it reads over whatever is under it (the
// title's buttons).
void noticeOn(eng::Scene* scene, const std::string& shown, float seconds) {
  if (!scene) return;
  if (Notice* before = scene->layer<Notice>()) before->removeFromParent();
  eng::Ref<Notice> layer = Notice::create();
  eng::Ref<eng::Label> line = eng::Label::create(shown, texts::kLabelFont, 24);
  line->setColor(kGold);
  line->setAnchor({0.5f, 0.0f});
  const float centre = eng::engine::visibleSize().width / 2, foot = 8;
  line->setPosition(centre, foot);
  constexpr float kPlateMargin = 8;
  const eng::Size text = line->textSize();
  if (text.width > 0) {
    eng::Ref<eng::Texture> texture =
        plate::make(static_cast<int>(text.width + 2 * kPlateMargin),
                    static_cast<int>(text.height + kPlateMargin), plate::Style::Panel);
    eng::Ref<eng::Sprite> back = eng::Sprite::createWithTexture(texture.get());
    back->setAnchor({0.5f, 0.0f});
    back->setPosition(centre, foot - kPlateMargin / 2);
    back->runAction(act::sequence({act::delay(seconds), act::fadeOut(0.25f)}));
    layer->addChild(back);
  }
  layer->addChild(line);
  layer->line = line.get();
  line->runAction(act::sequence({act::delay(seconds), act::fadeOut(0.25f)}));
  scene->addChild(layer, kNoticeOrder);
}

}  // namespace

const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::Pause:
      return "pause";
    case Kind::Options:
      return "options";
    case Kind::Comfort:
      return "comfort";
    case Kind::Records:
      return "records";
    case Kind::About:
      return "about";
    case Kind::Reset:
      return "reset";
    case Kind::Board:
      return "board";
    case Kind::Name:
      return "name";
  }
  return "";
}

// The ids are compared by content, through string_view, because two equal literals need not share
// an address. An id that is not in the table comes back unchanged, so a missing text shows up on
// screen as its id.
std::string text(const char* id) {
  const bool english = texts::language() == texts::Language::English;
  for (const Entry& e : kTexts)
    if (std::string_view(e.id) == id) return english ? e.english : e.japanese;
  return id;
}

// Mute sends 0 for both volumes but leaves the stored levels alone, so unmuting brings them back.
// The casts keep the division from being done in whole numbers.
void applyVolumes() {
  const settings::Values& v = settings::current();
  const float top = static_cast<float>(settings::kVolumeMax);
  eng::audio::setPlayerVolumes(v.mute ? 0.0f : static_cast<float>(v.musicVolume) / top,
                               v.mute ? 0.0f : static_cast<float>(v.effectsVolume) / top);
}

void applySettings() {
  applyVolumes();
  const settings::Values& v = settings::current();
  eng::haptics::setEnabled(v.vibration);
  if (eng::Backend* backend = eng::engine::backend())
    if (backend->fullscreen() != v.fullscreen) backend->setFullscreen(v.fullscreen);
}

// ---------------------------------------------------------------------------------------------

Panel* Panel::open(Kind kind) {
  eng::Scene* scene = eng::engine::runningScene();
  if (!scene) return nullptr;
  Panel* before = panelOn(scene);
  eng::Ref<Panel> panel(new Panel(kind));
  if (!panel->init()) return nullptr;
  if (kind == Kind::Name) panel->typed_ = settings::current().boardName;
  if (before) {
    // The same panel opened again (to show a change) keeps its way back; the panel it came from
    // opened again is a step back; a panel the screens open themselves (the pause, the records,
    // the about page) starts afresh; any other is a step further, which Back returns from.
    const bool ofTheScreen = kind == Kind::Pause || kind == Kind::Records || kind == Kind::About;
    panel->trail_ = before->trail_;
    if (before->kind_ == kind) {
    } else if (!panel->trail_.empty() && panel->trail_.back() == kind) {
      panel->trail_.pop_back();
    } else if (ofTheScreen) {
      panel->trail_.clear();
    } else {
      panel->trail_.push_back(before->kind_);
    }
    before->close();
  }
  panel->build();
  scene->addChild(panel, kPanelOrder);
  panel->scheduleUpdate();
  return panel.get();
}

Panel* Panel::current() {
  return panelOn(eng::engine::runningScene());
}

// Covers a panel that goes with its scene without close() being called: the listener's callback
// captures this and must not outlive the panel.
Panel::~Panel() {
  if (listener_) eng::input::removeListener(listener_);
}

// Can be called twice: the listener is cleared after removal and the parent is checked. Leaving
// the scene may destroy the panel, so that step comes last, and callers that go on using the panel
// hold a reference of their own.
void Panel::close() {
  if (listener_) eng::input::removeListener(listener_);
  listener_ = nullptr;
  if (parent()) removeFromParent();
}

void Panel::back() {
  eng::Ref<Panel> keep(this);
  if (kind_ == Kind::Pause) {
    navigation::resumeBattle();
    close();
    return;
  }
  if (!trail_.empty()) {
    open(trail_.back());
    return;
  }
  close();
}

// The pause panel lasts as long as the pause: resumed another way (the pause button under a
// finger that was down already), it goes.
void Panel::update(float) {
  // The online board's page shows each reply as it comes.
  if (kind_ == Kind::Board && boardChanges_ != board_client::changes()) rebuild();
  if (kind_ != Kind::Pause) return;
  if (!navigation::battlePaused()) close();
}

// Searches in the same order as the touch handler, so where areas overlap both settle on the
// button added first.
std::string Panel::buttonAt(eng::Vec2 at) const {
  for (const Button& b : buttons_)
    if (b.area.contains(at)) return b.name;
  return "";
}

std::vector<ScreenButton> Panel::screenButtons() const {
  std::vector<ScreenButton> out;
  for (const Button& b : buttons_) out.push_back({b.name, b.area});
  return out;
}

void Panel::build() {
  buttonPlate_ = plate::make(static_cast<int>(kButton.width), static_cast<int>(kButton.height),
                             plate::Style::Button);
  listener_ = eng::TouchListener::create();
  listener_->swallow = true;
  // Every touch is the panel's while it is open; a button acts when the touch goes down on it.
  listener_->began = [this](const eng::Touch& t) {
    eng::Ref<Panel> keep(this);
    for (const Button& b : buttons_)
      if (b.area.contains(t.location)) {
        eng::audio::playEffect("target.mp3");
        auto press = b.press;  // the press may rebuild the buttons
        press();
        break;
      }
    return true;
  };
  eng::input::addListener(listener_, kListenerPriority);
  rebuild();
}

void Panel::rebuild() {
  removeAllChildren();
  buttons_.clear();
  lines_.clear();
  switch (kind_) {
    case Kind::Pause:
      buildPause();
      break;
    case Kind::Options:
      buildOptions();
      break;
    case Kind::Comfort:
      buildComfort();
      break;
    case Kind::Records:
      buildRecords();
      break;
    case Kind::About:
      buildAbout();
      break;
    case Kind::Reset:
      buildReset();
      break;
    case Kind::Board:
      buildBoard();
      break;
    case Kind::Name:
      buildName();
      break;
  }
}

eng::Sprite* Panel::plate(eng::Vec2 centre, eng::Size size, bool isButton) {
  eng::Ref<eng::Texture>& texture = isButton ? buttonPlate_ : panelPlate_;
  if (!isButton)
    texture = plate::make(static_cast<int>(size.width), static_cast<int>(size.height),
                          plate::Style::Panel);
  eng::Ref<eng::Sprite> sprite = eng::Sprite::createWithTexture(texture.get());
  sprite->setScale(size.width / static_cast<float>(texture->width()),
                   size.height / static_cast<float>(texture->height()));
  sprite->setPosition(centre);
  addChild(sprite);
  return sprite.get();
}

eng::Label* Panel::label(const std::string& shown, eng::Vec2 at, float points, eng::Color3 color,
                         float anchorX) {
  eng::Ref<eng::Label> l = eng::Label::create(shown, texts::kLabelFont, points);
  l->setColor(color);
  l->setAnchor({anchorX, 0.5f});
  l->setPosition(at);
  addChild(l, 1);
  lines_.push_back(shown);
  return l.get();
}

void Panel::button(const std::string& name, const std::string& caption, eng::Vec2 centre,
                   eng::Size size, std::function<void()> press) {
  plate(centre, size, true);
  label(caption, centre, 22, kWhite);
  // The area runs from the lower left corner: a 260 x 50 button centred on y = 470 takes touches
  // from 445 to 495. It is worked out apart from the sprite, so moving the sprite later would not
  // move it.
  buttons_.push_back(
      {name,
       {centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height},
       std::move(press)});
}

void Panel::heading(const std::string& caption) {
  eng::Ref<eng::Sprite> dim = eng::Sprite::create("back2.png");
  const eng::Size screen = eng::engine::visibleSize();
  dim->setPosition(screen.width / 2, screen.height / 2);
  // The lower bound of 1 avoids a division by zero for an image with no size.
  dim->setScale(screen.width / std::max(1.0f, dim->contentSize().width),
                screen.height / std::max(1.0f, dim->contentSize().height));
  // Layers from the back: the dimming image at -2, the panel body at -1, button plates at 0,
  // labels at 1.
  addChild(dim, -2);
  eng::Sprite* body = plate({screen.width / 2, screen.height / 2}, {440, 660}, false);
  body->setLocalZOrder(-1);
  label(caption, {screen.width / 2, 640}, 40, kGold);
}

// Over the battle's own pause (its PAUSE sign and the fighters' hit points): the three buttons
// on a plate, under the sign and so off the hero.
void Panel::buildPause() {
  const float x = eng::engine::visibleSize().width / 2;
  const float top = navigation::battlePauseSignY() - 60;
  eng::Sprite* back = plate({x, top - 60}, {280, 196}, false);
  back->setLocalZOrder(-1);
  button("resume", text("resume"), {x, top}, kButton, [this] { this->back(); });
  button("options", text("options"), {x, top - 60}, kButton, [] { open(Kind::Options); });
  button("title", text("title"), {x, top - 120}, kButton, [this] {
    eng::Ref<Panel> keep(this);
    close();
    profile::flush();
    navigation::leaveBattleForTitle();
  });
}

void Panel::changeSettings(const std::function<void(settings::Values&)>& edit) {
  settings::Values next = settings::current();
  const std::string languageBefore = next.language;
  edit(next);
  settings::change(next);
  if (next.language != languageBefore)
    texts::setLanguage(texts::choose(std::nullopt, next.language, texts::fromEnvironment()));
  applySettings();
  rebuild();
}

namespace {

// The options' rows, 58 points apart from the top: the buttons 56 points tall (45 CSS pixels on a
// phone) with a gap between them.
constexpr float kRow = 58;
constexpr float kFirstRow = 590;
constexpr float kLastRow = 72;  // Back (and Reset), at the panel's foot
constexpr eng::Size kWide{340, kButton.height};

std::string onOff(bool on) {
  return text(on ? "on" : "off");
}

}  // namespace

// The sound, the window, the language and the online board's name; the comfort options on a page
// of their own. The fullscreen switch only where it works, the name where there is a board.
void Panel::buildOptions() {
  heading(text("options.heading"));
  const settings::Values v = settings::current();
  const float x = eng::engine::visibleSize().width / 2;
  eng::Backend* backend = eng::engine::backend();
  const bool fullscreen = !backend || backend->canFullscreen();
  const eng::Size small{56, kButton.height};
  float y = kFirstRow;
  auto volumeRow = [&](const char* name, int value, int settings::Values::*field) {
    label(text(name), {70, y}, 22, kDim, 0);
    label(percent(value), {x + 94, y}, 24, kWhite);
    button(std::string(name) + "-", "-", {x + 28, y}, small, [this, field] {
      changeSettings([field](settings::Values& s) { s.*field = std::max(0, s.*field - 10); });
    });
    button(std::string(name) + "+", "+", {x + 160, y}, small, [this, field] {
      changeSettings([field](settings::Values& s) {
        s.*field = std::min(settings::kVolumeMax, s.*field + 10);
      });
    });
    y -= kRow;
  };
  auto wideButton = [&](const char* name, const std::string& caption, std::function<void()> press) {
    button(name, caption, {x, y}, kWide, std::move(press));
    y -= kRow;
  };
  volumeRow("music", v.musicVolume, &settings::Values::musicVolume);
  volumeRow("effects", v.effectsVolume, &settings::Values::effectsVolume);
  wideButton("mute", text("mute") + ": " + onOff(v.mute),
             [this] { changeSettings([](settings::Values& s) { s.mute = !s.mute; }); });
  if (fullscreen)
    wideButton("fullscreen", text("fullscreen") + ": " + onOff(v.fullscreen), [this] {
      changeSettings([](settings::Values& s) { s.fullscreen = !s.fullscreen; });
    });
  // The language changes at once for these screens and for every screen made from now on; the
  // screen under the panel keeps the words it was made with.
  wideButton("language", text("language") + ": " + languageText(v.language), [this] {
    changeSettings([](settings::Values& s) {
      s.language = s.language.empty() ? "ja" : s.language == "ja" ? "en" : "";
    });
  });
  if (!board_client::address().empty())
    wideButton("name", text("options.name") + ": " + board_client::displayName(),
               [] { open(Kind::Name); });
  wideButton("comfort", text("comfort") + " >", [] { open(Kind::Comfort); });
  // Starting over is offered away from a battle, which would go on writing the old progress.
  if (eng::Scene* scene = eng::engine::runningScene();
      scene && std::string_view(scene->sceneName()) != "battle") {
    const eng::Size half{190, kButton.height};
    button("reset", text("reset"), {x - 100, kLastRow}, half, [] { open(Kind::Reset); });
    button("back", text("back"), {x + 100, kLastRow}, half, [this] { back(); });
  } else {
    button("back", text("back"), {x, kLastRow}, kButton, [this] { back(); });
  }
}

// The comfort options: flashing, text size, colours, shake, and the vibration where the device
// vibrates.
void Panel::buildComfort() {
  heading(text("comfort.heading"));
  const settings::Values v = settings::current();
  const float x = eng::engine::visibleSize().width / 2;
  float y = kFirstRow;
  auto wideButton = [&](const char* name, const std::string& caption,
                        std::function<void(settings::Values&)> edit) {
    button(name, caption, {x, y}, kWide, [this, edit] { changeSettings(edit); });
    y -= kRow;
  };
  // Auto (as the system asks), then on, then off.
  wideButton("flashing",
             text("flashing") + ": " +
                 (v.reduceFlashing ? onOff(*v.reduceFlashing) : text("flashing.auto")),
             [](settings::Values& s) {
               s.reduceFlashing = !s.reduceFlashing   ? std::optional<bool>(true)
                                  : *s.reduceFlashing ? std::optional<bool>(false)
                                                      : std::nullopt;
             });
  wideButton("text-size", text("text-size") + ": " + percent(v.textSize), [](settings::Values& s) {
    const auto& sizes = settings::kTextSizes;
    const auto at = std::find(sizes.begin(), sizes.end(), s.textSize);
    s.textSize = at == sizes.end() || at + 1 == sizes.end() ? sizes.front() : *(at + 1);
  });
  wideButton("colours", text("colours") + ": " + onOff(v.colourBlindColours),
             [](settings::Values& s) { s.colourBlindColours = !s.colourBlindColours; });
  wideButton("shake", text("shake") + ": " + onOff(v.screenShake),
             [](settings::Values& s) { s.screenShake = !s.screenShake; });
  if (eng::haptics::available())
    wideButton("vibration", text("vibration") + ": " + onOff(v.vibration),
               [](settings::Values& s) { s.vibration = !s.vibration; });
  button("back", text("back"), {x, kLastRow}, kButton, [this] { back(); });
}

// The question before the progress starts over: Cancel first, so that the focus's first press
// is not the one that resets.
void Panel::buildReset() {
  heading(text("reset.heading"));
  const float x = eng::engine::visibleSize().width / 2;
  label(text("reset.explain"), {x, 470}, 21, kWhite);
  button("cancel", text("reset.cancel"), {x, 300}, kButton, [this] { back(); });
  button("confirm", text("reset.confirm"), {x, 220}, kButton, [] {
    std::string aside, why;
    if (!eng::store::resetAside(aside, why)) {
      notice(text("reset.failed") + " " + why, 3.0f);
      open(Kind::Options);
      return;
    }
    // The title made again shows the fresh start (the old screen's copies of the profile go),
    // and says where the old profile is.
    if (Panel* panel = current()) panel->close();
    eng::Ref<eng::Scene> title = navigation::titleScene();
    noticeOn(title,
             aside.empty()
                 ? text("reset.fresh")
                 : text("reset.done") + "\n" + std::filesystem::path(aside).filename().string(),
             4.0f);
    eng::engine::replaceScene(title, kResetFadeSeconds);
  });
}

void Panel::buildRecords() {
  heading(text("records.heading"));
  const records::Values r = records::read();
  const int best = profile::read(profile::kBest);
  const float left = 60, right = 420, x = eng::engine::visibleSize().width / 2;
  float y = 580;
  auto row = [&](const std::string& name, const std::string& value, float points = 22) {
    label(name, {left, y}, points, kDim, 0);
    label(value, {right, y}, points, kWhite, 1);
    y -= 34;
  };
  row(text("records.best"), best > 0 ? std::to_string(best) : text("records.none"));
  row(text("records.level"), std::to_string(profile::read(profile::kLv)));
  // The four skills by their names in the language shown, on a line of their own under the
  // heading (the English names are long).
  label(text("records.skills"), {left, y}, 22, kDim, 0);
  y -= 30;
  const std::pair<texts::Text, profile::IntKey> skills[] = {{texts::Text::BoostName, profile::kRl},
                                                            {texts::Text::BoltName, profile::kBl},
                                                            {texts::Text::BoundName, profile::kYl},
                                                            {texts::Text::BodyName, profile::kPl}};
  std::string skillLine;
  for (const auto& [name, key] : skills)
    skillLine += (skillLine.empty() ? "" : "  ") + std::string(texts::get(name)) + " " +
                 std::to_string(profile::read(key));
  label(skillLine, {right, y}, 20, kWhite, 1);
  y -= 34;
  row(text("records.won"), std::to_string(r.won));
  row(text("records.lost"), std::to_string(r.lost));
  y -= 8;
  label(text("records.times"), {x, y}, 22, kGold);
  y -= 38;
  // Two columns: stages 1 to 5, then 6 to 10 and the extra stage.
  for (int i = 0; i <= records::kStages; ++i) {
    const bool second = i > 4;
    const float rowY = y - 30 * static_cast<float>(second ? i - 5 : i);
    const float from = second ? 256 : left, to = second ? right : 224;
    const std::string name = i < records::kStages
                                 ? text("records.stage") + " " + std::to_string(i + 1)
                                 : text("records.extra");
    label(name, {from, rowY}, 19, kDim, 0);
    label(records::clock(i < records::kStages ? r.stageFrames[static_cast<size_t>(i)]
                                              : r.extraFrames),
          {to, rowY}, 19, kWhite, 1);
  }
  // The online board beside Back, clear of the times above.
  const eng::Size half{200, kButton.height};
  button("back", text("back"), {x - 110, 90}, half, [this] { back(); });
  button("board", text("records.board"), {x + 110, 90}, half, [] { open(Kind::Board); });
}

void Panel::buildAbout() {
  heading(text("about.heading"));
  const float x = eng::engine::visibleSize().width / 2;
  label("ミラジオン  mirajion", {x, 585}, 26, kWhite);
  label(text("about.version") + " " + MIRAJION_VERSION, {x, 550}, 20, kDim);
  label(text("about.licence"), {x, 522}, 20, kDim);
  eng::Backend* backend = eng::engine::backend();
  label(text(backend && backend->touchOnly() ? "about.controls.touch" : "about.controls"), {x, 432},
        17, kWhite);
  if (backend && backend->keepsFilesInBrowser()) {
    label(text("about.browser"), {x, 290}, 15, kDim);
  } else {
    label(text("about.profile") + ":\n" + inPanelWidth(eng::store::path()), {x, 318}, 15, kDim);
    label(text("about.settings") + ":\n" + inPanelWidth(settings::path()), {x, 258}, 15, kDim);
  }
  button("options", text("options"), {x, 175}, kButton, [] { open(Kind::Options); });
  button("back", text("back"), {x, 110}, kButton, [this] { back(); });
}

void Panel::dumpState(eng::JsonWriter& out) const {
  out.key("screen");
  out.beginObject();
  out.field("name", kindName(kind_));
  out.key("buttons");
  out.beginArray();
  for (const Button& b : buttons_) out.value(b.name);
  out.endArray();
  // Each button's area in screen points: x, y of its lower-left corner, width, height.
  out.key("areas");
  out.beginArray();
  for (const Button& b : buttons_) {
    out.beginArray();
    for (float v : {b.area.x, b.area.y, b.area.width, b.area.height}) out.value(v);
    out.endArray();
  }
  out.endArray();
  out.key("lines");
  out.beginArray();
  for (const std::string& line : lines_) out.value(line);
  out.endArray();
  out.endObject();
}

// ---------------------------------------------------------------------------------------------

void notice(const std::string& shown, float seconds) {
  noticeOn(eng::engine::runningScene(), shown, seconds);
}

std::string currentNotice() {
  eng::Scene* scene = eng::engine::runningScene();
  if (!scene) return "";
  const Notice* n = scene->layer<Notice>();
  return n && n->line && n->line->opacity() > 0 ? n->line->text() : "";
}

}  // namespace screens
