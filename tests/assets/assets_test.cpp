// The built assets as the game loads them: every named file exists and decodes through the
// engine at the size the game's scales and bodies assume, what is drawn covers what collides,
// facing pairs are mirrors, stretched blades stay uniform, effects are short, music loops
// sample-exactly without a seam, and particle definitions parse cleanly and name real textures;
// the particle builder turns definition files into those definitions.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/texts.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/node.h"
#include "engine/temporary_folder.h"
#include "engine/texture.h"

namespace {

namespace fs = std::filesystem;

std::string assetDir() {
  const char* env = std::getenv("MIRAJION_ASSET_DIR");
  return env && *env ? env : MIRAJION_BUILD_ASSET_DIR;
}

std::vector<std::string> assetNames() {
  std::ifstream in(std::string(MIRAJION_TEST_DATA_DIR) + "/asset_names.txt");
  std::vector<std::string> names;
  for (std::string n; in >> n;) names.push_back(n);
  return names;
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

struct Size {
  int w, h;
};

// Picture sizes the game's scales and body radii are built around.
Size expectedSize(const std::string& n) {
  auto in = [&](std::initializer_list<const char*> names) {
    for (const char* x : names)
      if (n == x) return true;
    return false;
  };
  if (endsWith(n, ".jpg")) return {1920, 1920};
  if (n == "back2.png") return {1280, 1440};  // reaches past the screen on every side
  if (in({"title.png", "manual1.png", "manual1_en.png", "stage.png"})) return {640, 960};
  if (n.rfind("run", 0) == 0) return {240, 200};
  if (in({"enemy2.png", "enemy22.png", "enemy2boss.png", "enemy22boss.png"})) return {267, 267};
  if (n.find("boss") != std::string::npos) return {400, 400};
  if (in({"ryu1.png", "ryu12.png"})) return {133, 133};
  if (n.rfind("enemy", 0) == 0 || n.rfind("tarquell", 0) == 0 || n.rfind("vesk", 0) == 0 ||
      n.rfind("gorlith", 0) == 0)
    return {520, 520};
  if (in({"bomb.png", "bolt.png", "bombe.png", "bombe2.png", "bombe3.png", "bombe4.png"}))
    return {40, 40};
  if (in({"bomb2.png", "bombr.png"})) return {80, 80};
  if (n == "bombh.png") return {60, 60};
  if (n.rfind("bolt", 0) == 0) return {200, 200};
  if (n.rfind("boost", 0) == 0 || n.rfind("bound", 0) == 0 || n == "hpl.png") return {120, 120};
  if (n == "shield.png") return {260, 260};
  if (n == "chain2.png") return {64, 16};
  if (n == "pausebutton.png") return {96, 96};
  if (n.rfind("waza", 0) == 0) return {560, 90};
  if (n == "expbar.png") return {560, 44};
  if (n == "expbar2.png") return {480, 44};
  if (n.rfind("st", 0) == 0 && n != "stageb.png") return {400, 72};
  if (n.rfind("ready", 0) == 0) return {600, 120};
  if (n == "levelup.png") return {220, 220};
  if (n == "choiceframe.png") return {150, 150};
  if (endsWith(n, "b.png")) return {300, 56};
  return {96, 96};  // caption letters
}

// Loads through the engine's texture cache with the headless backend, as the game does.
class AssetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::engine::reset();
    eng::engine::setBackend(&backend_);
    eng::engine::setAssetDir(assetDir());
  }
  void TearDown() override {
    eng::engine::reset();
    eng::engine::setBackend(nullptr);
    eng::engine::setAssetDir("");
  }
  // The texture, failing the test when loading it printed anything.
  eng::Texture* load(const std::string& name) {
    testing::internal::CaptureStderr();
    eng::Texture* t = eng::textures::get(name);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "") << name;
    EXPECT_FALSE(t->placeholder()) << name;
    return t;
  }
  static int alpha(const eng::Texture* t, int x, int y) {
    return t->pixels()[(static_cast<size_t>(y) * t->width() + x) * 4 + 3];
  }
  // A label's text as the game draws it (the installed label face, outline included).
  eng::Image labelImage(const std::string& text, float fontSize) {
    eng::Image img;
    EXPECT_TRUE(backend_.renderText(text, texts::kLabelFont, fontSize, img)) << text;
    return img;
  }

 private:
  eng::HeadlessBackend backend_;
};

TEST_F(AssetTest, EveryNamedFileIsBuilt) {
  auto names = assetNames();
  ASSERT_EQ(names.size(), 167u);
  for (const auto& n : names) EXPECT_TRUE(fs::is_regular_file(assetDir() + "/" + n)) << n;
}

TEST_F(AssetTest, PicturesDecodeAtTheirSizes) {
  int pictures = 0;
  for (const auto& n : assetNames()) {
    if (!endsWith(n, ".png") && !endsWith(n, ".jpg")) continue;
    ++pictures;
    eng::Texture* t = load(n);
    Size want = expectedSize(n);
    EXPECT_NEAR(t->width(), want.w, want.w * 0.1) << n;
    EXPECT_NEAR(t->height(), want.h, want.h * 0.1) << n;
  }
  EXPECT_EQ(pictures, 129);
}

TEST_F(AssetTest, FacingPairsAreMirrorImages) {
  const std::pair<const char*, const char*> pairs[] = {{"run1.png", "run12.png"},
                                                       {"run2.png", "run22.png"},
                                                       {"run3.png", "run32.png"},
                                                       {"run4.png", "run42.png"},
                                                       {"run5.png", "run52.png"},
                                                       {"enemy1.png", "enemy12.png"},
                                                       {"enemy2.png", "enemy22.png"},
                                                       {"enemy3.png", "enemy32.png"},
                                                       {"enemyr1.png", "enemyr12.png"},
                                                       {"enemye1.png", "enemye12.png"},
                                                       {"enemyh1.png", "enemyh12.png"},
                                                       {"enemy1boss.png", "enemy12boss.png"},
                                                       {"enemy2boss.png", "enemy22boss.png"},
                                                       {"enemyr1boss.png", "enemyr12boss.png"},
                                                       {"enemyh1boss.png", "enemyh12boss.png"},
                                                       {"enemye1boss.png", "enemye12boss.png"},
                                                       {"ryu1.png", "ryu12.png"},
                                                       {"tarquell1.png", "tarquell2.png"},
                                                       {"vesk1.png", "vesk2.png"},
                                                       {"gorlith1.png", "gorlith2.png"}};
  for (const auto& [a, b] : pairs) {
    eng::Texture* r = load(a);
    eng::Texture* l = load(b);
    ASSERT_EQ(r->width(), l->width()) << a;
    ASSERT_EQ(r->height(), l->height()) << a;
    int w = r->width(), mismatches = 0;
    for (int y = 0; y < r->height(); ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) {
          int p = r->pixels()[(static_cast<size_t>(y) * w + x) * 4 + c];
          int q = l->pixels()[(static_cast<size_t>(y) * w + (w - 1 - x)) * 4 + c];
          mismatches += std::abs(p - q) > 1;
        }
    EXPECT_EQ(mismatches, 0) << a << " and " << b;
    // Facing matters: a picture symmetrical about its middle would not show which way it looks.
    int asymmetric = 0;
    for (int y = 0; y < r->height(); ++y)
      for (int x = 0; x < w / 2; ++x) {
        const uint8_t* p = &r->pixels()[(static_cast<size_t>(y) * w + x) * 4];
        const uint8_t* q = &r->pixels()[(static_cast<size_t>(y) * w + (w - 1 - x)) * 4];
        int diff = 0;
        for (int c = 0; c < 3; ++c)
          diff = std::max(diff, std::abs(p[c] * p[3] - q[c] * q[3]) / 255);
        asymmetric += diff > 96;
      }
    EXPECT_GT(asymmetric, r->width() * r->height() / 100) << a << " looks the same both ways";
  }
}

// Share of the body outline's pixels the picture covers (alpha above half).
TEST_F(AssetTest, DrawnShapesCoverTheirBodies) {
  for (const auto& n : assetNames()) {
    bool enemy =
        (n.rfind("enemy", 0) == 0 || n.rfind("ryu", 0) == 0 || n.rfind("tarquell", 0) == 0 ||
         n.rfind("vesk", 0) == 0 || n.rfind("gorlith", 0) == 0);
    bool hero = n.rfind("run", 0) == 0;
    if (!enemy && !hero) continue;
    eng::Texture* t = load(n);
    int inside = 0, covered = 0;
    float cx = t->width() / 2.0f, cy = t->height() / 2.0f;
    for (int y = 0; y < t->height(); ++y)
      for (int x = 0; x < t->width(); ++x) {
        float px = x + 0.5f - cx, py = cy - (y + 0.5f);  // y up, from the centre
        bool in;
        if (enemy) {
          in = px * px + py * py <= cx * cx;
        } else {
          // Trapezoid: half-width 35 at +35, 90 at -70.
          float half = 35 + (35 - py) * (55.0f / 105.0f);
          in = py <= 35 && py >= -70 && std::fabs(px) <= half;
        }
        if (!in) continue;
        ++inside;
        covered += alpha(t, x, y) > 128;
      }
    EXPECT_GT(covered, inside * 0.55) << n << " covers " << covered << " of " << inside;
  }
}

// Blades are stretched forty-fold along their length: every line along it must be uniform.
TEST_F(AssetTest, BladesAreUniformAlongTheirLength) {
  const std::pair<const char*, bool> blades[] = {
      {"bombe.png", true}, {"bombe2.png", true}, {"bombe3.png", false}, {"bombe4.png", false}};
  for (const auto& [name, vertical] : blades) {
    eng::Texture* t = load(name);
    int w = t->width(), h = t->height();
    auto px = [&](int x, int y, int c) {
      return static_cast<int>(t->pixels()[(static_cast<size_t>(y) * w + x) * 4 + c]);
    };
    int across = vertical ? w : h, along = vertical ? h : w;
    int worst = 0;
    for (int a = 0; a < across; ++a)
      for (int s = along / 4; s < along * 3 / 4; ++s)
        for (int c = 0; c < 4; ++c) {
          int ref = vertical ? px(a, along / 2, c) : px(along / 2, a, c);
          int v = vertical ? px(a, s, c) : px(s, a, c);
          worst = std::max(worst, std::abs(v - ref));
        }
    EXPECT_LE(worst, 2) << name;
    EXPECT_GT(alpha(t, w / 2, h / 2), 200) << name;
  }
}

// The eight caption pieces are full-size canvases whose pieces sit side by side, in order.
TEST_F(AssetTest, ReadyPiecesTileOneCaption) {
  int previousRight = -1;
  for (int k = 1; k <= 8; ++k) {
    std::string name = "ready" + std::to_string(k) + ".png";
    eng::Texture* t = load(name);
    int left = t->width(), right = -1;
    for (int y = 0; y < t->height(); ++y)
      for (int x = 0; x < t->width(); ++x)
        if (alpha(t, x, y) > 128) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    ASSERT_GE(right, 0) << name << " is empty";
    EXPECT_GT(left, previousRight - 8) << name << " overlaps the piece before it";
    previousRight = right;
  }
}

// --- sounds and music, decoded by SDL_mixer as the game's audio does ---

class AudioTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    Mix_Init(MIX_INIT_MP3);
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
  }
  static void TearDownTestSuite() {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_Quit();
  }
  struct ChunkFree {
    void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
  };
  using Chunk = std::unique_ptr<Mix_Chunk, ChunkFree>;
  static Chunk decode(const std::string& name) {
    return Chunk(Mix_LoadWAV((assetDir() + "/" + name).c_str()));
  }
  static size_t frames(const Mix_Chunk* c) { return c->alen / 4; }  // 16-bit stereo
  static const int16_t* samples(const Mix_Chunk* c) {
    return reinterpret_cast<const int16_t*>(c->abuf);
  }
};

TEST_F(AudioTest, EffectsDecodeAndStayShort) {
  for (const auto& n : assetNames()) {
    if (!endsWith(n, ".mp3")) continue;
    if (n == "win.mp3" || n == "stage.mp3" || n == "zenmetsu.mp3" || n.rfind("tsujo", 0) == 0 ||
        n.rfind("boss", 0) == 0 || n == "lastboss.mp3")
      continue;
    Chunk c = decode(n);
    ASSERT_TRUE(c) << n << ": " << Mix_GetError();
    double seconds = frames(c.get()) / 44100.0;
    EXPECT_LT(seconds, 1.5) << n;
    EXPECT_GT(seconds, 0.05) << n;
    int peak = 0;
    for (size_t i = 0; i < frames(c.get()) * 2; ++i)
      peak = std::max(peak, std::abs(static_cast<int>(samples(c.get())[i])));
    EXPECT_GT(peak, 8000) << n << " is nearly silent";
  }
}

// Loop length from the track's score: a whole number of 16-step bars at its tempo.
size_t scoreLoopFrames(const std::string& track, bool& once) {
  std::ifstream in(std::string(MIRAJION_TEST_DATA_DIR) + "/../../../assets/music/" + track +
                   ".txt");
  double tempo = 0;
  long bars = 0;
  once = false;
  for (std::string word; in >> word;) {
    if (word == "tempo") in >> tempo;
    if (word == "bars") in >> bars;
    if (word == "once") once = true;
  }
  long step = std::lround(44100 * 60.0 / tempo / 4.0);
  return static_cast<size_t>(step * 16 * bars);
}

TEST_F(AudioTest, MusicLoopsWithoutASeam) {
  const char* loops[] = {"tsujo", "tsujo2",   "tsujo3",   "tsujo4", "boss1",
                         "boss2", "lastboss", "zenmetsu", "stage"};
  for (const char* track : loops) {
    std::string file = std::string(track) + ".mp3";
    Mix_Music* m = Mix_LoadMUS((assetDir() + "/" + file).c_str());
    EXPECT_NE(m, nullptr) << file << ": " << Mix_GetError();
    if (m) Mix_FreeMusic(m);
    Chunk c = decode(file);
    ASSERT_TRUE(c) << file;
    bool once;
    size_t loop = scoreLoopFrames(track, once);
    EXPECT_FALSE(once) << file;
    // Encoder delay and padding are trimmed: the decoded track is exactly the loop.
    EXPECT_EQ(frames(c.get()), loop) << file;
    // Crossing from the last sample to the first is no bigger a step than the music makes
    // anywhere inside.
    const int16_t* s = samples(c.get());
    size_t n = frames(c.get());
    for (int ch = 0; ch < 2; ++ch) {
      int inner = 0;
      for (size_t i = 1; i < n; ++i)
        inner = std::max(inner, std::abs(s[i * 2 + ch] - s[(i - 1) * 2 + ch]));
      int seam = std::abs(s[ch] - s[(n - 1) * 2 + ch]);
      EXPECT_LE(seam, inner) << file << " channel " << ch;
    }
    int opening = 0;
    for (size_t i = 0; i < 2000; ++i) opening = std::max(opening, std::abs(static_cast<int>(s[i])));
    EXPECT_GT(opening, 300) << file << " starts with silence";
  }
}

TEST_F(AudioTest, VictoryJinglePlaysOnceAndEnds) {
  Mix_Music* m = Mix_LoadMUS((assetDir() + "/win.mp3").c_str());
  ASSERT_NE(m, nullptr) << Mix_GetError();
  Mix_FreeMusic(m);
  Chunk c = decode("win.mp3");
  ASSERT_TRUE(c);
  double seconds = frames(c.get()) / 44100.0;
  EXPECT_GT(seconds, 2.0);
  EXPECT_LT(seconds, 8.0);
  const int16_t* s = samples(c.get());
  size_t n = frames(c.get());
  EXPECT_LT(std::abs(static_cast<int>(s[(n - 1) * 2])), 200) << "does not fade out";
}

// --- particle definitions ---

TEST_F(AssetTest, ParticleDefinitionsParseAndNameTheirTextures) {
  // Effects the game restarts without setting a duration, and what that duration must be.
  const std::map<std::string, float> ownDuration = {
      {"boost.plist", -1.0f}, {"bomb.plist", 0.3f}, {"bombr.plist", 0.2f}, {"box.plist", 3.0f}};
  int definitions = 0;
  for (const auto& n : assetNames()) {
    if (!endsWith(n, ".plist")) continue;
    ++definitions;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((assetDir() + "/" + n).c_str())) << n;
    std::string texture;
    for (pugi::xml_node key = doc.child("plist").child("dict").child("key"); key;
         key = key.next_sibling("key"))
      if (std::string(key.child_value()) == "textureFileName")
        texture = key.next_sibling().child_value();
    ASSERT_FALSE(texture.empty()) << n << " names no texture";
    EXPECT_TRUE(fs::is_regular_file(assetDir() + "/" + texture)) << n << ": " << texture;
    load(texture);

    testing::internal::CaptureStderr();
    eng::Ref<eng::ParticleSystem> p = eng::ParticleSystem::create(n);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "") << n;
    ASSERT_TRUE(p) << n;
    if (auto it = ownDuration.find(n); it != ownDuration.end())
      EXPECT_FLOAT_EQ(p->duration(), it->second) << n;
    else
      EXPECT_GT(p->duration(), 0.0f) << n;
  }
  EXPECT_EQ(definitions, 14);
}

// The battle's banners hold their labels: each label, drawn in the real font with its outline
// where the game centres it, lies inside its banner picture drawn where the game centres that
// (x as a share of the 480-point screen, scale 0.75), with a margin on both sides. A banner may
// run past the screen's edge; a label must not.
TEST_F(AssetTest, BannersHoldTheirLongestLabels) {
  constexpr float kScreenWidth = 480, kScale = 0.75f, kMargin = 4;
  const struct Case {
    const char* banner;
    float bannerX, labelX, fontSize;
    std::vector<std::string> texts;  // the longest each label can show
  } cases[] = {
      {"expbar2.png", 0.65f, 0.86f, 22.5f, {"10Combo!"}},
      {"expbar2.png",
       0.65f,
       0.84f,
       22.5f,
       {"『強』LV.7", "『射』LV.7", "『弾』LV.7", "BOOST LV.7", "BOLT LV.7", "BOUND LV.7"}},
      {"expbar.png", 0.4f, 0.15f, 22.5f, {"EXP+99999"}},
      {"waza.png",
       0.5f,
       0.5f,
       37.5f,
       {"遠距離攻撃", "直接攻撃", "磁力攻撃", "All-Out Attack", "Direct Attack", "Spread Attack",
        "Steel Wings", "Magnet Pull", "Ice Spear"}},
      {"waza2.png",
       0.5f,
       0.5f,
       37.5f,
       {"遠距離攻撃", "直接攻撃", "磁力攻撃", "All-Out Attack", "Direct Attack", "Spread Attack",
        "Steel Wings", "Magnet Pull", "Ice Spear"}},
  };
  for (const Case& c : cases) {
    eng::Texture* t = load(c.banner);
    const int w = t->width(), h = t->height();
    // The banner's solid run along its middle row, in screen points.
    int first = w, last = -1;
    for (int x = 0; x < w; ++x)
      if (alpha(t, x, h / 2) > 128) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
    ASSERT_LE(first, last) << c.banner;
    const float centre = c.bannerX * kScreenWidth;
    const float bannerLeft = centre + (static_cast<float>(first) - w / 2.0f) * kScale;
    const float bannerRight = centre + (static_cast<float>(last + 1) - w / 2.0f) * kScale;
    // Its solid rows at the middle column, in points from the banner's centre.
    int top = h, bottom = -1;
    for (int y = 0; y < h; ++y)
      if (alpha(t, w / 2, y) > 128) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    const float bannerHalfHeight = static_cast<float>(bottom + 1 - top) * kScale / 2;
    for (const std::string& text : c.texts) {
      SCOPED_TRACE(std::string(c.banner) + " / " + text);
      eng::Image img = labelImage(text, c.fontSize);
      int inkLeft = img.width, inkRight = -1, inkTop = img.height, inkBottom = -1;
      for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
          if (img.rgba[(static_cast<size_t>(y) * static_cast<size_t>(img.width) +
                        static_cast<size_t>(x)) *
                           4 +
                       3] > 128) {
            inkLeft = std::min(inkLeft, x);
            inkRight = std::max(inkRight, x);
            inkTop = std::min(inkTop, y);
            inkBottom = std::max(inkBottom, y);
          }
      ASSERT_LE(inkLeft, inkRight);
      const float labelLeft =
          c.labelX * kScreenWidth + static_cast<float>(inkLeft) - img.width / 2.0f;
      const float labelRight =
          c.labelX * kScreenWidth + static_cast<float>(inkRight + 1) - img.width / 2.0f;
      EXPECT_GE(labelLeft, 0.0f);
      EXPECT_LE(labelRight, kScreenWidth);
      EXPECT_LE(bannerLeft, std::max(0.0f, labelLeft - kMargin));
      EXPECT_GE(bannerRight, std::min(kScreenWidth, labelRight + kMargin));
      // The letters (outline aside) stand inside the banner's height.
      const float inkHalfHeight = std::max(img.height / 2.0f - static_cast<float>(inkTop),
                                           static_cast<float>(inkBottom + 1) - img.height / 2.0f) -
                                  static_cast<float>(img.margin);
      EXPECT_LE(inkHalfHeight, bannerHalfHeight);
    }
  }
}

// WCAG relative luminance of a straight sRGB colour (0..1 channels).
double luminance(double r, double g, double b) {
  auto lin = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

// Every shot reads at the size it is drawn on every arena background: sampled all over each
// background, a good share of the shot's drawn pixels differ from what lies behind them by a
// luminance contrast of at least 3:1 (a dark rim on light ground, a bright core or glow on
// dark ground).
TEST_F(AssetTest, ProjectilesStandOutOnEveryBackground) {
  const std::pair<const char*, float> shots[] = {
      {"bomb.png", 0.375f},   {"bombh.png", 0.25f},   {"bomb2.png", 0.375f},
      {"bombr.png", 0.375f},  {"bolt.png", 0.375f},   {"bombe.png", 0.375f},
      {"bombe2.png", 0.375f}, {"bombe3.png", 0.375f}, {"bombe4.png", 0.375f}};
  const char* backgrounds[] = {"back.jpg", "backlv2.jpg", "backlv3.jpg", "back1boss.jpg",
                               "laststage.jpg"};
  constexpr float kBackgroundScale = 0.75f;
  constexpr double kMinShare = 0.2;  // the pictures before this check: 0 to 0.17
  for (const auto& [name, scale] : shots) {
    eng::Texture* t = load(name);
    // The shot at its drawn size: each drawn pixel averages the picture pixels it covers.
    const int size = std::max(1, static_cast<int>(std::lround(t->width() * scale)));
    std::vector<double> shot(static_cast<size_t>(size * size) * 4, 0.0);  // premultiplied
    for (int y = 0; y < t->height(); ++y)
      for (int x = 0; x < t->width(); ++x) {
        const uint8_t* p = &t->pixels()[(static_cast<size_t>(y) * t->width() + x) * 4];
        const int dx = std::min(size - 1, static_cast<int>(x * scale));
        const int dy = std::min(size - 1, static_cast<int>(y * scale));
        double* d = &shot[static_cast<size_t>(dy * size + dx) * 4];
        const double a = p[3] / 255.0;
        for (int c = 0; c < 3; ++c) d[c] += p[c] / 255.0 * a;
        d[3] += a;
      }
    const double perDrawn = 1.0 / (static_cast<double>(t->width()) * t->height() / (size * size));
    for (double& v : shot) v *= perDrawn;
    int footprint = 0;
    for (int i = 0; i < size * size; ++i) footprint += shot[static_cast<size_t>(i) * 4 + 3] >= 0.5;
    ASSERT_GT(footprint, 0) << name;

    for (const char* bgName : backgrounds) {
      eng::Texture* bg = load(bgName);
      const int bw = bg->width(), bh = bg->height();
      double worst = 1.0;
      for (int py = 0; py < 24; ++py)
        for (int px = 0; px < 24; ++px) {
          // Above the floor line (144 picture pixels over the bottom edge), where shots fly.
          const int ox = (px * bw) / 24 + bw / 48, oy = (py * (bh - 144 - size * 2)) / 23;
          int clear = 0;
          for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
              const double* s = &shot[static_cast<size_t>(y * size + x) * 4];
              if (s[3] < 0.5) continue;
              const int bx = std::min(bw - 1, ox + static_cast<int>(x / kBackgroundScale));
              const int by = std::min(bh - 1, oy + static_cast<int>(y / kBackgroundScale));
              const uint8_t* b = &bg->pixels()[(static_cast<size_t>(by) * bw + bx) * 4];
              double back[3], over[3];
              for (int c = 0; c < 3; ++c) {
                back[c] = b[c] / 255.0;
                over[c] = s[c] + back[c] * (1 - s[3]);
              }
              const double l1 = luminance(over[0], over[1], over[2]);
              const double l2 = luminance(back[0], back[1], back[2]);
              const double ratio = (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
              clear += ratio >= 3.0;
            }
          worst = std::min(worst, static_cast<double>(clear) / footprint);
        }
      EXPECT_GE(worst, kMinShare) << name << " on " << bgName;
    }
  }
}

}  // namespace

namespace {

// The particle builder reads the definition files an artist edits: what a file sets lands in its
// property list, what it leaves out keeps its default, and a bad line stops the build with the
// file, the line and the reason.
class ParticleSources : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef MIRAJION_PARTICLE_BUILDER
    GTEST_SKIP() << "the asset builder is not part of this build";
#endif
    ASSERT_TRUE(folder.make("mirajion-particles")) << folder.why();
    dir = folder.path();
    fs::create_directories(dir / "particles");
  }

  // Runs the builder on the definition `text`; its status, with what it said in `said`.
  int build(const std::string& text, std::string& said) {
    std::ofstream(dir / "particles" / "fx.txt") << text;
#ifdef MIRAJION_PARTICLE_BUILDER
    const std::string command = "cd '" + dir.string() +
                                "' && '" MIRAJION_PARTICLE_BUILDER "' --out '" +
                                (dir / "out").string() + "' 2>'" + (dir / "said").string() + "'";
    const int status = std::system(command.c_str());
    std::ifstream in(dir / "said");
    said.assign(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#else
    (void)said;
    return -1;
#endif
  }

  // The value under `key` in the built fx.plist.
  std::string value(const std::string& key) {
    pugi::xml_document doc;
    if (!doc.load_file((dir / "out" / "fx.plist").c_str())) return "(no fx.plist)";
    for (pugi::xml_node k = doc.child("plist").child("dict").child("key"); k;
         k = k.next_sibling("key"))
      if (key == k.child_value()) return k.next_sibling().child_value();
    return "(no " + key + ")";
  }

  eng::TemporaryFolder folder;
  fs::path dir;
};

TEST_F(ParticleSources, SettingsLandInThePropertyListAndTheRestKeepTheirDefaults) {
  std::string said;
  ASSERT_EQ(build("# a test effect\nmaxParticles 12\nduration -1  # for ever\n"
                  "startColour 1 0.5 0.25 1\nemitter radial\nblend normal\ntexture star.png\n",
                  said),
            0)
      << said;
  EXPECT_EQ(value("maxParticles"), "12");
  EXPECT_EQ(value("duration"), "-1");
  EXPECT_EQ(value("startColorGreen"), "0.5");
  EXPECT_EQ(value("startColorBlue"), "0.25");
  EXPECT_EQ(value("emitterType"), "1");
  EXPECT_EQ(value("blendFuncDestination"), "771");
  EXPECT_EQ(value("textureFileName"), "star.png");
  EXPECT_EQ(value("speed"), "200") << "a key left out keeps its default";
  EXPECT_EQ(value("finishColorAlpha"), "0");
}

TEST_F(ParticleSources, ABadLineIsNamedWithItsFileAndLineAndFailsTheBuild) {
  const std::pair<const char*, const char*> cases[] = {
      {"speed 10\nspeeed 20\n", "particles/fx.txt:2: unknown key 'speeed'"},
      {"speed fast\n", "particles/fx.txt:1: 'fast' is not a number"},
      {"speed 10 20\n", "particles/fx.txt:1: speed takes one value"},
      {"startColour 1 1 1\n", "particles/fx.txt:1: startColour takes four values"},
      {"maxParticles 2.5\n", "particles/fx.txt:1: '2.5' is not a whole number"},
      {"emitter spiral\n", "particles/fx.txt:1: emitter is gravity or radial, not 'spiral'"},
  };
  for (const auto& [text, reason] : cases) {
    std::string said;
    EXPECT_NE(build(text, said), 0) << text;
    EXPECT_NE(said.find(reason), std::string::npos) << text << " said: " << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

}  // namespace
