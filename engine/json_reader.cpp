// A recursive-descent JSON reader over a string view, depth-limited so that hostile nesting
// cannot exhaust the stack.
#include "engine/json_reader.h"

#include <cmath>
#include <cstdlib>

#include "engine/decimal_text.h"
#include "engine/utf8.h"

namespace eng::json {

// Scans in document order. The pointer goes into this value's own members vector, so it lasts only
// while that vector is neither changed nor destroyed.
const Value* Value::find(std::string_view key) const {
  for (const Member& m : members)
    if (m.key == key) return &m.value;
  return nullptr;
}

std::optional<int64_t> Value::wholeNumber(int64_t min, int64_t max) const {
  // The spelling is gone once the number is a double, so 100, 100.0 and 1e2 all give 100, while
  // 2.5 fails because its floor is 2.
  if (kind != Kind::Number || !std::isfinite(number) || number != std::floor(number))
    return std::nullopt;
  if (number < static_cast<double>(min) || number > static_cast<double>(max)) return std::nullopt;
  return static_cast<int64_t>(number);
}

namespace {

// The length of the UTF-8 sequence at s[i], or 0 when it is not a well-formed one.
size_t sequenceLength(std::string_view s, size_t i) {
  size_t length = 0;
  utf8::decode(s, i, length);
  return length;
}

// One cursor, i_, moves forward through the text, and the methods call one another as the grammar
// nests. Each expects the cursor on its first character and leaves it just past what it read. A
// false return means failure and is passed straight up, so i_ still stands where reading stopped
// when document() builds the message. A Reader serves for one document.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  // `error` is written only on failure and must not be null then.
  std::optional<Value> document(std::string* error) {
    Value v;
    space();
    if (value(v, 0)) {
      space();
      if (i_ == s_.size()) return v;
      fail("text after the document");
    }
    *error = why_ + " at byte " + std::to_string(i_);
    return std::nullopt;
  }

 private:
  // Returns false so that callers can fail in one statement. The first reason is the one kept.
  bool fail(const char* what) {
    if (why_.empty()) why_ = what;
    return false;
  }
  // Only JSON's four whitespace characters count; isspace would also let vertical tab and form
  // feed through.
  void space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
      ++i_;
  }
  // Steps over the next character when it is c.
  bool take(char c) {
    if (i_ >= s_.size() || s_[i_] != c) return false;
    ++i_;
    return true;
  }
  // Near the end of the text substr gives a shorter piece, so a cut-off "tru" simply compares
  // unequal. Only the prefix is matched: in "truex" the x is left for the caller, which finds no
  // comma, bracket or end there.
  bool literal(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return fail("unknown word");
    i_ += word.size();
    return true;
  }

  // The first character decides the kind. `depth` counts the containers around this value, so the
  // outermost array or object gets 1, the sixteenth nested one is still read and the seventeenth
  // fails. `v` must be freshly made: the false and null cases rely on its defaults.
  bool value(Value& v, int depth) {
    if (i_ >= s_.size()) return fail("the document ends early");
    switch (s_[i_]) {
      case '{':
        return object(v, depth + 1);
      case '[':
        return array(v, depth + 1);
      case '"':
        v.kind = Value::Kind::String;
        return string(v.text);
      case 't':
        v.kind = Value::Kind::Bool;
        v.boolean = true;
        return literal("true");
      case 'f':
        v.kind = Value::Kind::Bool;
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number(v);
    }
  }

  bool object(Value& v, int depth) {
    if (depth > kMaxDepth) return fail("nested too deep");
    v.kind = Value::Kind::Object;
    ++i_;
    space();
    if (take('}')) return true;
    for (;;) {
      space();
      // string() steps over the opening quote without looking at it, so the quote has to be
      // checked here. This also refuses a trailing comma, as in {"a":1,}.
      if (i_ >= s_.size() || s_[i_] != '"') return fail("a key was expected");
      std::string key;
      if (!string(key)) return false;
      if (v.find(key)) return fail("a key given twice");
      space();
      if (i_ >= s_.size() || s_[i_] != ':') return fail("':' was expected");
      ++i_;
      space();
      Value member;
      if (!value(member, depth)) return false;
      v.members.push_back(Member{std::move(key), std::move(member)});
      space();
      if (take(',')) continue;
      if (take('}')) return true;
      return fail("',' or '}' was expected");
    }
  }

  bool array(Value& v, int depth) {
    if (depth > kMaxDepth) return fail("nested too deep");
    v.kind = Value::Kind::Array;
    ++i_;
    space();
    if (take(']')) return true;
    for (;;) {
      space();
      Value item;
      if (!value(item, depth)) return false;
      v.items.push_back(std::move(item));
      space();
      // After a comma a value must follow: in [1,] the next round hands ']' to number(), which
      // fails.
      if (take(',')) continue;
      if (take(']')) return true;
      return fail("',' or ']' was expected");
    }
  }

  // Reads exactly four digits in either case, the cursor being just past the 'u'; 00e9 gives 0xE9.
  // The length is checked first because the loop indexes without looking.
  bool hex4(uint32_t& out) {
    if (i_ + 4 > s_.size()) return fail("a short \\u escape");
    out = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_++];
      out <<= 4;
      if (c >= '0' && c <= '9')
        out |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        out |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        out |= static_cast<uint32_t>(c - 'A' + 10);
      else
        return fail("a bad \\u escape");
    }
    return true;
  }

  // Reads keys and text values alike, appending the decoded text to `out`.
  bool string(std::string& out) {
    ++i_;  // the opening quote
    for (;;) {
      if (i_ >= s_.size()) return fail("a string is not closed");
      const auto c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return fail("a control character in a string");
      if (c != '\\') {
        // The whole sequence is checked and copied at once, so the cursor never stops inside a
        // character.
        const size_t n = sequenceLength(s_, i_);
        if (n == 0) return fail("a string that is not UTF-8");
        out.append(s_.substr(i_, n));
        i_ += n;
        continue;
      }
      if (++i_ >= s_.size()) return fail("a string is not closed");
      const char e = s_[i_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          uint32_t cp;
          if (!hex4(cp)) return false;
          // Tested before the high half, so a pair can only begin with its high surrogate.
          if (cp >= 0xdc00 && cp <= 0xdfff) return fail("a lone low surrogate");
          if (cp >= 0xd800 && cp <= 0xdbff) {
            uint32_t low;
            if (s_.substr(i_, 2) != "\\u") return fail("a lone high surrogate");
            i_ += 2;
            if (!hex4(low)) return false;
            if (low < 0xdc00 || low > 0xdfff) return fail("a lone high surrogate");
            cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
          }
          utf8::append(out, cp);
          break;
        }
        default:
          return fail("an unknown escape");
      }
    }
  }

  // Also the fallback for a character that starts no other value, hence the wording of its first
  // error. The grammar is checked here before anything is converted.
  bool number(Value& v) {
    // JSON's grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    const size_t start = i_;
    auto digits = [&] {
      const size_t from = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      return i_ - from;
    };
    take('-');
    // A leading 0 ends the whole part, so in "01" the 1 is left over and the caller refuses it.
    if (!take('0') && digits() == 0) return fail("a value was expected");
    if (take('.') && digits() == 0) return fail("a bad number");
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (digits() == 0) return fail("a bad number");
    }
    std::string_view text = s_.substr(start, i_ - start);
    // The decimal reader takes no '+' in the exponent.
    std::string plain(text);
    // "1e+5" becomes "1e5". A number has one exponent at most, so no more than one of these two
    // lines changes anything.
    if (const size_t plus = plain.find("e+"); plus != std::string::npos) plain.erase(plus + 1, 1);
    if (const size_t plus = plain.find("E+"); plus != std::string::npos) plain.erase(plus + 1, 1);
    v.kind = Value::Kind::Number;
    if (!eng::readDecimal(plain, v.number) || !std::isfinite(v.number))
      return fail("a number out of range");
    return true;
  }

  std::string_view s_;
  size_t i_ = 0;
  std::string why_;
};

}  // namespace

// The result holds copies of its strings, so `text` need not outlive the call.
std::optional<Value> parse(std::string_view text, std::string* error) {
  return Reader(text).document(error);
}

// Empty text is valid. Each step moves at least one byte, so the loop ends.
bool validUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = sequenceLength(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace eng::json
