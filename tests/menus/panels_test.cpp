// The panels over the screens: every button big enough for a finger on a phone and clear of its
// neighbours on every panel and page, with the most rows a device can give them (a window that
// goes full screen, a phone that vibrates, an online board to be named on); and Back retracing
// the way a panel was reached.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/stagelv.h"
#include "battle/HelloWorld.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/null/null_backend.h"
#include "menus/screens.h"
#include "menus/titlescene.h"
#include "tests/common/session.h"

namespace {

using screens::Kind;
using screens::Panel;

// A device with every switch the options can offer.
class EverySwitchBackend final : public eng::NullBackend {
 public:
  bool canVibrate() const override { return true; }
  bool canFullscreen() const override { return true; }
};

class PanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = std::make_unique<test_support::TestSession>(std::make_unique<EverySwitchBackend>());
    ASSERT_TRUE(session_->ready()) << session_->why();
    settings::setPath((session_->folder() / "settings").string());
    settings::Values v;
    v.boardUrl = "http://127.0.0.1:9";  // named only: nothing here reaches it
    ASSERT_TRUE(settings::change(v));
  }
  void TearDown() override {
    session_.reset();
    settings::setPath("");
  }
  static void runFrames(int n) {
    for (int i = 0; i < n; ++i) eng::engine::stepFrame();
  }
  static void showTitle() {
    eng::engine::runScene(titlescene::createScene());
    runFrames(2);
  }
  // A tap on the open panel's button of that name.
  static void press(const std::string& name) {
    Panel* panel = Panel::current();
    ASSERT_NE(panel, nullptr);
    for (const ScreenButton& b : panel->screenButtons()) {
      if (b.name != name) continue;
      const eng::Vec2 at{b.area.x + b.area.width / 2, b.area.y + b.area.height / 2};
      eng::input::queue(eng::input::Phase::Began, at);
      runFrames(1);
      eng::input::queue(eng::input::Phase::Ended, at);
      runFrames(1);
      return;
    }
    FAIL() << "no button " << name << " on " << screens::kindName(panel->kind());
  }
  static std::string showing() {
    Panel* panel = Panel::current();
    return panel ? screens::kindName(panel->kind()) : "";
  }

 private:
  std::unique_ptr<test_support::TestSession> session_;
};

// 44 CSS pixels where a phone 390 wide shows the 480-point screen.
constexpr float kFingerPoints = 44.0f * 480 / 390;

void expectFingerSized(const std::string& where) {
  SCOPED_TRACE(where);
  Panel* panel = Panel::current();
  ASSERT_NE(panel, nullptr);
  const std::vector<ScreenButton> buttons = panel->screenButtons();
  ASSERT_FALSE(buttons.empty());
  const eng::Size screen = eng::engine::visibleSize();
  for (size_t i = 0; i < buttons.size(); ++i) {
    const eng::Rect& a = buttons[i].area;
    EXPECT_GE(a.height, kFingerPoints) << buttons[i].name;
    EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= screen.width &&
                a.y + a.height <= screen.height)
        << buttons[i].name << " runs off the screen";
    for (size_t j = i + 1; j < buttons.size(); ++j) {
      const eng::Rect& b = buttons[j].area;
      const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                         b.y + b.height <= a.y;
      EXPECT_TRUE(apart) << buttons[i].name << " and " << buttons[j].name << " overlap";
    }
  }
}

TEST_F(PanelsTest, EveryButtonIsFingerSizedAndClearOfItsNeighbours) {
  showTitle();
  // Each panel as the screens open it, then the pages reached from it.
  const struct Step {
    const char* where;
    Kind open;          // opened on the screen, or
    const char* press;  // pressed on the panel showing
  } steps[] = {
      {"records", Kind::Records, nullptr},
      {"the online board", Kind::Board, nullptr},
      {"the name's capitals", Kind::Name, nullptr},
      {"small letters", Kind::Name, "page abc"},
      {"kana", Kind::Name, "page かな"},
      {"about", Kind::About, nullptr},
      {"options", Kind::Options, nullptr},
      {"comfort", Kind::Comfort, nullptr},
      {"reset", Kind::Reset, nullptr},
  };
  for (const Step& s : steps) {
    if (s.press)
      press(s.press);
    else
      Panel::open(s.open);
    runFrames(1);
    expectFingerSized(s.where);
  }

  // Over a paused battle: the pause panel, and the options there (without Reset).
  stagelv = 1;
  eng::engine::runScene(HelloWorld::createScene());
  runFrames(7 * 60);
  Panel::open(Kind::Pause);
  expectFingerSized("pause");
  press("options");
  ASSERT_EQ(showing(), "options");
  expectFingerSized("options over a battle");
}

TEST_F(PanelsTest, BackRetracesTheWayThePanelWasReached) {
  showTitle();
  Panel::open(Kind::About);
  press("options");
  press("name");
  ASSERT_EQ(showing(), "name");
  press("back");
  EXPECT_EQ(showing(), "options");
  press("comfort");
  press("shake");  // a change shows the page again, which keeps its way back
  ASSERT_EQ(showing(), "comfort");
  EXPECT_FALSE(settings::current().screenShake);
  press("back");
  EXPECT_EQ(showing(), "options");
  press("reset");
  press("cancel");
  EXPECT_EQ(showing(), "options");
  press("back");
  EXPECT_EQ(showing(), "about") << "the options go back where they were opened";
  press("back");
  EXPECT_EQ(showing(), "");

  Panel::open(Kind::Records);
  press("board");
  press("name");
  press("key A");
  press("ok");
  EXPECT_EQ(showing(), "board") << "the name goes back to the board it was opened from";
  EXPECT_EQ(settings::current().boardName, "A");
  press("back");
  EXPECT_EQ(showing(), "records");
  // The host's pages open on the screen: Back from them closes them.
  Panel::open(Kind::About);
  press("back");
  EXPECT_EQ(showing(), "");
}

}  // namespace
