// Group program entry point, output writers and the property-list writer.
#include "tools/assetgen/kit.h"

#include <SDL.h>
#include <SDL_image.h>

#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/assetgen/audio.h"

namespace gen {

// A failed write is only counted, so the body goes on with its other outputs and the count decides
// the exit status at the end of runGroup().
void Out::png(const Canvas& c, const std::string& name) {
  if (!c.savePng(path(name))) ++failures_;
}

void Out::jpg(const Canvas& c, const std::string& name, int quality) {
  if (!c.saveJpg(path(name), quality)) ++failures_;
}

void Out::mp3(const std::string& name, const std::vector<float>& left,
              const std::vector<float>& right, int kbps) {
  if (!writeMp3(path(name), left, right, mp3Kbps_ > 0 ? mp3Kbps_ : kbps)) ++failures_;
}

void Out::text(const std::string& name, const std::string& contents) {
  std::FILE* f = std::fopen(path(name).c_str(), "wb");
  bool ok = f && std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
  // fclose stands before ok in the condition so that the file is closed even after a short write.
  // It also flushes buffered bytes, so a full disk may show up only here.
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", path(name).c_str());
    ++failures_;
  }
}

void Out::fail(const std::string& message) {
  std::fprintf(stderr, "assetgen: %s\n", message.c_str());
  ++failures_;
}

// Exit status 2 means bad arguments, 1 means that the image library or an output failed, and 0
// means that the body ran with no failure counted.
int runGroup(int argc, char** argv, void (*body)(Out& out, const std::string& only)) {
  std::string dir, only;
  int kbps = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      dir = argv[++i];
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else if (std::strcmp(argv[i], "--mp3-kbps") == 0 && i + 1 < argc) {
      // The bitrates an MPEG-1 layer III stream can have, from 32 to 320.
      char* end = nullptr;
      const long v = std::strtol(argv[++i], &end, 10);
      static constexpr long kRates[] = {32,  40,  48,  56,  64,  80,  96,
                                        112, 128, 160, 192, 224, 256, 320};
      // The end check turns down trailing text, as in 128k. An empty value parses as 0 with
      // nothing left over, but 0 is not in the table.
      if (*end != '\0' || std::find(std::begin(kRates), std::end(kRates), v) == std::end(kRates)) {
        std::fprintf(stderr, "%s: --mp3-kbps takes an MP3 bitrate from 32 to 320, not '%s'\n",
                     argv[0], argv[i]);
        return 2;
      }
      kbps = static_cast<int>(v);
    } else {
      std::fprintf(stderr,
                   "%s: unknown argument '%s' (usage: --out DIR [--only NAME] [--mp3-kbps N])\n",
                   argv[0], argv[i]);
      return 2;
    }
  }
  if (dir.empty()) {
    std::fprintf(stderr, "%s: missing --out DIR\n", argv[0]);
    return 2;
  }
  // The result is ignored, since the directory may already exist. Just the last path component is
  // created, so its parent must be there.
  mkdir(dir.c_str(), 0755);
  // IMG_Init returns the formats it has ready, so both bits must be present in the result.
  if ((IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG) & (IMG_INIT_PNG | IMG_INIT_JPG)) !=
      (IMG_INIT_PNG | IMG_INIT_JPG)) {
    std::fprintf(stderr, "%s: SDL_image cannot write PNG and JPEG: %s\n", argv[0], IMG_GetError());
    return 1;
  }
  Out out(dir, kbps);
  body(out, only);
  IMG_Quit();
  return out.failures() == 0 ? 0 : 1;
}

namespace {
// Goes through the input one character at a time, so an ampersand it has just written is not
// escaped again.
std::string escape(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '<')
      r += "&lt;";
    else if (c == '>')
      r += "&gt;";
    else if (c == '&')
      r += "&amp;";
    else
      r += c;
  }
  return r;
}
}  // namespace

// Six significant digits are kept: 0.1234567 is stored as 0.123457.
Plist& Plist::real(const std::string& key, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "<real>%.6g</real>", v);
  entries_.emplace_back(key, buf);
  return *this;
}

Plist& Plist::integer(const std::string& key, long v) {
  entries_.emplace_back(key, "<integer>" + std::to_string(v) + "</integer>");
  return *this;
}

// The value is escaped here because xml() copies stored elements unchanged; keys are escaped there
// instead.
Plist& Plist::string(const std::string& key, const std::string& v) {
  entries_.emplace_back(key, "<string>" + escape(v) + "</string>");
  return *this;
}

std::string Plist::xml() const {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<plist version=\"1.0\">\n<dict>\n";
  for (const auto& [key, element] : entries_)
    s += "  <key>" + escape(key) + "</key>\n  " + element + "\n";
  s += "</dict>\n</plist>\n";
  return s;
}

}  // namespace gen
