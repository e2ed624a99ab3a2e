// The engine's door to a Java VM: finds a static method of a Java class, attaching the calling
// thread to the VM when it is not attached yet. With no Java VM in the process every lookup fails.
// Built without the JNI headers (a machine with no Java development kit), the utility has only
// that form: there is never a VM, and the JNI types and calls are not there to use
// (MIRAJION_HAS_JNI is 0).
#pragma once

#if __has_include(<jni.h>)
#include <jni.h>
#define MIRAJION_HAS_JNI 1
#else
#define MIRAJION_HAS_JNI 0
#endif

#include <string>
#include <string_view>

namespace eng::jni {

// UTF-8 text in the modified UTF-8 that the JNI string constructor takes: a character outside
// the Basic Multilingual Plane becomes its two UTF-16 surrogates, three bytes each, and NUL
// becomes the two bytes C0 80. A byte sequence that is not UTF-8 becomes U+FFFD.
std::string toModifiedUtf8(std::string_view utf8);

#if !MIRAJION_HAS_JNI
inline bool hasJavaVM() {
  return false;
}
#else
// True when the process runs in a Java VM (javaVM() is not null).
bool hasJavaVM();

// What a successful lookup yields. `classRef` is a local reference that the caller deletes
// once the call is made.
struct StaticMethod {
  JNIEnv* env = nullptr;
  jclass classRef = nullptr;
  jmethodID method = nullptr;
};

// The Java VM this process runs in, or null when there is none. The VM is found by asking the
// loaded Java runtime for the VMs it has made; a program that does not carry the runtime
// (the desktop game) has none.
JavaVM* javaVM();

// Looks up the static method `name` with the JNI signature `signature` in the class with the
// class path `classPath` ("org/example/Host"). False when there is no VM, the thread cannot be
// attached, or the class or the method is missing; the Java exception of a failed lookup is
// cleared, so the caller can go on using the VM.
bool findStaticMethod(StaticMethod& out, const char* classPath, const char* name,
                      const char* signature);

// A new Java string (a local reference) holding the UTF-8 text, or null when it could not be
// made (its exception cleared). A null text gives a null string.
jstring newString(JNIEnv* env, const char* utf8);

// Clears a pending Java exception; true when there was one.
bool clearException(JNIEnv* env);
#endif

}  // namespace eng::jni
