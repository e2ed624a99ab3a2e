// The state dump's view of one display object, shared by every screen's dump.
#include "app/node_dump.h"

namespace dump {

// The key is written in every case, so an object must be open in `out`. dynamic_cast turns a null
// node into a null sprite, which writes null like a sprite without a texture.
void texture(eng::JsonWriter& out, const eng::Node* node) {
  out.key("texture");
  const auto* sprite = dynamic_cast<const eng::Sprite*>(node);
  if (sprite && sprite->texture())
    out.value(sprite->texture()->fileName());
  else
    out.null();
}

void displayNode(eng::JsonWriter& out, const eng::Node* node) {
  if (!node) {
    out.null();
    return;
  }
  out.beginObject();
  out.field("x", node->x());
  out.field("y", node->y());
  // Particle systems take this early way out, so they must close the object themselves.
  if (const auto* particles = dynamic_cast<const eng::ParticleSystem*>(node)) {
    out.field("active", particles->active());
    out.endObject();
    return;
  }
  out.field("opacity", node->opacity());
  out.field("scaleX", node->scaleX());
  out.field("scaleY", node->scaleY());
  out.field("rotation", node->rotation());
  // Whatever is not a label goes to texture(), so a plain node gets "texture": null.
  if (const auto* label = dynamic_cast<const eng::Label*>(node))
    out.field("text", label->text());
  else
    texture(out, node);
  out.endObject();
}

}  // namespace dump
