// The one file that reads Chipmunk's private structs: the index of moving shapes that pairs by
// masks (shapes grouped by their filter, each group kept sorted along x and swept against the
// groups it may meet, the few static shapes tested in a flat loop, the pairs handed to Chipmunk
// in a fixed order), the world's per-substep steps on a body, and the check of what all this
// assumes of the structs.
#include "engine/physics_pairs.h"

#include <chipmunk/chipmunk_structs.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

// The structs below are Chipmunk 7.0.3's; another version may lay them out otherwise.
static_assert(CP_VERSION_MAJOR == 7 && CP_VERSION_MINOR == 0 && CP_VERSION_RELEASE == 3,
              "engine/physics_pairs.cpp reads Chipmunk 7.0.3's private structs: check them "
              "against this version's chipmunk_structs.h, then layoutMismatch()'s test");

namespace eng::physics_pairs {

namespace {

// A body as the world keeps it: Chipmunk's body first, so that a cpBody* of the world's is one of
// these, then what the world's own steps read of it.
struct KeptBody {
  cpBody body;
  BodyState state;

  static KeptBody* of(cpBody* b) { return reinterpret_cast<KeptBody*>(b); }
};
static_assert(std::is_standard_layout_v<KeptBody>);

BodyState& state(cpBody* b) {
  return KeptBody::of(b)->state;
}

struct Entry {
  cpBB bb;
  cpShape* shape;
  cpFloat thickness = 0;  // kept for planning substeps (a shape's form never changes)
};

// Shapes with the same categories and mask.
struct Group {
  cpBitmask categories, mask;
  std::vector<Entry> entries;  // sorted by the left edge of their boxes after each reindex
  cpFloat widest = 0;          // the widest box, as of the last reindex
};

bool meet(const Group& a, const Group& b) {
  return (a.categories & b.mask) && (b.categories & a.mask);
}

bool overlapY(const cpBB& a, const cpBB& b) {
  return a.b <= b.t && b.b <= a.t;
}

// Chipmunk frees an index with free() after calling its destroy function, so the index lives in
// memory from calloc and its C++ part is ended by hand.
struct MaskIndex {
  cpSpatialIndex base;  // first, so that the index and its Chipmunk view share an address
  std::vector<Group> groups;
  std::unordered_map<cpHashValue, int> groupOf;  // the group of each shape, by the shape's hash
  // Chipmunk's own tree over the same shapes while it does the search instead of the groups.
  cpSpatialIndex* tree = nullptr;
  cpSpatialIndex* spareTree = nullptr;  // the same tree while the groups search

  static MaskIndex* of(cpSpatialIndex* index) { return reinterpret_cast<MaskIndex*>(index); }

  cpBB bbOf(cpShape* shape) const { return base.bbfunc(shape); }

  // How thick a shape is for the substeps' plan: a circle's radius, a segment's half width, a
  // polygon's distance from its centre to its nearest side, plus its rounding.
  static cpFloat thicknessOf(const cpShape* shape) {
    switch (shape->klass->type) {
      case CP_CIRCLE_SHAPE:
        return reinterpret_cast<const cpCircleShape*>(shape)->r;
      case CP_SEGMENT_SHAPE:
        return reinterpret_cast<const cpSegmentShape*>(shape)->r;
      default: {
        const auto* poly = reinterpret_cast<const cpPolyShape*>(shape);
        const cpVect centre = shape->massInfo.cog;
        cpFloat nearest = INFINITY;
        // The body-space planes follow the transformed ones.
        for (int i = 0; i < poly->count; ++i) {
          const cpSplittingPlane& p = poly->planes[poly->count + i];
          nearest = std::min(nearest, cpvdot(p.n, cpvsub(p.v0, centre)));
        }
        return std::max<cpFloat>(nearest, 0) + poly->r;
      }
    }
  }
  int groupFor(const cpShapeFilter& f) {
    for (size_t i = 0; i < groups.size(); ++i)
      if (groups[i].categories == f.categories && groups[i].mask == f.mask)
        return static_cast<int>(i);
    groups.push_back({f.categories, f.mask, {}});
    return static_cast<int>(groups.size()) - 1;
  }

  void insert(cpShape* shape, cpHashValue hashid) {
    if (tree) cpSpatialIndexInsert(tree, shape, hashid);
    int g = groupFor(shape->filter);
    groups[g].entries.push_back({bbOf(shape), shape, thicknessOf(shape)});
    groupOf[hashid] = g;
  }

  void remove(cpShape* shape, cpHashValue hashid) {
    if (tree && cpSpatialIndexContains(tree, shape, hashid))
      cpSpatialIndexRemove(tree, shape, hashid);
    auto it = groupOf.find(hashid);
    if (it == groupOf.end()) return;
    std::vector<Entry>& entries = groups[it->second].entries;
    auto at = std::find_if(entries.begin(), entries.end(),
                           [&](const Entry& e) { return e.shape == shape; });
    if (at != entries.end()) entries.erase(at);  // keeps the order
    groupOf.erase(it);
  }

  void regroup(cpShape* shape) {
    auto it = groupOf.find(shape->hashid);
    std::vector<Entry>& entries = groups[it->second].entries;
    entries.erase(std::find_if(entries.begin(), entries.end(),
                               [&](const Entry& e) { return e.shape == shape; }));
    const int g = groupFor(shape->filter);
    groups[g].entries.push_back({bbOf(shape), shape, thicknessOf(shape)});
    it->second = g;
  }

  // Fresh boxes; shapes whose filter changed move to their new group.
  void refresh() {
    std::vector<cpShape*> moved;
    for (size_t g = 0; g < groups.size(); ++g) {
      Group& group = groups[g];
      for (Entry& e : group.entries) {
        e.bb = bbOf(e.shape);
        if (e.shape->filter.categories != group.categories || e.shape->filter.mask != group.mask)
          moved.push_back(e.shape);
      }
    }
    for (cpShape* s : moved) regroup(s);
    // Insertion sort: from one substep to the next the order barely changes.
    for (Group& group : groups) {
      std::vector<Entry>& e = group.entries;
      group.widest = 0;
      for (const Entry& x : e) group.widest = std::max(group.widest, x.bb.r - x.bb.l);
      for (size_t i = 1; i < e.size(); ++i) {
        if (!(e[i].bb.l < e[i - 1].bb.l)) continue;
        Entry held = e[i];
        size_t j = i;
        for (; j > 0 && held.bb.l < e[j - 1].bb.l; --j) e[j] = e[j - 1];
        e[j] = held;
      }
    }
  }

  static void sweepWithin(const std::vector<Entry>& e, cpSpatialIndexQueryFunc func, void* data) {
    for (size_t i = 0; i < e.size(); ++i)
      for (size_t j = i + 1; j < e.size() && e[j].bb.l <= e[i].bb.r; ++j)
        if (overlapY(e[i].bb, e[j].bb)) func(e[i].shape, e[j].shape, 0, data);
  }

  static void sweepBetween(const std::vector<Entry>& a, const std::vector<Entry>& b,
                           cpSpatialIndexQueryFunc func, void* data) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
      if (a[i].bb.l <= b[j].bb.l) {
        for (size_t k = j; k < b.size() && b[k].bb.l <= a[i].bb.r; ++k)
          if (overlapY(a[i].bb, b[k].bb)) func(a[i].shape, b[k].shape, 0, data);
        ++i;
      } else {
        for (size_t k = i; k < a.size() && a[k].bb.l <= b[j].bb.r; ++k)
          if (overlapY(a[k].bb, b[j].bb)) func(a[k].shape, b[j].shape, 0, data);
        ++j;
      }
    }
  }

  // The shapes of the static index meet each moving shape whose box they overlap. A world has
  // few of them (the walls), so they are read afresh each substep and tested in a flat loop.
  std::vector<Entry> statics;
  std::vector<Entry> meeting;  // those a group may meet
  static constexpr size_t kMostFlatStatics = 32;

  bool readStatics() {
    statics.clear();
    cpSpatialIndex* index = base.staticIndex;
    if (!index) return true;
    if (static_cast<size_t>(cpSpatialIndexCount(index)) > kMostFlatStatics) return false;
    cpSpatialIndexEach(
        index,
        [](void* obj, void* self) {
          auto* me = static_cast<MaskIndex*>(self);
          auto* shape = static_cast<cpShape*>(obj);
          me->statics.push_back({me->base.staticIndex->bbfunc(shape), shape});
        },
        this);
    return true;
  }

  void collideStatic(cpSpatialIndexQueryFunc func, void* data) {
    if (!readStatics()) {
      for (const Group& group : groups)
        for (const Entry& e : group.entries)
          cpSpatialIndexQuery(base.staticIndex, e.shape, e.bb, func, data);
      return;
    }
    for (const Group& group : groups) {
      meeting.clear();
      for (const Entry& s : statics)
        if ((group.categories & s.shape->filter.mask) && (s.shape->filter.categories & group.mask))
          meeting.push_back(s);
      // Only the shapes whose left edges lie within the group's widest box of the static
      // shape's can reach it (the pairs are put in order afterwards).
      for (const Entry& s : meeting) {
        auto from =
            std::lower_bound(group.entries.begin(), group.entries.end(), s.bb.l - group.widest,
                             [](const Entry& e, cpFloat left) { return e.bb.l < left; });
        for (auto e = from; e != group.entries.end() && e->bb.l <= s.bb.r; ++e)
          if (cpBBIntersects(e->bb, s.bb)) func(e->shape, s.shape, 0, data);
      }
    }
  }

  // The pairs found in a substep, handed on in a fixed order: first the pairs of two moving
  // shapes, then those of a moving shape and a static one (as a search of the moving shapes
  // among themselves, then against the static index, would find them), each by the order the
  // shapes joined the space (their hashes). Chipmunk solves the contacts and calls the begin
  // callbacks in the order the pairs come, so a step does the same whichever search found them.
  struct Pair {
    bool withStatic;
    cpHashValue first, second;
    cpShape *a, *b;  // a moving shape first in a pair with a static one, else the earlier one
    bool operator<(const Pair& o) const {
      if (withStatic != o.withStatic) return o.withStatic;
      return first != o.first ? first < o.first : second < o.second;
    }
    bool operator==(const Pair& o) const {
      return withStatic == o.withStatic && first == o.first && second == o.second;
    }
  };
  std::vector<Pair> pairs;

  // Keeps a candidate that may touch; one that cannot (boxes apart, masks that never meet, the
  // same body) would be dropped by Chipmunk at once and is left out of the sort.
  static cpCollisionID collect(void* objA, void* objB, cpCollisionID id, void* self) {
    auto* a = static_cast<cpShape*>(objA);
    auto* b = static_cast<cpShape*>(objB);
    const cpShapeFilter &fa = a->filter, &fb = b->filter;
    if (a->body == b->body || !cpBBIntersects(a->bb, b->bb) ||
        (fa.group != CP_NO_GROUP && fa.group == fb.group) || !(fa.categories & fb.mask) ||
        !(fb.categories & fa.mask))
      return id;
    const bool staticA = cpBodyGetType(a->body) == CP_BODY_TYPE_STATIC;
    const bool staticB = cpBodyGetType(b->body) == CP_BODY_TYPE_STATIC;
    if (staticA ? !staticB : !staticB && b->hashid < a->hashid) std::swap(a, b);
    static_cast<MaskIndex*>(self)->pairs.push_back(
        {staticA || staticB, a->hashid, b->hashid, a, b});
    return id;
  }

  void reindexQuery(cpSpatialIndexQueryFunc func, void* data) {
    refresh();
    pairs.clear();
    if (tree) {
      cpSpatialIndexReindexQuery(tree, &collect, this);
    } else {
      for (size_t g = 0; g < groups.size(); ++g) {
        if (groups[g].entries.empty()) continue;
        if (meet(groups[g], groups[g])) sweepWithin(groups[g].entries, &collect, this);
        for (size_t h = g + 1; h < groups.size(); ++h)
          if (meet(groups[g], groups[h]))
            sweepBetween(groups[g].entries, groups[h].entries, &collect, this);
      }
      collideStatic(&collect, this);
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    for (const Pair& p : pairs) func(p.a, p.b, 0, data);
  }

  // The box of a shape grown by how far it may go at its planned speed, with what a pair of
  // shapes needs.
  struct Reach {
    cpBB bb;
    cpShape* shape;
    cpFloat travel;     // planned speed times the time looked at
    cpFloat thickness;  // as thicknessOf
  };
  std::vector<std::vector<Reach>> reach;  // by group, sorted by the left edge

  static int substepsFor(cpFloat travel, cpFloat allowed) {
    if (travel <= 0) return 1;
    if (!(allowed > 0)) return 1 << 20;
    return static_cast<int>(std::min<cpFloat>(std::ceil(travel / allowed), 1 << 20));
  }

  static Reach reachOf(cpShape* shape, cpFloat thickness, cpFloat time) {
    const cpFloat travel = state(shape->body).plannedSpeed * time;
    const cpBB bb = shape->bb;
    return {cpBBNew(bb.l - travel, bb.b - travel, bb.r + travel, bb.t + travel), shape, travel,
            thickness};
  }

  // How far a moving shape may travel in a substep near a static one: the two thicknesses
  // together (an arena's walls are edges one unit thick, so a shot keeps to what it travelled
  // with the fine stepping; a thick wall cannot be passed at any speed).
  static cpFloat staticAllowance(cpFloat movingThickness, const cpShape* st) {
    return movingThickness + thicknessOf(st);
  }

  static int needOf(const Reach& a, const Reach& b) {
    if (a.shape->body == b.shape->body || !cpBBIntersects(a.bb, b.bb)) return 1;
    return substepsFor(a.travel + b.travel, a.thickness + b.thickness);
  }

  // What the static shapes near a moving one ask of it (read by readStatics beforehand).
  int needNearStatics(const Reach& r, bool flat) {
    const cpShapeFilter& f = r.shape->filter;
    auto meets = [&](const cpShape* st) {
      return (f.categories & st->filter.mask) && (st->filter.categories & f.mask);
    };
    int need = 1;
    if (flat) {
      for (const Entry& st : statics)
        if (meets(st.shape) && cpBBIntersects(r.bb, st.bb))
          need = std::max(need, substepsFor(r.travel, staticAllowance(r.thickness, st.shape)));
      return need;
    }
    struct Near {
      const Reach* moving;
      int need;
    } n{&r, 1};
    cpSpatialIndexQuery(
        base.staticIndex, nullptr, r.bb,
        [](void*, void* obj, cpCollisionID id, void* data) -> cpCollisionID {
          auto* n = static_cast<Near*>(data);
          auto* st = static_cast<cpShape*>(obj);
          const cpShapeFilter &fa = n->moving->shape->filter, &fb = st->filter;
          if ((fa.categories & fb.mask) && (fb.categories & fa.mask))
            n->need = std::max(
                n->need, substepsFor(n->moving->travel, staticAllowance(n->moving->thickness, st)));
          return id;
        },
        &n);
    return std::max(need, n.need);
  }

  bool readStaticsFlat() {
    return base.staticIndex &&
           static_cast<size_t>(cpSpatialIndexCount(base.staticIndex)) <= kMostFlatStatics &&
           readStatics();
  }

  // Per group: its thinnest shape and the furthest any of its shapes may go.
  struct Extent {
    cpFloat thinnest = INFINITY, furthest = 0;
  };
  std::vector<Extent> extents;
  std::vector<cpFloat> thinnestStatic;

  int substepsForReach(cpFloat time, int fewest) {
    int need = std::max(fewest, 1);
    // Every moving body's planned speed, and per group its thinnest shape and the furthest any
    // of its shapes may go.
    extents.assign(groups.size(), {});
    for (size_t g = 0; g < groups.size(); ++g)
      for (const Entry& e : groups[g].entries) {
        BodyState& kept = state(e.shape->body);
        kept.plannedSpeed = plannedSpeed(e.shape->body->v, kept.velocityLimit);
        extents[g].thinnest = std::min(extents[g].thinnest, e.thickness);
        extents[g].furthest = std::max(extents[g].furthest, kept.plannedSpeed * time);
      }
    const bool flat = base.staticIndex && readStaticsFlat();
    // Per group: the thinnest static shape it meets (any, when there are too many to read).
    thinnestStatic.assign(groups.size(), INFINITY);
    for (size_t g = 0; g < groups.size(); ++g) {
      if (!base.staticIndex) continue;
      if (!flat) {
        thinnestStatic[g] = 0;
        continue;
      }
      for (const Entry& st : statics)
        if ((groups[g].categories & st.shape->filter.mask) &&
            (st.shape->filter.categories & groups[g].mask))
          thinnestStatic[g] = std::min(thinnestStatic[g], thicknessOf(st.shape));
    }
    // A shape can only ask for more than `need` substeps of a partner thin and fast enough, or
    // of a static shape thin enough; the others are left out.
    auto mayBind = [&](size_t g, cpFloat thickness, cpFloat travel) {
      if (travel > need * (thickness + thinnestStatic[g])) return true;
      for (size_t h = 0; h < groups.size(); ++h)
        if (!groups[h].entries.empty() && meet(groups[g], groups[h]) &&
            (travel + extents[h].furthest) > need * (thickness + extents[h].thinnest))
          return true;
      return false;
    };
    reach.resize(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
      std::vector<Reach>& grown = reach[g];
      grown.clear();
      for (const Entry& e : groups[g].entries) {
        const cpFloat travel = state(e.shape->body).plannedSpeed * time;
        if (!mayBind(g, e.thickness, travel)) continue;
        cpShapeCacheBB(e.shape);  // the game may have moved it since the last substep
        grown.push_back(reachOf(e.shape, e.thickness, time));
      }
      std::sort(grown.begin(), grown.end(),
                [](const Reach& a, const Reach& b) { return a.bb.l < b.bb.l; });
    }
    auto pair = [&](const Reach& a, const Reach& b) { need = std::max(need, needOf(a, b)); };
    for (size_t g = 0; g < groups.size(); ++g) {
      const std::vector<Reach>& a = reach[g];
      if (a.empty()) continue;
      if (meet(groups[g], groups[g]))
        for (size_t i = 0; i < a.size(); ++i)
          for (size_t j = i + 1; j < a.size() && a[j].bb.l <= a[i].bb.r; ++j) pair(a[i], a[j]);
      for (size_t h = g + 1; h < groups.size(); ++h) {
        const std::vector<Reach>& b = reach[h];
        if (b.empty() || !meet(groups[g], groups[h])) continue;
        size_t i = 0, j = 0;
        while (i < a.size() && j < b.size()) {
          if (a[i].bb.l <= b[j].bb.l) {
            for (size_t k = j; k < b.size() && b[k].bb.l <= a[i].bb.r; ++k) pair(a[i], b[k]);
            ++i;
          } else {
            for (size_t k = i; k < a.size() && a[k].bb.l <= b[j].bb.r; ++k) pair(a[k], b[j]);
            ++j;
          }
        }
      }
    }
    if (base.staticIndex) {
      for (const std::vector<Reach>& group : reach)
        for (const Reach& r : group) need = std::max(need, needNearStatics(r, flat));
    }
    return need;
  }

  // The same for the shapes of a few bodies (those that went faster than their plan), against
  // every shape they may meet, all where the last substep left them.
  int substepsForReachOf(const std::vector<cpBody*>& bodies, cpFloat time) {
    int need = 1;
    const bool flat = readStaticsFlat();
    for (cpBody* body : bodies) {
      for (cpShape* s = body->shapeList; s; s = s->next) {
        auto it = groupOf.find(s->hashid);
        if (it == groupOf.end()) continue;
        const Reach a = reachOf(s, thicknessOf(s), time);
        for (const Group& other : groups) {
          if (!meet(groups[it->second], other)) continue;
          for (const Entry& e : other.entries)
            need = std::max(need, needOf(a, reachOf(e.shape, e.thickness, time)));
        }
        if (base.staticIndex) need = std::max(need, needNearStatics(a, flat));
      }
    }
    return need;
  }

  template <typename F>
  void forEach(F&& f) const {
    for (const Group& group : groups)
      for (const Entry& e : group.entries) f(e.shape);
  }
};

// --- the index's functions as Chipmunk calls them

void destroy(cpSpatialIndex* index) {
  MaskIndex* self = MaskIndex::of(index);
  if (self->tree) cpSpatialIndexFree(self->tree);
  if (self->spareTree) cpSpatialIndexFree(self->spareTree);
  self->~MaskIndex();
}

int count(cpSpatialIndex* index) {
  return static_cast<int>(MaskIndex::of(index)->groupOf.size());
}

void each(cpSpatialIndex* index, cpSpatialIndexIteratorFunc func, void* data) {
  MaskIndex::of(index)->forEach([&](cpShape* s) { func(s, data); });
}

cpBool contains(cpSpatialIndex* index, void*, cpHashValue hashid) {
  return MaskIndex::of(index)->groupOf.count(hashid) ? cpTrue : cpFalse;
}

void insert(cpSpatialIndex* index, void* obj, cpHashValue hashid) {
  MaskIndex::of(index)->insert(static_cast<cpShape*>(obj), hashid);
}

void remove(cpSpatialIndex* index, void* obj, cpHashValue hashid) {
  MaskIndex::of(index)->remove(static_cast<cpShape*>(obj), hashid);
}

// The groups read their boxes afresh at every search and query; the tree keeps its own.
void reindex(cpSpatialIndex* index) {
  if (cpSpatialIndex* tree = MaskIndex::of(index)->tree) cpSpatialIndexReindex(tree);
}
void reindexObject(cpSpatialIndex* index, void* obj, cpHashValue hashid) {
  if (cpSpatialIndex* tree = MaskIndex::of(index)->tree)
    cpSpatialIndexReindexObject(tree, obj, hashid);
}

void reindexQuery(cpSpatialIndex* index, cpSpatialIndexQueryFunc func, void* data) {
  MaskIndex::of(index)->reindexQuery(func, data);
}

void query(cpSpatialIndex* index, void* obj, cpBB bb, cpSpatialIndexQueryFunc func, void* data) {
  MaskIndex* self = MaskIndex::of(index);
  self->forEach([&](cpShape* s) {
    if (cpBBIntersects(bb, self->bbOf(s))) func(obj, s, 0, data);
  });
}

void segmentQuery(cpSpatialIndex* index, void* obj, cpVect a, cpVect b, cpFloat tExit,
                  cpSpatialIndexSegmentQueryFunc func, void* data) {
  MaskIndex* self = MaskIndex::of(index);
  self->forEach([&](cpShape* s) {
    if (cpBBSegmentQuery(self->bbOf(s), a, b) <= tExit) tExit = std::min(tExit, func(obj, s, data));
  });
}

cpSpatialIndexClass kMaskClass = {destroy,      count,  each,        contains,
                                  insert,       remove, reindex,     reindexObject,
                                  reindexQuery, query,  segmentQuery};

// Every shape of an index, in its own order.
std::vector<cpShape*> shapesOf(cpSpatialIndex* index) {
  std::vector<cpShape*> shapes;
  cpSpatialIndexEach(
      index,
      [](void* obj, void* list) {
        static_cast<std::vector<cpShape*>*>(list)->push_back(static_cast<cpShape*>(obj));
      },
      &shapes);
  return shapes;
}

MaskIndex* maskIndexOf(const cpSpace* space) {
  return space->dynamicShapes->klass == &kMaskClass ? MaskIndex::of(space->dynamicShapes) : nullptr;
}

}  // namespace

void install(cpSpace* space) {
  if (maskIndexOf(space)) return;
  cpSpatialIndex* original = space->dynamicShapes;
  void* memory = std::calloc(1, sizeof(MaskIndex));
  if (!memory) throw std::bad_alloc();
  auto* index = new (memory) MaskIndex;
  index->base.klass = &kMaskClass;
  index->base.bbfunc = original->bbfunc;
  index->base.staticIndex = space->staticShapes;
  const std::vector<cpShape*> shapes = shapesOf(original);
  for (cpShape* s : shapes) {
    cpSpatialIndexRemove(original, s, s->hashid);
    index->insert(s, s->hashid);
  }
  // Chipmunk's tree stays beside the groups, empty until it is asked to search.
  index->spareTree = original;
  space->dynamicShapes = &index->base;
  if (space->staticShapes) space->staticShapes->dynamicIndex = &index->base;
}

void searchWithTree(cpSpace* space, bool on) {
  MaskIndex* index = maskIndexOf(space);
  if (!index || (index->tree != nullptr) == on) return;
  if (on) {
    index->tree = std::exchange(index->spareTree, nullptr);
    for (cpShape* s : shapesOf(&index->base)) cpSpatialIndexInsert(index->tree, s, s->hashid);
  } else {
    for (cpShape* s : shapesOf(index->tree)) cpSpatialIndexRemove(index->tree, s, s->hashid);
    index->spareTree = std::exchange(index->tree, nullptr);
  }
}

int substepsForReach(cpSpace* space, cpFloat time, int fewest) {
  MaskIndex* index = maskIndexOf(space);
  return index ? index->substepsForReach(time, fewest) : fewest;
}

int substepsForReachOf(cpSpace* space, const std::vector<cpBody*>& bodies, cpFloat time) {
  MaskIndex* index = maskIndexOf(space);
  return index ? index->substepsForReachOf(bodies, time) : 1;
}

bool searchesWithTree(const cpSpace* space) {
  const MaskIndex* index = maskIndexOf(space);
  return index && index->tree;
}

// --- spaces and bodies

cpSpace* newSpace() {
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  int devNull = open("/dev/null", O_WRONLY);
  if (saved >= 0 && devNull >= 0) dup2(devNull, STDOUT_FILENO);
  cpSpace* space = cpSpaceNew();
  std::fflush(stdout);
  if (saved >= 0 && devNull >= 0) dup2(saved, STDOUT_FILENO);
  if (devNull >= 0) close(devNull);
  if (saved >= 0) close(saved);
  return space;
}

ShapeKind kindOf(const cpShape* shape) {
  switch (shape->klass->type) {
    case CP_CIRCLE_SHAPE:
      return ShapeKind::Circle;
    case CP_SEGMENT_SHAPE:
      return ShapeKind::Segment;
    default:
      return ShapeKind::Polygon;
  }
}

cpBody* newBody() {
  auto* kept = new KeptBody();  // zeroed, as Chipmunk's own allocation is
  return cpBodyInit(&kept->body, 0, 0);
}

void freeBody(cpBody* body) {
  cpBodyDestroy(body);
  delete KeptBody::of(body);
}

BodyState& stateOf(cpBody* body) {
  return state(body);
}

void velocityStep(cpBody* b, cpVect gravity, cpFloat, cpFloat dt) {
  const BodyState& self = state(b);
  cpVect v = self.gravity ? cpvadd(b->v, cpvmult(gravity, dt)) : b->v;
  const cpFloat limit = self.velocityLimit, squared = cpvlengthsq(v);
  if (squared > limit * limit && squared > 0) v = cpvmult(v, limit / std::sqrt(squared));
  b->v = v;
}

void positionStepFixedAngle(cpBody* b, cpFloat dt) {
  b->p = cpvadd(b->p, cpvmult(cpvadd(b->v, b->v_bias), dt));
  b->v_bias = cpvzero;
  b->w_bias = 0;
  cpTransform& t = b->transform;
  t.tx = b->p.x - (b->cog.x * t.a + b->cog.y * t.c);
  t.ty = b->p.y - (b->cog.x * t.b + b->cog.y * t.d);
}

void capSpeed(cpBody* body, cpFloat limit) {
  cpVect& v = body->v;
  const cpFloat squared = cpvlengthsq(v);
  if (squared > limit * limit && squared > 0) v = cpvmult(v, limit / std::sqrt(squared));
}

cpFloat dampAndCap(const std::vector<cpBody*>& bodies, float dt, bool plan,
                   std::vector<cpBody*>& overPlan) {
  cpFloat fastestSquared = 0;
  for (cpBody* body : bodies) {
    BodyState& b = state(body);
    const float linear = std::clamp(1 - b.linearDamping * dt, 0.0f, 1.0f);
    const float angular = std::clamp(1 - b.angularDamping * dt, 0.0f, 1.0f);
    cpVect v = body->v;
    if (linear != 1) v = cpvmult(v, linear);
    if (angular != 1) body->w *= angular;
    const cpFloat limit = b.velocityLimit, squared = cpvlengthsq(v);
    if (squared > limit * limit && squared > 0) v = cpvmult(v, limit / std::sqrt(squared));
    body->v = v;
    const cpFloat left = cpvlengthsq(v);
    fastestSquared = std::max(fastestSquared, left);
    if (plan && left > b.plannedSpeed * b.plannedSpeed) {
      b.plannedSpeed = plannedSpeed(v, limit);
      overPlan.push_back(body);
    }
  }
  return fastestSquared;
}

// --- the check of the structs

namespace {

bool same(cpVect a, cpVect b) {
  return a.x == b.x && a.y == b.y;
}

// The first read of a space's structs that disagrees with the public API, or empty.
std::string mismatchIn(cpSpace* space) {
  cpBody* body = cpSpaceAddBody(space, newBody());
  cpBodySetMass(body, 2);
  cpBodySetMoment(body, 3);
  cpBodySetPosition(body, cpv(10, 20));
  cpBodySetVelocity(body, cpv(3, -4));
  cpBodySetAngularVelocity(body, 0.5);
  cpBodySetCenterOfGravity(body, cpv(1, 2));
  if (!same(body->p, cpv(10, 20)) || !same(body->v, cpv(3, -4)) || body->w != 0.5 ||
      !same(body->cog, cpv(1, 2)))
    return "a body's position, velocity, spin or centre of gravity";
  const cpVect world = cpBodyLocalToWorld(body, cpv(0, 0));
  if (!same(cpTransformPoint(body->transform, cpv(0, 0)), world)) return "a body's transform";
  if (&KeptBody::of(body)->body != body) return "the kept body around Chipmunk's";

  const cpShapeFilter filter = cpShapeFilterNew(CP_NO_GROUP, 4, 2 | 8);
  cpShape* circle = cpSpaceAddShape(space, cpCircleShapeNew(body, 7, cpv(0, 0)));
  cpShape* segment = cpSpaceAddShape(space, cpSegmentShapeNew(body, cpv(0, 0), cpv(5, 0), 2));
  const cpVect corners[] = {{-3, -1}, {3, -1}, {3, 1}, {-3, 1}};
  cpShape* box = cpSpaceAddShape(space, cpPolyShapeNewRaw(body, 4, corners, 0.5));
  cpShapeSetFilter(circle, filter);
  if (circle->klass->type != CP_CIRCLE_SHAPE || segment->klass->type != CP_SEGMENT_SHAPE ||
      box->klass->type != CP_POLY_SHAPE)
    return "a shape's kind";
  if (reinterpret_cast<const cpCircleShape*>(circle)->r != cpCircleShapeGetRadius(circle) ||
      reinterpret_cast<const cpSegmentShape*>(segment)->r != cpSegmentShapeGetRadius(segment))
    return "a circle's or a segment's radius";
  const auto* poly = reinterpret_cast<const cpPolyShape*>(box);
  if (poly->count != cpPolyShapeGetCount(box) || poly->r != cpPolyShapeGetRadius(box))
    return "a polygon's corners or rounding";
  for (int i = 0; i < poly->count; ++i)
    if (!same(poly->planes[poly->count + i].v0, cpPolyShapeGetVert(box, i)))
      return "a polygon's body-space planes";
  if (!same(box->massInfo.cog, cpShapeGetCenterOfGravity(box))) return "a shape's mass centre";
  if (circle->body != body || circle->filter.categories != filter.categories ||
      circle->filter.mask != filter.mask || circle->filter.group != filter.group)
    return "a shape's body or filter";
  int listed = 0;
  for (cpShape* s = body->shapeList; s; s = s->next) ++listed;
  if (listed != 3) return "a body's list of shapes";
  if (cpSpatialIndexCount(space->dynamicShapes) != 3) return "a space's index of moving shapes";

  cpShape* wall = cpSpaceAddShape(
      space, cpSegmentShapeNew(cpSpaceGetStaticBody(space), cpv(0, -50), cpv(100, -50), 1));
  if (cpSpatialIndexCount(space->staticShapes) != 1) return "a space's index of static shapes";
  const cpBB bb = cpShapeCacheBB(wall);
  const cpBB kept = space->staticShapes->bbfunc(wall);
  if (bb.l != kept.l || bb.b != kept.b || bb.r != kept.r || bb.t != kept.t || bb.l != wall->bb.l)
    return "a shape's box";

  install(space);
  if (!maskIndexOf(space) || space->staticShapes->dynamicIndex != space->dynamicShapes)
    return "the index put in the space's place";
  if (cpSpatialIndexCount(space->dynamicShapes) != 3) return "the shapes moved to the index";
  // A query through Chipmunk's public API goes through the index.
  int found = 0;
  cpSpaceBBQuery(
      space, cpBBNew(5, 15, 15, 25), CP_SHAPE_FILTER_ALL,
      [](cpShape*, void* n) { ++*static_cast<int*>(n); }, &found);
  if (found == 0) return "a query through the index";
  return "";
}

}  // namespace

std::string layoutMismatch() {
  cpSpace* space = newSpace();
  std::string why = mismatchIn(space);
  // Frees every shape and body the check made.
  std::vector<cpShape*> shapes;
  cpSpaceEachShape(
      space,
      [](cpShape* s, void* list) { static_cast<std::vector<cpShape*>*>(list)->push_back(s); },
      &shapes);
  std::vector<cpBody*> bodies;
  cpSpaceEachBody(
      space, [](cpBody* b, void* list) { static_cast<std::vector<cpBody*>*>(list)->push_back(b); },
      &bodies);
  for (cpShape* s : shapes) {
    cpSpaceRemoveShape(space, s);
    cpShapeFree(s);
  }
  for (cpBody* b : bodies) {
    cpSpaceRemoveBody(space, b);
    freeBody(b);
  }
  cpSpaceFree(space);
  return why;
}

}  // namespace eng::physics_pairs
