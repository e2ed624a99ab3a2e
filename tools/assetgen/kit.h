// Shared entry point of the asset group programs: where outputs go, how they are written, and
// the property-list writer for particle definitions.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/assetgen/canvas.h"

namespace gen {

class Out {
 public:
  // mp3Kbps: when above 0, every MP3 is written at this bitrate in place of its own (the browser
  // build's copies of the music).
  explicit Out(std::string dir, int mp3Kbps = 0) : dir_(std::move(dir)), mp3Kbps_(mp3Kbps) {}
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void png(const Canvas& c, const std::string& name);
  void jpg(const Canvas& c, const std::string& name, int quality = 88);
  void mp3(const std::string& name, const std::vector<float>& left, const std::vector<float>& right,
           int kbps);
  void text(const std::string& name, const std::string& contents);
  // Reports a problem that makes the group fail.
  void fail(const std::string& message);
  int failures() const { return failures_; }

 private:
  std::string dir_;
  int mp3Kbps_;
  int failures_ = 0;
};

// Parses `--out DIR` (and an optional `--only NAME` passed to the body, and `--mp3-kbps N` for
// every MP3's bitrate), prepares the image writers, runs the body and returns the process exit
// status.
int runGroup(int argc, char** argv, void (*body)(Out& out, const std::string& only));

// Property-list dictionary of reals, integers and strings, in the order they are added.
class Plist {
 public:
  Plist& real(const std::string& key, double v);
  Plist& integer(const std::string& key, long v);
  Plist& string(const std::string& key, const std::string& v);
  std::string xml() const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;  // key, element
};

}  // namespace gen
