// The JSON writer behind the state dump and the trace: compact, one line, strings escaped.
#include "engine/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/decimal_text.h"

namespace eng {

void JsonWriter::separate() {
  if (needComma_) out_ += ',';
}

void JsonWriter::beginObject() {
  separate();
  out_ += '{';
  needComma_ = false;
}

void JsonWriter::endObject() {
  out_ += '}';
  needComma_ = true;
}

void JsonWriter::beginArray() {
  separate();
  out_ += '[';
  needComma_ = false;
}

void JsonWriter::endArray() {
  out_ += ']';
  needComma_ = true;
}

JsonWriter& JsonWriter::key(const std::string& k) {
  value(k);
  out_ += ':';
  needComma_ = false;
  return *this;
}

void JsonWriter::value(int v) {
  value(static_cast<long long>(v));
}
void JsonWriter::value(unsigned v) {
  value(static_cast<long long>(v));
}

void JsonWriter::value(long long v) {
  separate();
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
  needComma_ = true;
}

// Shortest text that reads back as the same value of its own type (a float's shortest form is
// not its double's).
template <class Real>
void JsonWriter::floating(Real v) {
  if (!std::isfinite(v)) return null();
  separate();
  const size_t start = out_.size();
  appendShortest(out_, v);
  // Numbers keep a decimal point when they are floats, so 1.0 stays "1.0" and reads as a float.
  if (out_.find_first_of(".eE", start) == std::string::npos) out_ += ".0";
  needComma_ = true;
}

void JsonWriter::value(double v) {
  floating(v);
}

void JsonWriter::value(float v) {
  floating(v);
}

void JsonWriter::value(bool v) {
  separate();
  out_ += v ? "true" : "false";
  needComma_ = true;
}

void JsonWriter::value(const std::string& v) {
  separate();
  out_ += '"';
  for (unsigned char c : v) {
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      case '\b':
        out_ += "\\b";
        break;
      case '\f':
        out_ += "\\f";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out_ += buf;
        } else {
          out_ += static_cast<char>(c);
        }
    }
  }
  out_ += '"';
  needComma_ = true;
}

void JsonWriter::null() {
  separate();
  out_ += "null";
  needComma_ = true;
}

}  // namespace eng
