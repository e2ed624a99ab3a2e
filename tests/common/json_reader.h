// A small JSON reader for the tests that read the program's dumps and trace: objects keep their
// members in order, a missing member or item reads as null, numbers are doubles.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/common/run_program.h"

namespace testjson {

// Turns JSON text into a tree of values that tests can query without checking each step. parseJson
// puts a JsonReader over the text, which descends recursively and returns nested Json objects by
// value; jsonLines does the same for each line. Lookups return references into the tree, or to one
// shared null value, so they are valid only while the tree lives. Malformed text throws
// std::runtime_error with the offset, whereas a missing member does not.
struct Json {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;

  // A missing member or item reads as null, so a chain of lookups never throws.
  const Json& operator[](const std::string& key) const {
    // Members are searched in document order, so the first of two equal keys wins.
    for (const auto& [k, v] : members)
      if (k == key) return v;
    return none();
  }
  const Json& operator[](size_t i) const { return i < items.size() ? items[i] : none(); }
  // Compares addresses, not kinds: a member written as null is present, and only the shared null
  // object means absent.
  bool has(const std::string& key) const { return &(*this)[key] != &none(); }
  bool isNull() const { return kind == Kind::Null; }
  // Cuts toward zero, so 2.9 gives 2; a value that is not a number gives 0.
  int asInt() const { return static_cast<int>(number); }

 private:
  static const Json& none() {
    static const Json n;
    return n;
  }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& s) : s_(s) {}
  Json document() {
    Json v = value();
    space();
    // Only whitespace may follow the value: "1 2" fails at offset 2.
    if (i_ != s_.size()) fail("text after the value");
    return v;
  }

 private:
  [[noreturn]] void fail(const char* what) const {
    throw std::runtime_error(std::string("bad JSON at ") + std::to_string(i_) + ": " + what);
  }
  void space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
      ++i_;
  }
  // Skips whitespace before looking, and that whitespace stays consumed even when the character
  // doesn't match.
  bool eat(char c) {
    space();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!eat(c)) fail("unexpected character");
  }
  bool word(const char* w) {
    const std::string_view v(w);
    if (s_.compare(i_, v.size(), v) != 0) return false;
    i_ += v.size();
    return true;
  }
  std::string string() {
    expect('"');
    std::string out;
    while (i_ < s_.size() && s_[i_] != '"') {
      char c = s_[i_++];
      if (c == '\\') {
        if (i_ >= s_.size()) fail("cut escape");
        const char e = s_[i_++];
        if (e == 'u') {
          // The dumps escape only control characters; keep the code as text.
          out += "\\u" + s_.substr(i_, 4);
          i_ += 4;
          continue;
        }
        // An escape without a special meaning stands for itself, which covers the quote, the
        // backslash and the slash.
        c = e == 'n'   ? '\n'
            : e == 't' ? '\t'
            : e == 'r' ? '\r'
            : e == 'b' ? '\b'
            : e == 'f' ? '\f'
                       : e;
      }
      out += c;
    }
    // Also catches a string that the text ends inside of, as the loop above stops at the end too.
    expect('"');
    return out;
  }
  Json value() {
    space();
    Json v;
    if (i_ >= s_.size()) fail("no value");
    const char c = s_[i_];
    if (c == '{') {
      ++i_;
      v.kind = Json::Kind::Object;
      if (eat('}')) return v;
      // After a comma another member must follow, so a trailing comma is an error; the array
      // branch works the same way.
      do {
        space();
        // Read in its own statement because key and value advance the same cursor and must be
        // taken in order.
        std::string k = string();
        expect(':');
        v.members.emplace_back(std::move(k), value());
      } while (eat(','));
      expect('}');
    } else if (c == '[') {
      ++i_;
      v.kind = Json::Kind::Array;
      if (eat(']')) return v;
      do v.items.push_back(value());
      while (eat(','));
      expect(']');
    } else if (c == '"') {
      v.kind = Json::Kind::String;
      v.text = string();
    } else if (word("true")) {
      v.kind = Json::Kind::Bool;
      v.boolean = true;
    } else if (word("false")) {
      v.kind = Json::Kind::Bool;
    } else if (word("null")) {
    } else {
      size_t used = 0;
      try {
        // The slice keeps each number from copying the rest of the text; `used` then tells how far
        // to advance.
        v.number = std::stod(s_.substr(i_, 40), &used);
      } catch (const std::exception&) {
        fail("not a value");
      }
      v.kind = Json::Kind::Number;
      i_ += used;
    }
    return v;
  }

  // A reference, so the text must outlive the reader; parseJson uses the reader up within one
  // expression.
  const std::string& s_;
  size_t i_ = 0;
};

inline Json parseJson(const std::string& text) {
  return JsonReader(text).document();
}

// Blank lines are skipped, so indices count values, not lines; one bad line throws and no values
// are returned.
inline std::vector<Json> jsonLines(const std::string& text) {
  std::vector<Json> out;
  for (const std::string& line : program_run::linesOf(text))
    if (!line.empty()) out.push_back(parseJson(line));
  return out;
}

}  // namespace testjson
