// The kinds' pictures on the layer: which kind a unit shows, a kind's picture on either side of
// the player, and the sizes the table names.
#include "battle/HelloWorld.h"

const kinds::Facts* HelloWorld::kindOf(const eng::Node* unit) const {
  const auto* sprite = dynamic_cast<const eng::Sprite*>(unit);
  const eng::Texture* shown = sprite ? sprite->texture() : nullptr;
  if (!shown) return nullptr;
  // A picture the stage did not load is null and never matches.
  for (const kinds::Facts& kind : kinds::kTable)
    for (const eng::Texture* picture : kindPictures[static_cast<size_t>(kind.kind)])
      if (picture == shown) return &kind;
  return nullptr;
}

eng::Texture* HelloWorld::picture(kinds::Kind kind, int side) const {
  return kindPictures[static_cast<size_t>(kind)][static_cast<size_t>(side)];
}

float HelloWorld::sizeOf(kinds::Size size) const {
  switch (size) {
    case kinds::Size::Small:
      return scaleSmall;
    case kinds::Size::Medium:
      return scaleMedium;
    case kinds::Size::Large:
      return scaleLarge;
    case kinds::Size::Full:
      return scaleFull;
  }
  return scaleFull;
}
