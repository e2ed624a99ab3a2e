// The frame loop and the engine's global state: view, backend, asset folder, the running scene
// and scene changes through a fade to black and back.
#include "engine/engine.h"

#include <algorithm>
#include <cmath>

#include "engine/backend.h"
#include "engine/http.h"
#include "engine/input.h"
#include "engine/node_internal.h"
#include "engine/physics.h"
#include "engine/texture.h"
#include "engine/trace.h"

namespace eng {

void View::setDesignResolution(float w, float h, ResolutionPolicy p) {
  (void)p;
  design_ = {w, h};
}

namespace engine {

namespace {
constexpr float kFrameSeconds = 1.0f / 60.0f;

struct Fade {
  bool active = false;
  bool takenOver = false;  // false: fading out the old scene; true: fading in the new one
  int halfFrames = 0;
  int elapsed = 0;
  Ref<Scene> next;
};

struct State {
  std::unique_ptr<View> view;
  Backend* backend = nullptr;
  std::string assetDir;
  std::string textLanguage;
  double frameInterval = 1.0 / 60.0;
  uint64_t frame = 0;
  bool loopRunning = true;
  bool quitRequested = false;
  Ref<Scene> running;
  Fade fade;
  Ref<Node> overlay;
  size_t nodesLastWalk = 0;  // room kept for the next walk's snapshot
};
// Never destroyed: scenes still held at exit must not be torn down after the other engine
// globals they call into.
State& st() {
  static State* s = new State;
  return *s;
}

void traceScene(Scene* s) {
  trace::event("scene", [s](JsonWriter& w) { w.field("name", s->sceneName()); });
}

// Stops everything in a scene that leaves the screen, so that nothing of it runs again and the
// references its actions hold are let go.
void retire(Ref<Scene> old) {
  if (!old) return;
  old->stopAllActions();
  old->unscheduleUpdate();
  old->removeAllChildren(true);
}

void takeOver(Ref<Scene> next) {
  Ref<Scene> old = std::move(st().running);
  st().running = next;
  traceScene(next.get());
  retire(std::move(old));
  // The old scene's pictures that the new one does not hold or preload leave the GPU and memory.
  textures::releaseUnused();
}

// Runs at the start of every frame: moves a fade on, and hands over at its middle.
void advanceFade() {
  Fade& f = st().fade;
  if (!f.active) return;
  ++f.elapsed;
  if (!f.takenOver) {
    if (f.elapsed < f.halfFrames) return;
    f.takenOver = true;
    f.elapsed = 0;
    takeOver(std::move(f.next));
    if (f.halfFrames == 0) f.active = false;
  } else if (f.elapsed >= f.halfFrames) {
    f.active = false;
  }
}

void collect(Node* n, std::vector<Ref<Node>>& out) {
  out.emplace_back(n);
  for (auto& c : n->children()) collect(c.get(), out);
}

// Every node of the scene, held for the walk (a step may remove nodes as it goes).
std::vector<Ref<Node>> snapshot(Scene* scene) {
  std::vector<Ref<Node>> nodes;
  nodes.reserve(st().nodesLastWalk);
  collect(scene, nodes);
  st().nodesLastWalk = nodes.size();
  return nodes;
}

bool live(Node* n) {
  return n->scene() && n->scene() == activeScene() && !n->paused();
}

// Frame step 2: every action of the running scene that was run before this frame moves on 1/60 s.
void advanceActions(Scene* scene) {
  std::vector<Ref<Node>> nodes = snapshot(scene);
  const uint64_t now = st().frame;
  std::vector<Ref<Action>> due;
  for (auto& node : nodes) {
    auto& list = node->internal()->actions;
    if (list.empty()) continue;
    due.clear();
    for (auto& r : list)
      if (r.runOnFrame < now) due.push_back(r.action);
    for (auto& action : due) {
      if (!live(node)) break;
      auto find = [&] {
        return std::find_if(list.begin(), list.end(),
                            [&](const Node::Internal::Running& r) { return r.action == action; });
      };
      auto it = find();
      if (it == list.end()) continue;  // stopped by an earlier action this frame
      uint64_t ticks = ++it->ticks;
      action->advanceTo(static_cast<double>(ticks) / 60.0);
      if (action->done() || action->cancelled()) {
        it = find();
        if (it != list.end()) list.erase(it);
      }
    }
  }
}

// Frame step 3: particles and the per-frame updates of the running scene's nodes.
void advanceUpdates(Scene* scene) {
  std::vector<Ref<Node>> nodes = snapshot(scene);
  const uint64_t now = st().frame;
  for (auto& node : nodes) {
    if (!live(node)) continue;
    node->stepContent(kFrameSeconds);
    const auto* in = node->internal();
    if (in->updateScheduled && in->updateFromFrame <= now && live(node))
      node->update(kFrameSeconds);
  }
}
}  // namespace

View* view() {
  return st().view.get();
}
void setView(std::unique_ptr<View> v) {
  st().view = std::move(v);
}

Size visibleSize() {
  return st().view ? st().view->designSize() : kDesignSize;
}
Vec2 visibleOrigin() {
  return {0, 0};
}
void setFrameInterval(double seconds) {
  if (seconds > 0) st().frameInterval = seconds;
}
double frameInterval() {
  return st().frameInterval;
}
uint64_t frame() {
  return st().frame;
}

void runScene(Scene* s) {
  if (!s) return;
  if (!st().running && !st().fade.active) {
    st().running = s;
    traceScene(s);
    return;
  }
  replaceScene(s, 0);
}

void replaceScene(Scene* s, float fadeSeconds) {
  if (!s) return;
  if (!st().running) return runScene(s);
  Fade& f = st().fade;
  int half = static_cast<int>(std::lround(std::max(0.0f, fadeSeconds) * 60.0f / 2.0f));
  if (f.active && !f.takenOver) {
    f.next = s;  // still fading out: the newer scene takes the place of the pending one
    return;
  }
  f.active = true;
  f.takenOver = false;
  f.halfFrames = half;
  f.elapsed = 0;
  f.next = s;
}

Scene* runningScene() {
  return st().running.get();
}

Scene* activeScene() {
  const Fade& f = st().fade;
  if (f.active && !f.takenOver) return nullptr;
  return st().running.get();
}

float fadeAmount() {
  const Fade& f = st().fade;
  if (!f.active || f.halfFrames == 0) return f.active ? 1.0f : 0.0f;
  float p =
      std::clamp(static_cast<float>(f.elapsed) / static_cast<float>(f.halfFrames), 0.0f, 1.0f);
  return f.takenOver ? 1.0f - p : p;
}

void stopFrameLoop() {
  st().loopRunning = false;
}
void startFrameLoop() {
  st().loopRunning = true;
}
bool frameLoopRunning() {
  return st().loopRunning;
}

void stepFrame() {
  if (!st().loopRunning) return;
  ++st().frame;
  advanceFade();
  input::deliver();
  http::deliver();
  if (Ref<Scene> s = activeScene()) advanceActions(s);
  if (Ref<Scene> s = activeScene()) advanceUpdates(s);
  if (Ref<Scene> s = activeScene())
    if (PhysicsWorld* w = s->physicsWorld()) w->stepFrame();
  if (Ref<Node> o = st().overlay) o->update(kFrameSeconds);
}

void setOverlay(Ref<Node> overlay) {
  st().overlay = std::move(overlay);
}
Node* overlay() {
  return st().overlay.get();
}

void requestQuit() {
  st().quitRequested = true;
}
bool quitRequested() {
  return st().quitRequested;
}

void setBackend(Backend* b) {
  // Workers decoding ahead use the backend they were started with.
  if (b != st().backend) textures::finishDecodingAhead();
  st().backend = b;
}
Backend* backend() {
  return st().backend;
}
void setAssetDir(const std::string& dir) {
  st().assetDir = dir;
}
const std::string& assetDir() {
  return st().assetDir;
}
void setTextLanguage(const std::string& tag) {
  st().textLanguage = tag;
}
const std::string& textLanguage() {
  return st().textLanguage;
}
std::string assetPath(const std::string& file) {
  if (st().assetDir.empty() || (!file.empty() && file[0] == '/')) return file;
  return st().assetDir + "/" + file;
}

void reset() {
  State& s = st();
  Ref<Scene> next = std::move(s.fade.next);
  s.fade = {};
  retire(std::move(next));
  retire(std::move(s.running));
  s.overlay = nullptr;
  input::removeAll();
  textures::clear();
  s.frame = 0;
  s.loopRunning = true;
  s.quitRequested = false;
}

}  // namespace engine
}  // namespace eng
