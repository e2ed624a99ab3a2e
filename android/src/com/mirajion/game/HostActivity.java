// The host activity's bridge: the ten static methods the game calls through JNI. On a phone they
// show and hide the advertising views, open the store's review page, the share dialog and the
// ranking, and post scores; this build records every call, in order, with its argument, so that
// the bridge can be checked against a real Java VM.
package com.mirajion.game;

import java.util.ArrayList;
import java.util.List;

public final class HostActivity {
  private static final List<String> calls = new ArrayList<>();

  // A method of this name throws once it has recorded its call, as a failing host service would.
  public static String failing = null;

  private HostActivity() {}

  public static void closeAdView() {
    record("closeAdView", null);
  }

  public static void closeAdView2() {
    record("closeAdView2", null);
  }

  public static void showAdView2() {
    record("showAdView2", null);
  }

  public static void showAdView3() {
    record("showAdView3", null);
  }

  public static void showasta() {
    record("showasta", null);
  }

  public static void review2() {
    record("review2", null);
  }

  public static void tweet(String text) {
    record("tweet", text);
  }

  public static void openRanking() {
    record("openRanking", null);
  }

  public static void postHighScore(String score) {
    record("postHighScore", score);
  }

  public static void setGameFeat() {
    record("setGameFeat", null);
  }

  // The calls since the last take, two entries each: the method's name and its argument (null
  // for the methods without one).
  public static synchronized String[] takeCalls() {
    String[] taken = calls.toArray(new String[0]);
    calls.clear();
    return taken;
  }

  private static synchronized void record(String method, String argument) {
    calls.add(method);
    calls.add(argument);
    if (method.equals(failing)) {
      throw new IllegalStateException(method + " failed");
    }
  }
}
