// The game's only door to the host activity: each static method calls one static method of the
// host's Java class and returns at once. With no host (no Java VM, class or method missing) a
// call does nothing on the phone; on the desktop it is one log line and a trace event.
#pragma once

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
};
