// Pictures, fonts and PNG files for the SDL-based backends. Every label is set in one heavy face
// that covers kana, kanji and Latin alike, whatever family the game names; the family asked for
// (matched by fontconfig as a family, never parsed as a pattern string: "-W6" would read as a
// size) only comes after it, for a text the label faces lack. Each text takes the first font in
// that order that has all of its characters, since SDL_ttf cannot fall back glyph by glyph.
// Labels carry a dark outline so that they read on any background.
#include "engine/sdl/sdl_media.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>
// After jpeglib.h: the message codes.
#include <jerror.h>
#include <png.h>
#include <csetjmp>
#include <cstdio>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "engine/picture_size.h"
#include "engine/store.h"

namespace eng::sdl {

namespace {

// The code points of UTF-8 text; a malformed byte stands for itself as U+FFFD.
std::vector<char32_t> codePoints(const std::string& text) {
  std::vector<char32_t> out;
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || (extra > 0 && i + static_cast<size_t>(extra) >= text.size())) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

// The rows converted at once, small enough to stay in the cache before they are appended.
constexpr size_t kConvertBandBytes = 64 * 1024;

// Straight into the image's own buffer: the decoder's RGBA rows are copied as they are, any
// other layout converted band by band into it, with no intermediate surface.
bool surfaceToImage(SDL_Surface* surface, Image& out) {
  const int w = surface->w, h = surface->h;
  const size_t row = static_cast<size_t>(w) * 4;
  if (w <= 0 || h <= 0) return false;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const auto* pixels = static_cast<const uint8_t*>(surface->pixels);
  bool ok = true;
  if (SDL_ISPIXELFORMAT_INDEXED(surface->format->format)) {
    // Palette pictures need the palette: SDL's surface conversion reads it.
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> rgba(
        SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
    return rgba && surfaceToImage(rgba.get(), out);
  }
  if (surface->format->format == SDL_PIXELFORMAT_RGBA32 &&
      static_cast<size_t>(surface->pitch) == row) {
    out.rgba.assign(pixels, pixels + row * static_cast<size_t>(h));
  } else {
    // Converted a band of rows at a time and appended: the picture's buffer is written once,
    // never cleared first.
    out.rgba.clear();
    out.rgba.reserve(row * static_cast<size_t>(h));
    const int bandRows = std::max(1, static_cast<int>(kConvertBandBytes / row));
    std::vector<uint8_t> band(row * static_cast<size_t>(std::min(bandRows, h)));
    for (int y = 0; ok && y < h; y += bandRows) {
      const int rows = std::min(bandRows, h - y);
      ok = SDL_ConvertPixels(w, rows, surface->format->format,
                             pixels + static_cast<size_t>(y) * static_cast<size_t>(surface->pitch),
                             surface->pitch, SDL_PIXELFORMAT_RGBA32, band.data(),
                             static_cast<int>(row)) == 0;
      out.rgba.insert(out.rgba.end(), band.begin(),
                      band.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(rows)));
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (!ok) {
    out.rgba.clear();
    return false;
  }
  out.width = w;
  out.height = h;
  return true;
}

// A JPEG decoded by libjpeg straight into RGBA rows, a band at a time, appended to the image's
// buffer (reserved once, never cleared first): no picture-sized buffer but the image's own. A
// file that does not decode, or ends before its picture does (which libjpeg would fill with
// grey), is damaged and leaves the image empty. A JPEG whose colours cannot be given as RGB
// (CMYK) is left to the general decoder.
enum class Jpeg { kDecoded, kDamaged, kNotRgb };

struct JpegErrors {
  jpeg_error_mgr base;
  std::jmp_buf exit;
  bool endedEarly = false;
};

Jpeg decodeJpeg(std::FILE* file, Image& out) {
  jpeg_decompress_struct info;
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = [](j_common_ptr c) {
    std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->exit, 1);
  };
  // Warnings are not the player's; the one that says the data ran out marks the file damaged.
  errors.base.emit_message = [](j_common_ptr c, int level) {
    if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF)
      reinterpret_cast<JpegErrors*>(c->err)->endedEarly = true;
  };
  // Only C frames lie between here and the jump back: libjpeg's own.
  if (setjmp(errors.exit) != 0) {
    jpeg_destroy_decompress(&info);
    out.rgba.clear();
    return Jpeg::kDamaged;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  if (pictureTooLarge(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return Jpeg::kDamaged;
  }
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
    jpeg_destroy_decompress(&info);
    return Jpeg::kNotRgb;
  }
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  const size_t row = static_cast<size_t>(info.output_width) * 4;
  const size_t bandRows = std::max<size_t>(1, kConvertBandBytes / row);
  out.rgba.clear();
  try {
    out.rgba.reserve(row * info.output_height);
  } catch (...) {
    jpeg_destroy_decompress(&info);
    throw;
  }
  // The band is libjpeg's (freed with it), so that nothing of C++ needs undoing after a jump.
  JSAMPARRAY band =
      (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                static_cast<JDIMENSION>(row), static_cast<JDIMENSION>(bandRows));
  try {
    while (info.output_scanline < info.output_height) {
      const JDIMENSION rows = jpeg_read_scanlines(&info, band, static_cast<JDIMENSION>(bandRows));
      for (JDIMENSION r = 0; r < rows; ++r) out.rgba.insert(out.rgba.end(), band[r], band[r] + row);
    }
  } catch (...) {
    jpeg_destroy_decompress(&info);  // memory ran out for the rows: the decoder's goes too
    throw;
  }
  const int width = static_cast<int>(info.output_width);
  const int height = static_cast<int>(info.output_height);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  if (errors.endedEarly) {
    out.rgba.clear();
    return Jpeg::kDamaged;
  }
  out.width = width;
  out.height = height;
  return Jpeg::kDecoded;
}

// A PNG decoded by libpng straight into RGBA rows in the image's buffer, whatever its layout
// (palette, grey, 16 bits, transparency, interlaced). libpng's own messages are kept quiet: a
// file that does not decode (cut short, a bad checksum) leaves the image empty, and the caller
// says so in its own words, on its own thread (libpng would print on whichever thread decodes).
bool decodePng(std::FILE* file, Image& out) {
  png_structp png = png_create_read_struct(
      PNG_LIBPNG_VER_STRING, nullptr, [](png_structp p, png_const_charp) { png_longjmp(p, 1); },
      [](png_structp, png_const_charp) {});
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // Only C frames lie between here and the jump back: libpng's own.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    out.rgba.clear();
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (width == 0 || height == 0 || pictureTooLarge(width, height)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t row = static_cast<size_t>(width) * 4;
  if (png_get_rowbytes(png, info) != row) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  try {
    out.rgba.assign(row * height, 0);
  } catch (...) {
    png_destroy_read_struct(&png, &info, nullptr);  // memory ran out: the decoder's goes too
    throw;
  }
  uint8_t* pixels = out.rgba.data();
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, pixels + y * row, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  return true;
}

// The label faces, best first: a bold gothic with full Japanese and Latin coverage, then a
// regular gothic that is emboldened when drawn.
constexpr const char* kLabelFamilies[] = {"Noto Sans CJK JP", "IPAPGothic", "IPAGothic"};

// White text on transparent (straight alpha) grown by `margin` pixels on every side and ringed
// with a dark outline `radius` pixels wide, anti-aliased at its outer edge. Tinting the result
// colours the text and leaves the outline dark.
Image outlined(const Image& text, int margin, float radius) {
  Image out;
  out.width = text.width + 2 * margin;
  out.height = text.height + 2 * margin;
  out.margin = margin;
  out.rgba.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4, 0);
  auto alphaAt = [&](int x, int y) -> float {
    x -= margin;
    y -= margin;
    if (x < 0 || y < 0 || x >= text.width || y >= text.height) return 0.0f;
    return text.rgba[(static_cast<size_t>(y) * static_cast<size_t>(text.width) +
                      static_cast<size_t>(x)) *
                         4 +
                     3] /
           255.0f;
  };
  // The disc of the outline as offsets with their coverage.
  struct Tap {
    int dx, dy;
    float weight;
  };
  std::vector<Tap> taps;
  const int reach = static_cast<int>(std::ceil(radius));
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
      float weight = std::clamp(radius + 0.5f - d, 0.0f, 1.0f);
      if (weight > 0) taps.push_back({dx, dy, weight});
    }
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      float ring = 0;
      for (const Tap& t : taps) ring = std::max(ring, alphaAt(x + t.dx, y + t.dy) * t.weight);
      const float fill = alphaAt(x, y);
      const float alpha = fill + ring * (1 - fill);
      if (alpha <= 0) continue;
      // The fill over the outline: white where the text is, near-black around it.
      const float value = (fill * 1.0f + ring * (1 - fill) * 0.06f) / alpha;
      uint8_t* px = &out.rgba[(static_cast<size_t>(y) * static_cast<size_t>(out.width) +
                               static_cast<size_t>(x)) *
                              4];
      px[0] = px[1] = px[2] = static_cast<uint8_t>(std::lround(value * 255));
      px[3] = static_cast<uint8_t>(std::lround(alpha * 255));
    }
  return out;
}

}  // namespace

struct Media::Fonts {
  struct Candidate {
    std::string file;
    int index = 0;
    FcCharSet* charset = nullptr;
    bool lightWeight = false;  // drawn emboldened
  };
  // Per family: the installed fonts in fontconfig's order of preference for it.
  std::map<std::string, std::vector<Candidate>> families;
  // One open font per face (file#index), set to the size each label asks for: a face of the
  // Japanese fonts takes megabytes of FreeType's and HarfBuzz's tables, and the labels come in
  // many sizes.
  struct Open {
    TTF_Font* font = nullptr;
    int size = 0;
  };
  std::map<std::string, Open> open;

  ~Fonts() {
    for (auto& [face, o] : open) TTF_CloseFont(o.font);
    for (auto& [family, list] : families)
      for (Candidate& c : list) FcCharSetDestroy(c.charset);
  }

  const std::vector<Candidate>& candidates(const std::string& family) {
    auto it = families.find(family);
    if (it != families.end()) return it->second;
    // Reading fontconfig's configuration takes a while: a run that never sets text (headless,
    // without screenshots) never pays for it.
    FcInit();
    std::vector<Candidate> list;
    FcPattern* pattern = FcPatternCreate();
    for (const char* face : kLabelFamilies)
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result)) {
      for (int i = 0; i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        FcCharSet* charset = nullptr;
        int index = 0, weight = FC_WEIGHT_REGULAR;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch) continue;
        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
        FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
        list.push_back({reinterpret_cast<const char*>(file), index, FcCharSetCopy(charset),
                        weight < FC_WEIGHT_DEMIBOLD});
      }
      FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);
    return families.emplace(family, std::move(list)).first->second;
  }

  const Candidate* forText(const std::string& family, const std::string& text) {
    const auto& list = candidates(family);
    std::vector<char32_t> chars = codePoints(text);
    for (const Candidate& c : list) {
      bool all = true;
      for (char32_t ch : chars)
        if (ch != '\n' && !FcCharSetHasChar(c.charset, ch)) {
          all = false;
          break;
        }
      if (all) return &c;
    }
    // Drawn anyway, in the first face, but the player sees boxes: say once what would help.
    if (!warnedUncovered) {
      warnedUncovered = true;
      eng::log::report(
          "no installed font draws every character of the label \"%s\"; "
          "install the Japanese fonts (apt-get install fonts-noto-cjk)",
          text.c_str());
    }
    return list.empty() ? nullptr : &list.front();
  }

  bool warnedUncovered = false;

  TTF_Font* font(const Candidate& c, int size) {
    const std::string face = c.file + "#" + std::to_string(c.index);
    if (auto it = open.find(face); it != open.end()) {
      Open& o = it->second;
      if (o.size != size) {
        if (TTF_SetFontSize(o.font, size) != 0) return nullptr;
        o.size = size;
      }
      return o.font;
    }
    TTF_Font* f = TTF_OpenFontIndex(c.file.c_str(), size, c.index);
    if (!f) return nullptr;
    if (c.lightWeight) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    open.emplace(face, Open{f, size});
    return f;
  }
};

Media::Media() : fonts_(std::make_unique<Fonts>()) {
  if (!TTF_WasInit()) TTF_Init();
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
}

Media::~Media() {
  fonts_.reset();
  IMG_Quit();
  TTF_Quit();
}

bool Media::loadImage(const std::string& path, Image& out) {
  // Only the kinds of picture whose size is known before decoding, and only within the limit:
  // the decoder would otherwise make room for whatever size a forged header claims.
  const PictureHeader header = readPictureHeader(path);
  if (header.kind == PictureHeader::Kind::kOther || !refusal(header).empty()) return false;
  {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"),
                                                            std::fclose);
    if (!file) return false;
    if (header.kind == PictureHeader::Kind::kPng) return decodePng(file.get(), out);
    const Jpeg decoded = decodeJpeg(file.get(), out);
    if (decoded != Jpeg::kNotRgb) return decoded == Jpeg::kDecoded;
  }
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  if (!file) return false;
  // The JPEG decoder itself for a CMYK one: the general loader goes by what the bytes look like,
  // and a JPEG's first bytes can also pass for a drawing of any size.
  SDL_Surface* surface = IMG_LoadJPG_RW(file);
  SDL_RWclose(file);
  if (!surface) return false;
  // Freed also when copying the pixels throws (out of memory).
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> owned(surface, SDL_FreeSurface);
  // A size the header did not give (a JPEG's height given in its data) is held to the limit
  // as well before the pixels are copied.
  return !pictureTooLarge(static_cast<uint64_t>(std::max(surface->w, 0)),
                          static_cast<uint64_t>(std::max(surface->h, 0))) &&
         surfaceToImage(surface, out);
}

void Media::threadDone() {
  SDL_TLSCleanup();
}

std::string Media::fontFileFor(const std::string& family, const std::string& text) {
  const Fonts::Candidate* c = fonts_->forText(family, text);
  return c ? c->file : std::string();
}

bool Media::renderText(const std::string& text, const std::string& family, float size, Image& out) {
  const Fonts::Candidate* c = fonts_->forText(family, text);
  if (!c) return false;
  int pixels = std::max(1, static_cast<int>(std::lround(size)));
  TTF_Font* font = fonts_->font(*c, pixels);
  if (!font) return false;
  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* surface = nullptr;
  if (text.find('\n') != std::string::npos) {
    TTF_SetFontWrappedAlign(font, TTF_WRAPPED_ALIGN_CENTER);
    surface = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white, 0);
  } else {
    surface = TTF_RenderUTF8_Blended(font, text.c_str(), white);
  }
  if (!surface) return false;
  Image plain;
  bool ok = surfaceToImage(surface, plain);
  SDL_FreeSurface(surface);
  if (!ok) return false;
  out = outlined(plain, kLabelOutlineMargin, kLabelOutlineRadius);
  return true;
}

namespace {

// An SDL stream that appends what is written to a string.
SDL_RWops* streamInto(std::string& bytes) {
  SDL_RWops* stream = SDL_AllocRW();
  if (!stream) return nullptr;
  stream->type = SDL_RWOPS_UNKNOWN;
  stream->hidden.unknown.data1 = &bytes;
  stream->size = [](SDL_RWops* rw) -> Sint64 {
    return static_cast<Sint64>(static_cast<std::string*>(rw->hidden.unknown.data1)->size());
  };
  stream->seek = [](SDL_RWops* rw, Sint64 offset, int whence) -> Sint64 {
    // Only asking where the end is: the encoder writes straight through.
    const auto end =
        static_cast<Sint64>(static_cast<std::string*>(rw->hidden.unknown.data1)->size());
    const bool atEnd = offset == 0 && whence != RW_SEEK_SET;
    return atEnd || (whence == RW_SEEK_SET && offset == end) ? end : -1;
  };
  stream->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  stream->write = [](SDL_RWops* rw, const void* data, size_t size, size_t count) -> size_t {
    auto* out = static_cast<std::string*>(rw->hidden.unknown.data1);
    out->append(static_cast<const char*>(data), size * count);
    return count;
  };
  stream->close = [](SDL_RWops* rw) -> int {
    SDL_FreeRW(rw);
    return 0;
  };
  return stream;
}

}  // namespace

bool writePng(const Image& image, const std::string& path, std::string* error) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width,
                                         image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    if (error) *error = SDL_GetError();
    return false;
  }
  // Made whole in memory first, then written as the profile is (beside itself, every write
  // checked, renamed into place): a full disk leaves no cut picture, a FIFO or a device at the
  // path is not written at all.
  std::string bytes;
  SDL_RWops* stream = streamInto(bytes);
  const int rc = stream ? IMG_SavePNG_RW(surface, stream, 1) : -1;
  SDL_FreeSurface(surface);
  if (rc != 0) {
    if (error) *error = std::string("cannot make the PNG: ") + IMG_GetError();
    return false;
  }
  std::string why;
  if (!store::replaceFile(path, bytes, why, false)) {
    if (error) *error = why;
    return false;
  }
  return true;
}

}  // namespace eng::sdl

#if defined(__SANITIZE_ADDRESS__)
// Under the leak checker, what the libraries keep for good: fontconfig a piece of its parsed
// configuration, SDL's X11 driver the converted text of a window title outside Latin-1, and the
// D-Bus connection SDL's audio opens its read buffer.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libX11.so\n"
         "leak:libdbus-1.so\n";
}
// Those are known: a run that meets them says nothing of them, so that its standard error is the
// game's own.
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif
