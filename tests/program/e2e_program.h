// What the end-to-end tests share: the built program run in a temporary folder (one at a time
// or several side by side), a small JSON reader for its dumps and trace, and the profile file
// as it lies on disk.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/common/run_program.h"

namespace e2e {

namespace fs = std::filesystem;
using program_run::linesOf;
using program_run::readFile;
using program_run::Result;

// --- JSON ------------------------------------------------------------------------------------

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
    for (const auto& [k, v] : members)
      if (k == key) return v;
    return none();
  }
  const Json& operator[](size_t i) const { return i < items.size() ? items[i] : none(); }
  bool has(const std::string& key) const { return &(*this)[key] != &none(); }
  bool isNull() const { return kind == Kind::Null; }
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
        c = e == 'n'   ? '\n'
            : e == 't' ? '\t'
            : e == 'r' ? '\r'
            : e == 'b' ? '\b'
            : e == 'f' ? '\f'
                       : e;
      }
      out += c;
    }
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
      do {
        space();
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
        v.number = std::stod(s_.substr(i_, 40), &used);
      } catch (const std::exception&) {
        fail("not a value");
      }
      v.kind = Json::Kind::Number;
      i_ += used;
    }
    return v;
  }

  const std::string& s_;
  size_t i_ = 0;
};

inline Json parseJson(const std::string& text) {
  return JsonReader(text).document();
}

inline std::vector<Json> jsonLines(const std::string& text) {
  std::vector<Json> out;
  for (const std::string& line : linesOf(text))
    if (!line.empty()) out.push_back(parseJson(line));
  return out;
}

// The profile file: "KEY int|float VALUE" lines, '#' lines are comments.
inline std::map<std::string, double> readProfile(const fs::path& p) {
  std::map<std::string, double> out;
  for (const std::string& line : linesOf(readFile(p))) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string key, kind;
    double value = 0;
    if (words >> key >> kind >> value) out[key] = value;
  }
  return out;
}

// --- running the program ---------------------------------------------------------------------

class ProgramRuns : public program_run::ProgramDir {
 protected:
  // The program headless on a script, with the profile `profile` in the test's folder.
  std::vector<std::string> headless(const std::string& script, const std::string& tag,
                                    const std::string& profile,
                                    const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv = {MIRAJION_BINARY, "--headless",
                                     "--script",      write(tag + ".script", script).string(),
                                     "--profile",     (dir / profile).string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
  }

  Result runHeadless(const std::string& script, const std::string& tag, const std::string& profile,
                     const std::vector<std::string>& extra = {}) {
    return finish(start(headless(script, tag, profile, extra), tag));
  }
};

// Script lines that dump every `step` frames for `frames` frames.
inline std::string dumpEvery(int step, int frames) {
  std::string out;
  for (int f = 0; f < frames; f += step) out += "frames " + std::to_string(step) + "\ndump\n";
  return out;
}

}  // namespace e2e
