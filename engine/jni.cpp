// The Java VM lookup, thread attachment, static-method lookup and Java strings from UTF-8 text.
// The game does not link the Java runtime: the VM is found through the runtime's own entry
// point when the process has loaded it (a host that embeds the game, or the bridge's test).
#include "engine/jni.h"

#if MIRAJION_HAS_JNI
#include <dlfcn.h>
#endif

#include <cstdint>

namespace eng::jni {

namespace {

#if MIRAJION_HAS_JNI
using GetCreatedJavaVMs = jint (*)(JavaVM**, jsize, jsize*);

// A thread that the lookup attached leaves the VM when it ends, so that the VM does not keep a
// Java thread for a native thread that is gone.
struct ThreadAttachment {
  JavaVM* vm = nullptr;
  ~ThreadAttachment() {
    if (vm) vm->DetachCurrentThread();
  }
};
thread_local ThreadAttachment t_attachment;
#endif

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character from the front of `in` and drops its bytes; a byte sequence that is
// not UTF-8 (a stray or missing continuation byte, an overlong form, a surrogate, a value past
// U+10FFFF) yields U+FFFD and drops its longest valid-looking prefix, at least one byte.
char32_t takeCharacter(std::string_view& in) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(in[i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) {
    in.remove_prefix(1);
    return lead;
  }
  size_t length = 0;
  char32_t value = 0;
  uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    in.remove_prefix(1);
    return kReplacement;
  }
  for (size_t i = 1; i < length; ++i) {
    const uint8_t lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
    if (i >= in.size() || byte(i) < lo || byte(i) > hi) {
      in.remove_prefix(i);
      return kReplacement;
    }
    value = (value << 6) | (byte(i) & 0x3F);
  }
  in.remove_prefix(length);
  return value;
}

// One UTF-16 unit (or a character below U+0800) in modified UTF-8.
void appendUnit(std::string& out, char32_t unit) {
  if (unit != 0 && unit < 0x80) {
    out += static_cast<char>(unit);
  } else if (unit < 0x800) {
    out += static_cast<char>(0xC0 | (unit >> 6));
    out += static_cast<char>(0x80 | (unit & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (unit >> 12));
    out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (unit & 0x3F));
  }
}

}  // namespace

std::string toModifiedUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + utf8.size() / 2);
  while (!utf8.empty()) {
    const char32_t c = takeCharacter(utf8);
    if (c < 0x10000) {
      appendUnit(out, c);
    } else {
      const char32_t offset = c - 0x10000;
      appendUnit(out, 0xD800 + (offset >> 10));
      appendUnit(out, 0xDC00 + (offset & 0x3FF));
    }
  }
  return out;
}

#if MIRAJION_HAS_JNI
JavaVM* javaVM() {
  void* entry = dlsym(RTLD_DEFAULT, "JNI_GetCreatedJavaVMs");
  if (!entry) return nullptr;
  const auto getCreated = reinterpret_cast<GetCreatedJavaVMs>(entry);
  JavaVM* vm = nullptr;
  jsize count = 0;
  if (getCreated(&vm, 1, &count) != JNI_OK || count < 1) return nullptr;
  return vm;
}

bool findStaticMethod(StaticMethod& out, const char* classPath, const char* name,
                      const char* signature) {
  out = {};
  JavaVM* vm = javaVM();
  if (!vm) return false;
  JNIEnv* env = nullptr;
  const jint state = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
  if (state == JNI_EDETACHED) {
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) return false;
    t_attachment.vm = vm;
  } else if (state != JNI_OK) {
    return false;
  }
  jclass classRef = env->FindClass(classPath);
  if (!classRef) {
    clearException(env);
    return false;
  }
  jmethodID method = env->GetStaticMethodID(classRef, name, signature);
  if (!method) {
    clearException(env);
    env->DeleteLocalRef(classRef);
    return false;
  }
  out = {env, classRef, method};
  return true;
}

bool hasJavaVM() {
  return javaVM() != nullptr;
}

jstring newString(JNIEnv* env, const char* utf8) {
  if (!utf8) return nullptr;
  const std::string text = toModifiedUtf8(utf8);
  jstring string = env->NewStringUTF(text.c_str());
  if (!string) clearException(env);
  return string;
}

bool clearException(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

#endif

}  // namespace eng::jni
