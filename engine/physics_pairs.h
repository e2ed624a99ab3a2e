// The physics world's index of moving shapes, which finds the pairs that may touch in each
// substep. It keeps shapes apart by their category and collision masks and only ever pairs
// shapes whose masks let them meet: a battle's hundreds of enemy shots, which meet the player's
// side and the walls but never each other, cost one sweep against the few bodies of the
// player's side instead of a tree search among themselves. The pairs found are handed to
// Chipmunk in a fixed order (by the order the shapes joined the space), so what the step does
// never depends on how the search went.
#pragma once

#include <chipmunk/chipmunk.h>

namespace eng::physics_pairs {

// Puts the index in place of the space's own (which it keeps, to search with on request).
void install(cpSpace* space);
// Whether Chipmunk's own tree over every moving shape finds the candidates instead of the
// groups (for comparisons: both find the same pairs and hand them on in the same order).
// Not inside a step.
void searchWithTree(cpSpace* space, bool on);
bool searchesWithTree(const cpSpace* space);

}  // namespace eng::physics_pairs
