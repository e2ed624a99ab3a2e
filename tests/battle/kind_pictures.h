// Kind pictures in the tests' tables of cases: a kind and the side of the player it is seen on.
#pragma once

#include "battle/HelloWorld.h"
#include "engine/texture.h"

namespace battle_test {

using kinds::Kind;
constexpr int kRight = kinds::kRightOfPlayer;

struct KindPicture {
  Kind kind;
  int side = kinds::kLeftOfPlayer;

  eng::Texture* of(const HelloWorld& b) const { return b.picture(kind, side); }
  const char* file() const { return kinds::facts(kind).pictures[side]; }
  // Loads the picture into the battle when its stage did not.
  eng::Texture* loadInto(HelloWorld& b) const {
    eng::Texture*& slot = b.kindPictures[static_cast<size_t>(kind)][static_cast<size_t>(side)];
    if (!slot) slot = eng::textures::get(file());
    return slot;
  }
};

}  // namespace battle_test
