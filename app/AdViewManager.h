// The game's only door to the host activity: each static method calls one static method of the
// host's Java class (its class path is a build setting) and returns at once. A missing host
// class or method makes the call a no-op; on the desktop, with no Java VM, a call is one log
// line, and the share text also goes on the clipboard. Every call is written to the trace.
#pragma once

#include <functional>

class AdViewManager {
 public:
  AdViewManager() = delete;

  static void closeAdView();
  static void closeAdView2();
  static void showAdView2();
  static void showAdView3();
  static void showasta();
  static void review2();
  // Shares the text (the game title, a line break, the store link).
  static void openTweetDialog(const char* text);
  static void openRanking();
  // Reports a new best stage, as decimal text.
  static void postHighScore(const char* score);
  static void setGameFeat();

  // On the desktop (no Java VM), what the host's pages become: the ranking and the extra action
  // open the game's own screens (the ranking with the online board beside the records), the
  // share says it was copied, the review opens the project's page, a new best stage goes to the
  // online board with its battle. Each runs after the call is traced; unset ones do nothing.
  struct DesktopPages {
    std::function<void()> ranking, other, shared, review, highScore;
    bool reviewPage = false;  // the review has a page to open
  };
  static void setDesktopPages(DesktopPages pages);
  // The review button has somewhere to lead: the host's store page, or on the desktop a page of
  // the project's.
  static bool hasReviewPage();
};
