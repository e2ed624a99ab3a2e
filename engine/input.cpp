// Touch delivery: listeners at a fixed priority or at their node's place in the running scene,
// claiming and swallowing single touches; events queue up and go out at the start of a frame.
#include "engine/input.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/node.h"

namespace eng::input {

namespace {

// One registration. A fixed entry sorts by `priority` and has no node; a scene-graph entry ignores
// `priority` and takes its place from `node`. Both addListener overloads remove the listener
// first, so it has at most one entry.
struct Entry {
  Ref<TouchListener> listener;
  bool fixed = true;
  int priority = 0;
  Node* node = nullptr;  // scene-graph listeners; cleared through nodeDestroyed
  unsigned order = 0;    // order of adding, for ties
};

// Touches, keys and focus changes share one queue so that they go out in the order they came. Key
// and focus events fill `phase`, `location` and `id` with placeholders that deliver() does not
// read.
struct Event {
  enum class Kind { Touch, Key, Focus };
  Phase phase;
  Vec2 location;
  int id;
  Kind kind = Kind::Touch;
  Key key = Key::Escape;
  bool focused = false;
};

constexpr struct {
  Key key;
  const char* name;
} kKeyNames[] = {
    {Key::Escape, "escape"}, {Key::P, "p"},         {Key::M, "m"},   {Key::F11, "f11"},
    {Key::F3, "f3"},         {Key::Enter, "enter"}, {Key::Up, "up"}, {Key::Down, "down"},
    {Key::Left, "left"},     {Key::Right, "right"},
};

// The touch id of a tap pressed for the keyboard, apart from every finger's.
constexpr int kTapId = -1;

// A touch between its Began and its end: only the listeners in `claimedBy` hear of its later
// phases.
struct TouchState {
  Vec2 start;
  std::vector<Ref<TouchListener>> claimedBy;
};

struct State {
  std::vector<Entry> entries;
  unsigned added = 0;
  std::vector<Event> queued;
  std::map<int, TouchState> touches;
  std::function<void(Key)> keyHandler;
  std::function<void(bool)> focusHandler;
  // Not cleared by removeAll: a watcher stays until removeQueueWatcher is called with its id.
  std::vector<std::pair<int, std::function<void(const Queued&)>>> watchers;
  int watchersAdded = 0;
};
// Never destroyed: nodes that outlive main() still tell it when they go.
State& st() {
  static State* s = new State;
  return *s;
}

// Handlers may remove listeners in the middle of a delivery, so deliverOne asks this again before
// each call.
bool listed(const TouchListener* l) {
  auto& e = st().entries;
  return std::any_of(e.begin(), e.end(), [l](const Entry& x) { return x.listener.get() == l; });
}

// Draw order of the running scene's nodes: children with negative z before their parent.
void drawOrder(Node* n, std::map<const Node*, int>& rank, int& next) {
  // A hidden node leaves its whole subtree without a rank, and askingOrder then drops the
  // listeners there.
  if (!n->visible()) return;
  const auto& kids = n->children();
  size_t i = 0;
  // Relies on the children being sorted by z, since it stops at the first that is not negative.
  // With children at z -1, 0 and 2, the ranks are 0 for the first, 1 for the parent, then 2 and 3.
  for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i) drawOrder(kids[i], rank, next);
  rank[n] = next++;
  for (; i < kids.size(); ++i) drawOrder(kids[i], rank, next);
}

// The listeners to ask about a new touch, in order: fixed ones by priority, then scene-graph
// ones front-most first.
std::vector<Ref<TouchListener>> askingOrder(Scene* scene) {
  // These point into `entries` and hold only while it is unchanged; no handler runs here, and the
  // result carries its own references.
  std::vector<const Entry*> fixed, graph;
  for (auto& e : st().entries) (e.fixed ? fixed : graph).push_back(&e);
  std::stable_sort(fixed.begin(), fixed.end(), [](const Entry* a, const Entry* b) {
    return a->priority != b->priority ? a->priority < b->priority : a->order < b->order;
  });
  std::map<const Node*, int> rank;
  if (!graph.empty() && scene) {
    int next = 0;
    drawOrder(scene, rank, next);
  }
  // Goes before the sort, whose rank[] lookups would otherwise insert rank 0 for a node that is
  // hidden or outside the scene. Without a scene, every scene-graph listener is dropped.
  std::erase_if(graph, [&](const Entry* e) { return !e->node || !rank.count(e->node); });
  // A higher rank is drawn later, so it lies in front and is asked first. Listeners on the same
  // node tie and keep their order in `entries`.
  std::stable_sort(graph.begin(), graph.end(),
                   [&](const Entry* a, const Entry* b) { return rank[a->node] > rank[b->node]; });
  std::vector<Ref<TouchListener>> out;
  for (auto* e : fixed) out.push_back(e->listener);
  for (auto* e : graph) out.push_back(e->listener);
  return out;
}

void deliverOne(const Event& ev, Scene* scene) {
  auto& touches = st().touches;
  if (ev.phase == Phase::Began) {
    TouchState& ts = touches[ev.id];
    ts.start = ev.location;
    ts.claimedBy.clear();
    Touch t{ev.id, ev.location, ev.location};
    for (auto& l : askingOrder(scene)) {
      if (!listed(l.get()) || !l->began) continue;  // removed by an earlier listener
      if (!l->began(t)) continue;
      // Looked up again instead of through `ts`: the handler may have called removeAll or tapNow,
      // which can erase this touch and leave `ts` dangling.
      touches[ev.id].claimedBy.push_back(l);
      // Swallowing counts only after a claim; a listener whose `began` returned false never stops
      // the ones behind it.
      if (l->swallow) break;
    }
    return;
  }
  auto it = touches.find(ev.id);
  if (it == touches.end()) return;
  Touch t{ev.id, ev.location, it->second.start};
  auto claimed = it->second.claimedBy;  // a handler may end or replace this touch
  // Erased before the handlers run, so that a touch they start under the same id is not lost
  // afterwards.
  if (ev.phase != Phase::Moved) touches.erase(it);
  for (auto& l : claimed) {
    if (!listed(l.get())) continue;
    switch (ev.phase) {
      case Phase::Moved:
        if (l->moved) l->moved(t);
        break;
      case Phase::Ended:
        if (l->ended) l->ended(t);
        break;
      case Phase::Cancelled:
        // A listener without a `cancelled` handler gets `ended` instead, so it still learns that
        // the touch is over.
        if (l->cancelled)
          l->cancelled(t);
        else if (l->ended)
          l->ended(t);
        break;
      case Phase::Began:
        break;
    }
  }
}
}  // namespace

void addListener(TouchListener* l, int fixedPriority) {
  if (!l) return;
  removeListener(l);
  st().entries.push_back({Ref<TouchListener>(l), true, fixedPriority, nullptr, ++st().added});
}

// The node is held as a bare pointer, so nodeDestroyed must be called before it goes; that removes
// the entry.
void addListener(TouchListener* l, Node* node) {
  if (!l || !node) return;
  removeListener(l);
  st().entries.push_back({Ref<TouchListener>(l), false, 0, node, ++st().added});
}

void removeListener(TouchListener* l) {
  std::erase_if(st().entries, [l](const Entry& e) { return e.listener.get() == l; });
}

void removeAll() {
  st().keyHandler = nullptr;
  st().focusHandler = nullptr;
  st().entries.clear();
  st().queued.clear();
  st().touches.clear();
}

void nodeDestroyed(Node* node) {
  std::erase_if(st().entries, [node](const Entry& e) { return !e.fixed && e.node == node; });
}

namespace {
// Watchers hear of an event when it is queued, before any handler does.
void tellWatchers(const Queued& q) {
  // A copy: a watcher may add or remove watchers.
  const auto watchers = st().watchers;
  for (const auto& [id, watcher] : watchers) watcher(q);
}
}  // namespace

void queue(Phase phase, Vec2 location, int id) {
  Queued q;
  q.phase = phase;
  q.location = location;
  tellWatchers(q);
  st().queued.push_back({phase, location, id});
}

const char* keyName(Key key) {
  for (const auto& k : kKeyNames)
    if (k.key == key) return k.name;
  return "";
}

// The match is exact, so "Escape" is not found; `out` is left alone on false.
bool keyNamed(const std::string& name, Key& out) {
  for (const auto& k : kKeyNames)
    if (name == k.name) {
      out = k.key;
      return true;
    }
  return false;
}

namespace {
void watchKey(Key key) {
  Queued q;
  q.kind = Queued::Kind::Key;
  q.key = key;
  tellWatchers(q);
}
}  // namespace

void pressKey(Key key) {
  if (Backend* backend = engine::backend()) return pressKey(key, *backend);
  watchKey(key);
  queueKey(key);
}

void pressKey(Key key, Backend& taker) {
  // Told before the backend may take the key, so watchers see taken keys too. A direct queueKey
  // does not tell them.
  watchKey(key);
  if (taker.takeKey(key)) return;
  queueKey(key);
}

std::string keyNames() {
  std::string out;
  for (const auto& k : kKeyNames) out += (out.empty() ? "" : "|") + std::string(k.name);
  return out;
}

// Bypasses the queue and its watchers: both phases reach the listeners before this returns.
void tapNow(Vec2 location) {
  Ref<Scene> scene = engine::activeScene();
  if (!scene) return;
  deliverOne({Phase::Began, location, kTapId}, scene);
  deliverOne({Phase::Ended, location, kTapId}, scene);
}

void queueKey(Key key) {
  Event ev{Phase::Began, {}, 0, Event::Kind::Key};
  ev.key = key;
  st().queued.push_back(ev);
}

void queueFocus(bool focused) {
  Queued q;
  q.kind = Queued::Kind::Focus;
  q.focused = focused;
  tellWatchers(q);
  Event ev{Phase::Began, {}, 0, Event::Kind::Focus};
  ev.focused = focused;
  st().queued.push_back(ev);
}

void setKeyHandler(std::function<void(Key)> handler) {
  st().keyHandler = std::move(handler);
}

void setFocusHandler(std::function<void(bool)> handler) {
  st().focusHandler = std::move(handler);
}

int addQueueWatcher(std::function<void(const Queued&)> watcher) {
  const int id = ++st().watchersAdded;
  st().watchers.emplace_back(id, std::move(watcher));
  return id;
}

void removeQueueWatcher(int id) {
  std::erase_if(st().watchers, [id](const auto& w) { return w.first == id; });
}

void deliver() {
  std::vector<Event> events;
  // Swapped out first: what a handler queues meanwhile waits for the next deliver().
  events.swap(st().queued);
  Ref<Scene> scene = engine::activeScene();
  // With no scene the touches under way are forgotten, so their later moves and ends are ignored
  // until a new Began.
  if (!scene) st().touches.clear();
  for (auto& ev : events) {
    switch (ev.kind) {
      case Event::Kind::Key:
        if (auto handler = st().keyHandler) handler(ev.key);  // a copy: it may replace itself
        break;
      case Event::Kind::Focus:
        if (auto handler = st().focusHandler) handler(ev.focused);
        break;
      case Event::Kind::Touch:
        if (scene) deliverOne(ev, scene);
        break;
    }
  }
}

}  // namespace eng::input
