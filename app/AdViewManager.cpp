// The host bridge. With no host activity to call (the desktop has no Java VM), each call is one
// log line and a trace event, and the game carries on as it would with a host.
#include "app/AdViewManager.h"

#include <cstdio>
#include <string>

#include "engine/trace.h"

namespace {

void call(const char* method, const char* arg = nullptr) {
  std::fprintf(stderr, "host: %s\n", method);
  eng::trace::event("bridge", [&](eng::JsonWriter& out) {
    out.field("method", method);
    if (arg) out.field("arg", std::string(arg));
  });
}

}  // namespace

void AdViewManager::closeAdView() {
  call("closeAdView");
}
void AdViewManager::closeAdView2() {
  call("closeAdView2");
}
void AdViewManager::showAdView2() {
  call("showAdView2");
}
void AdViewManager::showAdView3() {
  call("showAdView3");
}
void AdViewManager::showasta() {
  call("showasta");
}
void AdViewManager::review2() {
  call("review2");
}
void AdViewManager::openTweetDialog(const char* text) {
  call("tweet", text);
}
void AdViewManager::openRanking() {
  call("openRanking");
}
void AdViewManager::postHighScore(const char* score) {
  call("postHighScore", score);
}
void AdViewManager::setGameFeat() {
  call("setGameFeat");
}
