// The host bridge. Each call is written to the trace, then goes to the host activity's static
// method through the engine's JNI utility. A missing host class or method makes the call a
// no-op. With no Java VM at all (the desktop) the call is one log line instead, and the share
// text also goes on the clipboard, the desktop's nearest thing to a share dialog.
#include "app/AdViewManager.h"

#include <cstdio>
#include <string>

#include "engine/clipboard.h"
#include "engine/jni.h"
#include "engine/log.h"
#include "engine/trace.h"

namespace {

enum class Argument { None, String };

void trace(const char* method, const char* arg) {
  eng::trace::event("bridge", [&](eng::JsonWriter& out) {
    out.field("method", method);
    if (arg) out.field("arg", std::string(arg));
  });
}

#if MIRAJION_HAS_JNI
// The host activity's class path, a build setting.
constexpr const char* kHostClass = MIRAJION_HOST_CLASS;

// Lookup, Java string, call, local references deleted: string first, then the class.
void callHost(const char* method, Argument kind, const char* arg) {
  const bool withString = kind == Argument::String;
  eng::jni::StaticMethod host;
  if (!eng::jni::findStaticMethod(host, kHostClass, method,
                                  withString ? "(Ljava/lang/String;)V" : "()V"))
    return;
  JNIEnv* env = host.env;
  jstring text = nullptr;
  if (withString) {
    text = eng::jni::newString(env, arg);
    if (arg && !text) {
      env->DeleteLocalRef(host.classRef);
      return;
    }
    env->CallStaticVoidMethod(host.classRef, host.method, text);
  } else {
    env->CallStaticVoidMethod(host.classRef, host.method);
  }
  // Whatever the host throws stays on the host's side: a pending exception would make the
  // game's next call into the VM undefined.
  eng::jni::clearException(env);
  if (text) env->DeleteLocalRef(text);
  env->DeleteLocalRef(host.classRef);
}

#endif

AdViewManager::DesktopPages& desktop() {
  static AdViewManager::DesktopPages pages;
  return pages;
}

// The desktop's stand-in for a host page, when there is no host.
void onDesktop(const std::function<void()> AdViewManager::DesktopPages::*page) {
  if (eng::jni::hasJavaVM()) return;
  std::function<void()> run = desktop().*page;  // a copy: the page may set new ones
  if (run) run();
}

void call(const char* method, Argument kind = Argument::None, const char* arg = nullptr) {
  trace(method, arg);
#if MIRAJION_HAS_JNI
  if (eng::jni::hasJavaVM()) {
    callHost(method, kind, arg);
    return;
  }
#else
  (void)kind;
#endif
  // The trace has every call; standard error only on request.
  if (eng::log::verbose()) std::fprintf(stderr, "host: %s\n", method);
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
  onDesktop(&DesktopPages::review);
}
void AdViewManager::openTweetDialog(const char* text) {
  call("tweet", Argument::String, text);
  if (!eng::jni::hasJavaVM() && text) eng::clipboard::setText(text);
  onDesktop(&DesktopPages::shared);
}
void AdViewManager::openRanking() {
  call("openRanking");
  onDesktop(&DesktopPages::ranking);
}
void AdViewManager::postHighScore(const char* score) {
  call("postHighScore", Argument::String, score);
  onDesktop(&DesktopPages::highScore);
}
void AdViewManager::setGameFeat() {
  call("setGameFeat");
  onDesktop(&DesktopPages::other);
}
bool AdViewManager::hasReviewPage() {
  return eng::jni::hasJavaVM() || desktop().reviewPage;
}

void AdViewManager::setDesktopPages(DesktopPages pages) {
  desktop() = std::move(pages);
}
