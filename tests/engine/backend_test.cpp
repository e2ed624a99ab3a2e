// The SDL-based backends: headless screenshots show the scene as the window would (position,
// orientation, clockwise rotation, opacity, labels and their outline), GPU copies outlive neither
// their texture nor their renderer, and font names resolve to one installed bold face that has
// every glyph of a text.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/sdl/sdl_audio.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/sdl/sdl_draw.h"
#include "engine/sdl/sdl_media.h"
#include "engine/texture.h"

namespace eng {
namespace {

struct Rgb {
  int r, g, b;
};

// A 20 x 20 picture: the top half red, the bottom half blue (row 0 at the top).
Ref<Texture> twoTone() {
  std::vector<uint8_t> px(20 * 20 * 4);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      uint8_t* p = &px[static_cast<size_t>(y * 20 + x) * 4];
      p[0] = y < 10 ? 255 : 0;
      p[2] = y < 10 ? 0 : 255;
      p[3] = 255;
    }
  return make<Texture>("two-tone", 20, 20, std::move(px), false);
}

class BackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::reset();
    engine::setBackend(&backend);
    scene = Scene::create();
    engine::runScene(scene);
    path = (std::filesystem::temp_directory_path() /
            ("backend_test_" + std::to_string(::getpid()) + ".png"))
               .string();
  }
  void TearDown() override {
    scene.reset();
    engine::reset();
    engine::setBackend(nullptr);
    std::filesystem::remove(path);
  }

  Image shoot() {
    Image img;
    EXPECT_TRUE(backend.screenshot(scene, path));
    EXPECT_TRUE(backend.loadImage(path, img));
    return img;
  }

  // The colour at design point (x, y), origin bottom-left.
  static Rgb at(const Image& img, float x, float y) {
    int px = static_cast<int>(x), py = img.height - 1 - static_cast<int>(y);
    const uint8_t* p = &img.rgba[static_cast<size_t>(py * img.width + px) * 4];
    return {p[0], p[1], p[2]};
  }

  HeadlessBackend backend;
  Ref<Scene> scene;
  std::string path;
};

TEST_F(BackendTest, HeadlessScreenshotShowsSpritesWhereTheDesignAreaPutsThem) {
  Ref<Texture> tex = twoTone();
  Ref<Sprite> upright = Sprite::createWithTexture(tex);
  upright->setPosition(100, 600);
  upright->setScale(2);
  scene->addChild(upright);
  Ref<Sprite> turned = Sprite::createWithTexture(tex);
  turned->setPosition(300, 100);
  turned->setScale(2);
  turned->setRotation(90);  // clockwise: its top now faces right
  scene->addChild(turned);
  Ref<Node> dim = Node::create();
  dim->setOpacity(128);
  scene->addChild(dim);
  Ref<Sprite> faint = Sprite::createWithTexture(tex);
  faint->setPosition(400, 400);
  faint->setScale(2);
  faint->setColor({255, 255, 0});  // tint: red stays red, blue goes black
  dim->addChild(faint);

  Image img = shoot();
  ASSERT_EQ(img.width, 480);
  ASSERT_EQ(img.height, 720);
  struct Probe {
    const char* what;
    float x, y;
    Rgb expected;
  } probes[] = {
      {"upright top", 100, 610, {255, 0, 0}},  {"upright bottom", 100, 590, {0, 0, 255}},
      {"turned right", 310, 100, {255, 0, 0}}, {"turned left", 290, 100, {0, 0, 255}},
      {"faint top", 400, 410, {128, 0, 0}},    {"faint bottom", 400, 390, {0, 0, 0}},
      {"empty", 240, 300, {0, 0, 0}},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    Rgb c = at(img, p.x, p.y);
    EXPECT_NEAR(c.r, p.expected.r, 3);
    EXPECT_NEAR(c.g, p.expected.g, 3);
    EXPECT_NEAR(c.b, p.expected.b, 3);
  }
}

// A new screen lets go of the GPU copies and pixels of the pictures it neither holds nor preloads;
// the texture objects stay (one per file for the program's life) and a picture drawn again is
// read from its file again.
TEST_F(BackendTest, PicturesANewSceneDoesNotUseLeaveTheGpuAndComeBackWhenDrawnAgain) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("backend_test_assets_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  engine::setAssetDir(dir.string());
  const std::pair<const char*, Rgb> colours[] = {
      {"red.png", {255, 0, 0}}, {"green.png", {0, 255, 0}}, {"blue.png", {0, 0, 255}}};
  for (const auto& [file, c] : colours) {
    Image img{8, 8, std::vector<uint8_t>(8 * 8 * 4, 255)};
    for (size_t i = 0; i < img.rgba.size(); i += 4)
      img.rgba[i] = c.r, img.rgba[i + 1] = c.g, img.rgba[i + 2] = c.b;
    ASSERT_TRUE(sdl::writePng(img, (dir / file).string(), nullptr));
  }
  Texture* red = textures::get("red.png");
  Texture* green = textures::get("green.png");
  Texture* blue = textures::get("blue.png");
  auto show = [](Scene* s, const char* file, float x) {
    Ref<Sprite> sprite = Sprite::create(file);
    sprite->setPosition(x, 360);
    sprite->setScale(10);
    s->addChild(sprite);
  };
  auto takeOver = [&](Ref<Scene> next) {
    engine::replaceScene(next, 0);
    engine::stepFrame();
    scene = next;
  };
  show(scene, "red.png", 100);
  show(scene, "green.png", 240);
  show(scene, "blue.png", 380);
  shoot();
  for (Texture* t : {red, green, blue}) EXPECT_NE(t->gpuHandle, nullptr) << t->fileName();

  // The next screen holds blue and preloads green for later: only red goes.
  Ref<Scene> second = Scene::create();
  show(second, "blue.png", 380);
  textures::preload({"green.png"});
  takeOver(second);
  EXPECT_EQ(red->gpuHandle, nullptr);
  EXPECT_FALSE(red->hasPixels());
  EXPECT_NE(green->gpuHandle, nullptr);
  EXPECT_NE(blue->gpuHandle, nullptr);

  // The one after shows red again, the same texture read from its file; green and blue go.
  Ref<Scene> third = Scene::create();
  show(third, "red.png", 100);
  EXPECT_EQ(textures::get("red.png"), red);
  takeOver(third);
  EXPECT_EQ(green->gpuHandle, nullptr);
  EXPECT_EQ(blue->gpuHandle, nullptr);
  Image img = shoot();
  Rgb c = at(img, 100, 360);
  EXPECT_NEAR(c.r, 255, 3);
  EXPECT_NEAR(c.g, 0, 3);
  EXPECT_NE(red->gpuHandle, nullptr);
  EXPECT_FALSE(red->placeholder());
  engine::setAssetDir("");
  std::filesystem::remove_all(dir);
}

TEST_F(BackendTest, JapaneseLabelIsDrawnInTheScreenshot) {
  Ref<Label> label = Label::create("ぶちかまし", "HiraKakuProN-W6", 40);
  label->setPosition(240, 360);
  scene->addChild(label);
  Image img = shoot();
  ASSERT_GT(label->contentSize().width, 150);  // five wide glyphs, not empty boxes or nothing
  int lit = 0;
  for (int y = 340; y < 380; ++y)
    for (int x = 100; x < 380; ++x)
      if (at(img, static_cast<float>(x), static_cast<float>(y)).r > 128) ++lit;
  EXPECT_GT(lit, 300);
  // Changing the text replaces the texture: its GPU copy goes with it (a leak shows in ASan).
  label->setText("勝利");
  shoot();
}

// A green number on green grass still reads: a dark ring surrounds the label's own colour, and
// the label keeps the size of its text (the ring lies outside it).
TEST_F(BackendTest, LabelsAreRingedByADarkOutlineOutsideTheirSize) {
  std::vector<uint8_t> px(4 * 4 * 4);
  for (size_t i = 0; i < px.size(); i += 4) px[i + 1] = px[i + 3] = 255;
  Ref<Sprite> grass = Sprite::createWithTexture(make<Texture>("grass", 4, 4, std::move(px), false));
  grass->setPosition(240, 360);
  grass->setScale(200);
  scene->addChild(grass);
  Ref<Label> label = Label::create("888", "HiraKakuProN-W6", 30);
  label->setColor({0, 255, 0});
  label->setPosition(240, 360);
  scene->addChild(label);
  Image img = shoot();

  Image plain;
  ASSERT_TRUE(backend.renderText("888", "HiraKakuProN-W6", 30, plain));
  EXPECT_EQ(plain.margin, sdl::kLabelOutlineMargin);
  EXPECT_EQ(label->contentSize().width, static_cast<float>(plain.width - 2 * plain.margin));
  EXPECT_EQ(label->contentSize().height, static_cast<float>(plain.height - 2 * plain.margin));
  int dark = 0, green = 0;
  for (int y = 330; y < 390; ++y)
    for (int x = 180; x < 300; ++x) {
      Rgb c = at(img, static_cast<float>(x), static_cast<float>(y));
      if (c.r < 40 && c.g < 60 && c.b < 40) ++dark;
      if (c.r < 40 && c.g > 230 && c.b < 40) ++green;
    }
  EXPECT_GT(dark, 60);    // the ring (none without it: green on green)
  EXPECT_GT(green, 500);  // the label's colour kept, and the grass around it
}

TEST_F(BackendTest, GpuCopiesAreFreedWhicheverGoesFirstTextureOrRenderer) {
  Ref<Texture> tex = twoTone();
  {
    HeadlessBackend early;
    Ref<Sprite> s = Sprite::createWithTexture(tex);
    s->setPosition(50, 50);
    scene->addChild(s);
    ASSERT_TRUE(early.screenshot(scene, path));
    EXPECT_NE(tex->gpuHandle, nullptr);
  }
  EXPECT_EQ(tex->gpuHandle, nullptr);
  shoot();  // a fresh copy on this backend's renderer
  EXPECT_NE(tex->gpuHandle, nullptr);
  scene->removeAllChildren();
  tex.reset();  // frees the copy through the texture's destructor
  shoot();
}

// Each text must be drawn entirely by one font, since SDL_ttf cannot fall back per glyph.
TEST(FontResolution, FamilyNamesFindFontsWithEveryGlyphOfTheText) {
  sdl::Media media;
  struct Case {
    const char* family;
    const char* text;
  } cases[] = {
      {"HiraKakuProN-W6", "ぶちかまし"},
      {"HiraKakuProN-W6", "『強』LV.７"},
      {"HiraKakuProN-W6", "NEXT:第1次大規模侵攻"},
      {"Arial", "NEXT:第1次大規模侵攻"},
      {"Arial", "Score 12345"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " / " + c.text);
    std::string file = media.fontFileFor(c.family, c.text);
    ASSERT_FALSE(file.empty());
    TTF_Font* font = TTF_OpenFont(file.c_str(), 20);
    ASSERT_NE(font, nullptr) << file;
    Uint16* chars = reinterpret_cast<Uint16*>(
        SDL_iconv_string("UTF-16LE", "UTF-8", c.text, std::strlen(c.text) + 1));
    for (Uint16* ch = chars; *ch; ++ch) EXPECT_TRUE(TTF_GlyphIsProvided(font, *ch)) << file;
    SDL_free(chars);
    TTF_CloseFont(font);
  }
  // Every label, Latin or Japanese, whatever family it names, is set in one bold face.
  std::string face = media.fontFileFor(cases[0].family, cases[0].text);
  for (const Case& c : cases) EXPECT_EQ(media.fontFileFor(c.family, c.text), face) << c.text;
  TTF_Font* font = TTF_OpenFont(face.c_str(), 20);
  ASSERT_NE(font, nullptr) << face;
  EXPECT_STREQ(TTF_FontFaceStyleName(font), "Bold") << face;
  TTF_CloseFont(font);
  // A pattern-looking family name is still a family: "-W6" is not read as a size.
  Image small, large;
  ASSERT_TRUE(media.renderText("強", "HiraKakuProN-W6", 12, small));
  ASSERT_TRUE(media.renderText("強", "HiraKakuProN-W6", 48, large));
  EXPECT_GT(large.height, small.height * 3);
}

TEST(Letterbox, DesignAreaKeepsItsShapeCentredInTheTarget) {
  struct Case {
    int w, h;
    SDL_FRect expected;
  } cases[] = {
      {480, 720, {0, 0, 480, 720}},
      {960, 720, {240, 0, 480, 720}},
      {480, 1440, {0, 360, 480, 720}},
      {1920, 1080, {600, 0, 720, 1080}},
  };
  for (const Case& c : cases) {
    SDL_FRect r = sdl::letterbox({480, 720}, c.w, c.h);
    EXPECT_FLOAT_EQ(r.x, c.expected.x);
    EXPECT_FLOAT_EQ(r.y, c.expected.y);
    EXPECT_FLOAT_EQ(r.w, c.expected.w);
    EXPECT_FLOAT_EQ(r.h, c.expected.h);
  }
}

// A first window is sized to the display: by its density and height, never past its usable area,
// in quarter steps of the design size.
TEST(WindowSize, AFirstWindowSuitsTheDisplay) {
  struct Case {
    const char* what;
    float dpi, unitPixels;
    int usableWidth, usableHeight;
    float scale;
  } cases[] = {
      {"an ordinary 1080p screen", 96, 1, 1920, 1040, 1},
      {"a small laptop screen: shrunk to fit", 96, 1, 1366, 728, 0.75f},
      {"a 4K screen at twice the density", 192, 1, 3840, 2100, 2},
      {"a 4K screen that reports no density: by its height", 0, 1, 3840, 2100, 1.25f},
      {"a 5K screen at 1.5x: a fractional multiple", 144, 1, 5120, 2800, 1.75f},
      {"a dense screen the desktop already scales", 192, 2, 1920, 1050, 1},
      {"a dense but short screen: what fits", 288, 1, 2560, 1400, 1.75f},
      {"a tiny display", 96, 1, 300, 200, 0.25f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(
        sdl::comfortableScale({480, 720}, c.dpi, c.unitPixels, c.usableWidth, c.usableHeight),
        c.scale)
        << c.what;
  }
}

// The window backend on SDL's offscreen driver: clicks and fingers in window coordinates reach
// the game as one touch in design points, through the letterbox of a resized window.
TEST(WindowInput, MouseAndFingersBecomeOneTouchInDesignPoints) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::reset();
  SdlBackend window;
  std::string why;
  ASSERT_TRUE(window.openWindow("test", WindowState{}, &why)) << why;
  SDL_Window* w = SDL_GL_GetCurrentWindow();  // the GL renderer's window
  ASSERT_NE(w, nullptr);
  SDL_SetWindowSize(w, 960, 720);  // bars of 240 on each side
  window.pollEvents();

  Ref<Scene> scene = Scene::create();
  engine::runScene(scene);  // touches reach listeners while a scene runs
  std::vector<std::pair<char, Vec2>> seen;
  Ref<TouchListener> l = TouchListener::create();
  l->began = [&](const Touch& t) { return seen.push_back({'b', t.location}), true; };
  l->moved = [&](const Touch& t) { seen.push_back({'m', t.location}); };
  l->ended = [&](const Touch& t) { seen.push_back({'e', t.location}); };
  input::addListener(l, 0);

  auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN, e.button.button = SDL_BUTTON_LEFT, e.button.x = 240, e.button.y = 0;
  push(e);  // the top-left corner of the design area
  e = {};
  e.type = SDL_MOUSEMOTION, e.motion.x = 480, e.motion.y = 360;
  push(e);
  e = {};
  e.type = SDL_MOUSEBUTTONUP, e.button.button = SDL_BUTTON_LEFT, e.button.x = 720, e.button.y = 720;
  push(e);
  e = {};
  e.type = SDL_FINGERDOWN, e.tfinger.fingerId = 7, e.tfinger.x = 0.5f, e.tfinger.y = 0.25f;
  push(e);
  e.tfinger.fingerId = 8;  // a second finger while the first is down: ignored
  push(e);
  e.type = SDL_FINGERUP, e.tfinger.fingerId = 7;
  push(e);
  ASSERT_TRUE(window.pollEvents());
  input::deliver();

  std::vector<std::pair<char, Vec2>> expected = {
      {'b', {0, 720}}, {'m', {240, 360}}, {'e', {480, 0}}, {'b', {240, 540}}, {'e', {240, 540}}};
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].first, expected[i].first) << i;
    EXPECT_NEAR(seen[i].second.x, expected[i].second.x, 0.5f) << i;
    EXPECT_NEAR(seen[i].second.y, expected[i].second.y, 0.5f) << i;
  }
  input::removeAll();
  engine::reset();
}

// F11 goes fullscreen and back; while fullscreen, the window reports the size and place it had
// out of it, for the next run to open with (a size that fits the offscreen display's 1024 x 768).
TEST(WindowState, FullscreenKeepsTheWindowedSizeAndPlace) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::reset();
  SdlBackend window;
  std::string why;
  ASSERT_TRUE(window.openWindow("test", WindowState{600, 700, true, 30, 40}, &why)) << why;
  auto expectWindowed = [&](bool fullscreen) {
    SCOPED_TRACE(fullscreen ? "fullscreen" : "windowed");
    const WindowState s = window.windowState();
    EXPECT_EQ(s.width, 600);
    EXPECT_EQ(s.height, 700);
    EXPECT_TRUE(s.placed);
    EXPECT_EQ(s.x, 30);
    EXPECT_EQ(s.y, 40);
    EXPECT_EQ(s.fullscreen, fullscreen);
  };
  expectWindowed(false);
  auto pressF11 = [&] {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_F11;
    SDL_PushEvent(&e);
    window.pollEvents();
    window.pollEvents();  // and the window's own events that follow
  };
  pressF11();
  EXPECT_TRUE(window.fullscreen());
  expectWindowed(true);
  // (SDL's offscreen driver does not give the window its old size back on leaving fullscreen, as
  // a desktop does: only the state is looked at here.)
  pressF11();
  EXPECT_FALSE(window.fullscreen());
  EXPECT_FALSE(window.windowState().fullscreen);
  engine::reset();
}

// A window manager is handed an icon's pixels in one request, which the X server refuses past a
// few megabytes, ending the program: an icon larger than any desktop shows is not set.
TEST(WindowIcon, AnIconOfAnySaneSizeIsSetAndAHugeOneRefused) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::reset();
  SdlBackend window;
  std::string why;
  ASSERT_TRUE(window.openWindow("test", WindowState{300, 400}, &why)) << why;
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  struct Case {
    int width, height;
    bool set;
  };
  for (const Case c :
       {Case{256, 256, true}, Case{1024, 16, true}, Case{1025, 16, false}, Case{16, 4096, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Image icon;
    icon.width = c.width;
    icon.height = c.height;
    icon.rgba.assign(static_cast<size_t>(c.width) * c.height * 4, 200);
    const std::string png =
        (folder / ("backend_icon_" + std::to_string(::getpid()) + ".png")).string();
    ASSERT_TRUE(sdl::writePng(icon, png, &why)) << why;
    EXPECT_EQ(window.setIcon(png), c.set);
    std::filesystem::remove(png);
  }
  engine::reset();
}

TEST(WindowAudio, NoUsableSoundDeviceMeansSilenceNotFailure) {
  for (const char* driver : {"no-such-driver", "alsa"}) {
    SCOPED_TRACE(driver);
    setenv("SDL_AUDIODRIVER", driver, 1);
    sdl::MixerAudio audio;
    EXPECT_TRUE(audio.open());
    EXPECT_EQ(audio.playEffect("/nonexistent.mp3", false, 1, 0, 1), 0u);
    bool hasCard = std::string(driver) == "alsa" && audio.driver() == "alsa";
    if (!hasCard) {
      EXPECT_EQ(audio.driver(), "dummy");
    }
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace eng
