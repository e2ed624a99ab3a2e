// The host bridge against a real Java VM: the process makes a VM with the compiled host class on
// its class path, the game calls the bridge, and the host class's own record of its calls is
// read back through JNI.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/AdViewManager.h"
#include "engine/jni.h"
#include "engine/log.h"

namespace {

// One VM per process: the first test that needs it makes it.
JNIEnv* createVm(const std::string& classPath) {
  // Both option strings live in locals because JavaVMOption takes a writable char pointer and does
  // not own it; they must stay alive until JNI_CreateJavaVM returns.
  std::string classPathOption = "-Djava.class.path=" + classPath;
  std::string checkOption = "-Xcheck:jni";
  JavaVMOption options[2];
  options[0].optionString = classPathOption.data();
  options[0].extraInfo = nullptr;
  options[1].optionString = checkOption.data();
  options[1].extraInfo = nullptr;
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_8;
  args.nOptions = 2;
  args.options = options;
  // With JNI_FALSE an option the VM does not know makes creation fail, so a run cannot go on
  // silently without the JNI checks that the fixture relies on.
  args.ignoreUnrecognized = JNI_FALSE;
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) return nullptr;
  return env;
}

JNIEnv* hostVm() {
  // The static initialiser runs once, so a failed creation is kept as null too and is not tried
  // again. The pointer belongs to the thread that made the first call and is valid only there.
  static JNIEnv* env = createVm(MIRAJION_HOST_CLASS_DIR);
  return env;
}

// Copies the UTF-16 units by length, since GetStringChars does not promise a terminating zero. The
// copy is taken before the release, after which the pointer is dead. The string must not be null.
std::u16string javaText(JNIEnv* env, jstring s) {
  const jsize length = env->GetStringLength(s);
  const jchar* chars = env->GetStringChars(s, nullptr);
  std::u16string text(chars, chars + length);
  env->ReleaseStringChars(s, chars);
  return text;
}

// Each byte becomes one UTF-16 unit, which is right for ASCII only: the two UTF-8 bytes of an é
// would come out as two letters.
std::u16string widen(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// An absent argument and an empty one are different values here: no argument or a Java null is
// nullopt, while a Java "" is an engaged empty string.
struct HostCall {
  std::u16string method;
  std::optional<std::u16string> arg;
  bool operator==(const HostCall&) const = default;
};

void PrintTo(const HostCall& call, std::ostream* os) {
  auto narrow = [](const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else {
        // A backslash, the u, four hex digits and the terminator take seven bytes, and a char16_t
        // never needs more than four digits.
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(c));
        out += hex;
      }
    }
    return out;
  };
  *os << narrow(call.method) << "("
      << (call.arg ? std::string(1, '"').append(narrow(*call.arg)).append(1, '"') : std::string())
      << ")";
}

// The calls the host class recorded since the last take.
std::vector<HostCall> takeCalls(JNIEnv* env) {
  std::vector<HostCall> calls;
  jclass host = env->FindClass(MIRAJION_HOST_CLASS);
  if (!host) {
    // A failed FindClass leaves a Java exception pending, and few JNI calls are allowed until it
    // is cleared.
    env->ExceptionClear();
    ADD_FAILURE() << "the host class is not on the class path";
    return calls;
  }
  jmethodID take = env->GetStaticMethodID(host, "takeCalls", "()[Ljava/lang/String;");
  auto taken = static_cast<jobjectArray>(env->CallStaticObjectMethod(host, take));
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    ADD_FAILURE() << "the host class could not hand over its calls";
    return calls;
  }
  const jsize n = env->GetArrayLength(taken);
  // The array is flat, with a method name at each even index and its argument, or null, right
  // after it. So {"review2", null, "tweet", "share"} gives two calls.
  for (jsize i = 0; i + 1 < n; i += 2) {
    auto method = static_cast<jstring>(env->GetObjectArrayElement(taken, i));
    auto arg = static_cast<jstring>(env->GetObjectArrayElement(taken, i + 1));
    calls.push_back({javaText(env, method),
                     arg ? std::optional<std::u16string>(javaText(env, arg)) : std::nullopt});
    // This native code does not return to Java between calls, so nothing frees local references
    // for it; without the deletes they would pile up with each recorded call.
    env->DeleteLocalRef(method);
    if (arg) env->DeleteLocalRef(arg);
  }
  env->DeleteLocalRef(taken);
  env->DeleteLocalRef(host);
  return calls;
}

// Sets the host class's static field, or clears it when `method` is null. The field lives as long
// as the VM that all the fixture's tests share, so a test that sets it must also clear it.
void setFailingMethod(JNIEnv* env, const char* method) {
  jclass host = env->FindClass(MIRAJION_HOST_CLASS);
  jfieldID failing = env->GetStaticFieldID(host, "failing", "Ljava/lang/String;");
  jstring name = method ? env->NewStringUTF(method) : nullptr;
  env->SetStaticObjectField(host, failing, name);
  EXPECT_FALSE(env->ExceptionCheck());
  if (name) env->DeleteLocalRef(name);
  env->DeleteLocalRef(host);
}

// The order and the arguments are matched one for one by the expected list in
// EveryBridgeMethodReachesItsHostMethodWithItsArgument; change both together.
void callEveryBridgeMethod() {
  AdViewManager::closeAdView();
  AdViewManager::closeAdView2();
  AdViewManager::showAdView2();
  AdViewManager::showAdView3();
  AdViewManager::showasta();
  AdViewManager::review2();
  AdViewManager::openTweetDialog("share");
  AdViewManager::openRanking();
  AdViewManager::postHighScore("6");
  AdViewManager::setGameFeat();
}

class HostBridge : public ::testing::Test {
 protected:
  // The VM runs with its JNI checks on; what they report goes to standard output.
  void SetUp() override {
    env = hostVm();
    ASSERT_NE(env, nullptr) << "no Java VM could be made";
    // Empties the record of whatever an earlier test left in the shared VM, so that each test
    // compares its own calls only.
    takeCalls(env);
    ::testing::internal::CaptureStdout();
  }
  void TearDown() override {
    const std::string vmOutput = ::testing::internal::GetCapturedStdout();
    // Capturing swallowed the output, so it is printed again to keep it in the test log.
    std::fputs(vmOutput.c_str(), stdout);
    EXPECT_THAT(vmOutput, ::testing::Not(::testing::HasSubstr("WARNING")))
        << "the VM's JNI checks found a misuse";
    if (env) {
      // Tests share one thread and one VM, so an exception left pending here would spoil the next
      // test's first JNI calls.
      EXPECT_FALSE(env->ExceptionCheck()) << "the bridge left a Java exception pending";
    }
  }
  JNIEnv* env = nullptr;
};

TEST_F(HostBridge, EveryBridgeMethodReachesItsHostMethodWithItsArgument) {
  ::testing::internal::CaptureStderr();
  callEveryBridgeMethod();
  const std::string log = ::testing::internal::GetCapturedStderr();

  // The record must match in order as well as in content. openTweetDialog is the one method whose
  // host name differs: it arrives as "tweet".
  const std::vector<HostCall> expected = {
      {u"closeAdView", {}},     {u"closeAdView2", {}}, {u"showAdView2", {}}, {u"showAdView3", {}},
      {u"showasta", {}},        {u"review2", {}},      {u"tweet", u"share"}, {u"openRanking", {}},
      {u"postHighScore", u"6"}, {u"setGameFeat", {}},
  };
  EXPECT_EQ(takeCalls(env), expected);
  EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("host:")))
      << "with a host there is no desktop log line";
}

TEST_F(HostBridge, TextsReachTheHostUnchanged) {
  struct Case {
    const char* what;
    std::string utf8;
    std::u16string utf16;
  };
  // NewStringUTF expects modified UTF-8, which has no four-byte sequences, so the cases beyond the
  // BMP would break if text were handed to it as it is. U+10FFFF must arrive as the surrogate pair
  // DBFF DFFF, and "" as an empty string, not as null.
  const Case cases[] = {
      {"share text", std::string("ミラジオン\n") + MIRAJION_STORE_LINK,
       u"ミラジオン\n" + widen(MIRAJION_STORE_LINK)},
      {"outside the BMP", "🎮 𠮷 ok", u"🎮 𠮷 ok"},
      {"last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"two-byte letters", "café", u"café"},
      {"empty", "", u""},
  };
  for (const Case& c : cases) {
    AdViewManager::openTweetDialog(c.utf8.c_str());
    AdViewManager::postHighScore(c.utf8.c_str());
    const std::vector<HostCall> expected = {{u"tweet", c.utf16}, {u"postHighScore", c.utf16}};
    EXPECT_EQ(takeCalls(env), expected) << c.what;
  }
}

TEST_F(HostBridge, ACallFromAnotherThreadAttachesThatThread) {
  // The lambda uses the bridge alone and not the fixture's `env`, because a JNIEnv may be used
  // only on its own thread.
  std::thread other([] {
    AdViewManager::review2();
    AdViewManager::postHighScore("12");
  });
  // The join makes sure both calls are finished before the main thread reads the record.
  other.join();
  const std::vector<HostCall> expected = {{u"review2", {}}, {u"postHighScore", u"12"}};
  EXPECT_EQ(takeCalls(env), expected);
}

TEST_F(HostBridge, AHostMethodThatThrowsLeavesTheGameGoingOn) {
  setFailingMethod(env, "showasta");
  AdViewManager::showasta();
  // Checked before the next bridge call, so that it is showasta itself that must have cleared the
  // exception.
  EXPECT_FALSE(env->ExceptionCheck());
  AdViewManager::showAdView3();
  setFailingMethod(env, nullptr);
  // The throwing call is expected in the record too, and showAdView3 after it shows that the
  // bridge still works.
  const std::vector<HostCall> expected = {{u"showasta", {}}, {u"showAdView3", {}}};
  EXPECT_EQ(takeCalls(env), expected);
}

TEST_F(HostBridge, LookupOfAMissingMethodOrSignatureFailsCleanly) {
  struct Case {
    const char* classPath;
    const char* name;
    const char* signature;
    bool found;
  };
  const Case cases[] = {
      {MIRAJION_HOST_CLASS, "tweet", "(Ljava/lang/String;)V", true},
      {MIRAJION_HOST_CLASS, "tweet", "()V", false},
      {MIRAJION_HOST_CLASS, "noSuchMethod", "()V", false},
      {"no/such/Host", "showasta", "()V", false},
  };
  for (const Case& c : cases) {
    // A fresh object for each case, so a class reference seen below can only come from this
    // lookup.
    eng::jni::StaticMethod method;
    EXPECT_EQ(eng::jni::findStaticMethod(method, c.classPath, c.name, c.signature), c.found)
        << c.classPath << "." << c.name << c.signature;
    EXPECT_FALSE(env->ExceptionCheck()) << c.name << c.signature;
    // In the second and third cases the class exists but the method does not. The reference must
    // still be null, because callHost returns on a failed lookup without deleting anything.
    EXPECT_EQ(method.classRef != nullptr, c.found);
    if (method.classRef) env->DeleteLocalRef(method.classRef);
  }
}

// Runs in a process of its own, since the VM it makes lacks the host class.
TEST(HostBridgeDeathTest, WithoutTheHostClassEveryCallReturnsAndDoesNothing) {
  // Exactly one line may appear, the one from review2 before the VM exists. Once there is a VM,
  // callHost's failed lookup returns without logging, even in verbose mode.
  auto oneDesktopLine = [](const std::string& log) {
    size_t lines = 0;
    for (size_t at = log.find("host: "); at != std::string::npos; at = log.find("host: ", at + 1))
      ++lines;
    return lines == 1 && log.find("host: review2\n") != std::string::npos;
  };
  // The child's exit code tells the outcomes apart: 0 for a clean run, 1 for a Java exception left
  // pending, 2 when no VM could be made. _Exit skips static destructors and exit handlers while
  // the VM is still up.
  EXPECT_EXIT(
      {
        eng::log::setVerbose(true);
        AdViewManager::review2();  // no VM yet: the desktop's log line
        JNIEnv* env = createVm(std::string(MIRAJION_HOST_CLASS_DIR) + "/no-host-class-here");
        if (!env) std::_Exit(2);
        callEveryBridgeMethod();
        const bool pending = env->ExceptionCheck();
        std::fflush(stderr);
        std::_Exit(pending ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), ::testing::Truly(oneDesktopLine));
}

}  // namespace

// The death test style is set after InitGoogleTest has read the command line, so it overrides a
// style given there.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The death test's child must start from a fresh process: this one may already hold a VM.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  return RUN_ALL_TESTS();
}
