// A small streaming JSON writer for the state dump and the trace.
#pragma once

#include <functional>
#include <string>

namespace eng {

class JsonWriter {
 public:
  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  // Inside an object: the next value's key.
  JsonWriter& key(const std::string& k);
  void value(int v);
  void value(unsigned v);
  void value(long long v);
  void value(double v);  // non-finite numbers are written as null
  void value(float v);   // shortest form that reads back as the same float
  void value(bool v);
  void value(const std::string& v);
  void value(const char* v) { value(std::string(v)); }
  void null();
  template <class T>
  void field(const std::string& k, const T& v) {
    key(k);
    value(v);
  }
  const std::string& str() const { return out_; }

 private:
  void separate();
  template <class Real>
  void floating(Real v);
  std::string out_;
  bool needComma_ = false;
};

}  // namespace eng
