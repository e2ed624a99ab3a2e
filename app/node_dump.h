// The state dump's view of one display object: where it is and how it shows.
#pragma once

#include "engine/json.h"
#include "engine/node.h"

namespace dump {

// Writes {x, y, opacity, scaleX, scaleY, rotation, texture | text} for sprites and labels,
// {x, y, active} for particle systems, null for a missing node.
void displayNode(eng::JsonWriter& out, const eng::Node* node);
// The file name of the texture a sprite shows, or null.
void texture(eng::JsonWriter& out, const eng::Node* node);

}  // namespace dump
