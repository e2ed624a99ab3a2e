// The online board's screens: the board beside the records (each stage's fastest clear and the
// highest extra stage, with the player's own place), and the name the player goes under there,
// typed on keys of the screen's own (a touch screen has no other).
#include <cstdio>

#include "app/board_client.h"
#include "app/board_names.h"
#include "app/settings.h"
#include "engine/engine.h"
#include "engine/utf8.h"
#include "menus/screens.h"

namespace screens {

namespace {

constexpr eng::Color3 kGold{255, 224, 128};
constexpr eng::Color3 kWhite{255, 255, 255};
constexpr eng::Color3 kDim{200, 208, 232};

// A clear time in frames as m:ss.cc.
std::string clockText(int frames) {
  const int hundredths = static_cast<int>((frames * 100 + 30) / 60);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d.%02d", hundredths / 6000, hundredths / 100 % 60,
                hundredths % 100);
  return buf;
}

// What a row of a board shows: the clear time, or on the extra board the stage reached.
std::string result(const board_client::Row& row, bool extra) {
  return extra ? text("records.stage") + " " + std::to_string(row.stage) : clockText(row.frames);
}

// The keyboard's pages: capitals, small letters, hiragana. Digits and '-', '_', '.' on the first
// two; every key is a character the name rules take.
const std::vector<std::u32string>& keyPages() {
  static const std::vector<std::u32string> pages = {
      U"ABCDEFGHIJKLMNOPQRSTUVWXYZ-_.0123456789",
      U"abcdefghijklmnopqrstuvwxyz-_.0123456789",
      U"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわを"
      U"んーっ",
  };
  return pages;
}
const char* const kPageNames[] = {"ABC", "abc", "かな"};

std::string utf8(char32_t c) {
  std::string out;
  eng::utf8::append(out, c);
  return out;
}

// The name's last character off (a whole UTF-8 sequence).
void dropLast(std::string& name) {
  while (!name.empty()) {
    const auto c = static_cast<unsigned char>(name.back());
    name.pop_back();
    if ((c & 0xc0) != 0x80) return;
  }
}

}  // namespace

std::string boardListed(int stage, int place) {
  char buf[128];
  std::snprintf(buf, sizeof buf, text("board.listed").c_str(), stage, place);
  return buf;
}

void Panel::buildBoard() {
  heading(text("board.heading"));
  boardChanges_ = board_client::changes();
  const float left = 50, middle = 140, right = 430, x = eng::engine::visibleSize().width / 2;
  const std::string at = board_client::address();
  const std::optional<bool> reachable = board_client::reachable();
  bool anyLoaded = false, anyLoading = false;
  for (int i = 0; i < board_client::kBoards; ++i) {
    anyLoaded = anyLoaded || board_client::board(i).state == board_client::Board::State::Loaded;
    anyLoading = anyLoading || board_client::board(i).state == board_client::Board::State::Loading;
  }
  const std::string state = at.empty() || reachable == false ? text("board.none")
                            : anyLoaded                      ? at
                            : anyLoading                     ? text("board.loading")
                                                             : text("board.failed");
  label(state, {x, 596}, 16, kDim);

  float y = 556;
  for (int i = 0; i < board_client::kBoards; ++i, y -= 34) {
    const bool extra = i == board_client::kBoards - 1;
    const board_client::Board& b = board_client::board(i);
    label(extra ? text("records.extra") : text("records.stage") + " " + std::to_string(i + 1),
          {left, y}, 18, kDim, 0);
    if (b.state != board_client::Board::State::Loaded) continue;
    if (b.top.empty()) {
      label(text("records.none"), {middle, y}, 18, kWhite, 0);
      continue;
    }
    // The first row, and the player's own place when it is another: the player's starred, in
    // gold.
    const board_client::Row& first = b.top.front();
    label((first.own ? "★ " : "") + first.name + "  " + result(first, extra), {middle, y}, 18,
          first.own ? kGold : kWhite, 0);
    if (b.own && !first.own)
      label("★ " + text("board.you") + " " + std::to_string(b.own->place) + ".  " +
                result(*b.own, extra),
            {right, y}, 16, kGold, 1);
  }
  if (const size_t waiting = board_client::waiting(); waiting > 0)
    label(text("board.waiting") + std::to_string(waiting), {x, y + 4}, 16, kDim);
  button("name", text("options.name") + ": " + board_client::displayName(), {x, 150}, {340, 56},
         [] { open(Kind::Name); });
  button("back", text("back"), {x, 90}, {260, 56}, [this] { back(); });
}

void Panel::buildName() {
  heading(text("name.heading"));
  const float x = eng::engine::visibleSize().width / 2;
  label(typed_.empty() ? "_" : typed_, {x, 596}, 28, kGold);
  const auto type = [this](char32_t c) {
    std::string next = typed_ + utf8(c);
    // Only what can still become a good name: no leading or doubled space, no thirteenth
    // character.
    const std::optional<std::string> problem = board_names::nameProblem(next);
    const bool endsInSpace = c == U' ';
    if (problem && !(endsInSpace && !typed_.empty() && typed_.back() != ' ')) return;
    typed_ = std::move(next);
    rebuild();
  };
  // Keys 56 points tall (45 CSS pixels on a phone), six rows at most (the kana's 48), then the
  // pages, space and delete, then OK and back, each row clear of the next.
  const std::u32string& keys = keyPages()[static_cast<size_t>(keysPage_)];
  constexpr int kColumns = 8;
  constexpr eng::Size kKey{48, 56};
  constexpr float kGap = 5, kRowGap = 2;
  const float x0 = x - (kColumns * kKey.width + (kColumns - 1) * kGap) / 2 + kKey.width / 2;
  for (size_t k = 0; k < keys.size(); ++k) {
    const float kx = x0 + static_cast<float>(k % kColumns) * (kKey.width + kGap);
    const float ky = 536 - static_cast<float>(k / kColumns) * (kKey.height + kRowGap);
    const char32_t c = keys[k];
    button("key " + utf8(c), utf8(c), {kx, ky}, kKey, [type, c] { type(c); });
  }
  constexpr eng::Size kPageKey{72, 56};
  for (int p = 0; p < 3; ++p)
    button(std::string("page ") + kPageNames[p], kPageNames[p], {x - 160 + 80.0f * p, 170},
           kPageKey, [this, p] {
             keysPage_ = p;
             rebuild();
           });
  button("space", text("name.space"), {x + 80, 170}, kPageKey, [type] { type(U' '); });
  button("delete", text("name.delete"), {x + 160, 170}, kPageKey, [this] {
    dropLast(typed_);
    rebuild();
  });
  button("ok", text("name.ok"), {x - 100, 100}, {180, 56}, [this] {
    if (board_names::nameProblem(typed_)) return;
    settings::Values v = settings::current();
    v.boardName = typed_;
    settings::change(v);
    back();
  });
  button("back", text("back"), {x + 100, 100}, {180, 56}, [this] { back(); });
}

}  // namespace screens
