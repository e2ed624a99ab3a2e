// Reading JSON from outside (the online board's replies; the entries its server is sent): strict
// (RFC 8259, UTF-8 checked), bounded in depth, and never throwing; a document that cannot be read
// gives the reason instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::json {

struct Member;

struct Value {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;  // a string's value, UTF-8
  std::vector<Value> items;
  std::vector<Member> members;  // in document order, keys unique

  // The member named `key`, or null when there is none (or this is not an object).
  const Value* find(std::string_view key) const;
  bool isString() const { return kind == Kind::String; }
  bool isObject() const { return kind == Kind::Object; }
  // A number that is a whole number within [min, max].
  std::optional<int64_t> wholeNumber(int64_t min, int64_t max) const;
};

struct Member {
  std::string key;
  Value value;
};

// Objects and arrays nest at most this deep.
inline constexpr int kMaxDepth = 16;

// Parses the whole of `text` as one document. On failure returns nothing and sets `*error` to
// one line saying what is wrong and where (a byte offset).
std::optional<Value> parse(std::string_view text, std::string* error);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool validUtf8(std::string_view text);

}  // namespace eng::json
