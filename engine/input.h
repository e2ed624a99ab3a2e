// Single-touch input. Locations are in design-screen points (origin bottom-left, y up).
// A listener that claims a touch in began (returns true) gets its moved and ended events, and
// when it swallows, listeners after it never see that touch.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/object.h"

namespace eng {

class Backend;
class Node;

struct Touch {
  int id = 0;
  Vec2 location;       // now
  Vec2 startLocation;  // where it went down
};

class TouchListener : public Object {
 public:
  static Ref<TouchListener> create() { return make<TouchListener>(); }
  bool swallow = true;
  std::function<bool(const Touch&)> began;
  std::function<void(const Touch&)> moved;
  std::function<void(const Touch&)> ended;
  std::function<void(const Touch&)> cancelled;
};

namespace input {
// Fixed priority: lower numbers are asked first; fixed listeners come before scene-graph ones.
void addListener(TouchListener* l, int fixedPriority);
// Scene-graph priority: asked while the node is in the running scene, front-most node first.
void addListener(TouchListener* l, Node* node);
void removeListener(TouchListener* l);
// Every listener, queued event and the key and focus handlers.
void removeAll();

// Backends and scripts feed events here; they are delivered at the start of the next frame.
enum class Phase { Began, Moved, Ended, Cancelled };
void queue(Phase phase, Vec2 location, int id = 0);
// Delivers the queued events (frame step 1). Nothing is delivered while no scene is active
// (the first half of a scene fade): those events are dropped.
void deliver();
// Keys and the keyboard focus. The window's key presses and focus changes, and the scripts'
// `key` and `focus` commands, queue here; they go to the program's handlers at the start of the
// next frame, in order with the touches, whether or not a scene is active.
// Enter also stands for Space, and Escape for Backspace (the window delivers them so); the arrows
// and Enter move and press the menus' focus.
enum class Key { Escape, P, M, F11, F3, Enter, Up, Down, Left, Right };
// The script names: "escape", "p", "m", "f11", "f3", "enter", "up", "down", "left", "right".
const char* keyName(Key key);
bool keyNamed(const std::string& name, Key& out);
// A key as the window delivers it: the backend's own keys first (Backend::takeKey of `taker`,
// else of the engine's backend), the rest queued for the game.
void pressKey(Key key);
void pressKey(Key key, Backend& taker);
void queueKey(Key key);
void queueFocus(bool focused);
// The names of every key, as a script writes them, joined by '|'.
std::string keyNames();
// A touch down and up at once at the location, delivered now to the listeners as a tap there
// would be. The menus' keyboard focus presses its buttons so: the key that asked is the input,
// so nothing of this passes the queue.
void tapNow(Vec2 location);
// One handler each (the program shell's); none set: the events are dropped.
void setKeyHandler(std::function<void(Key)> handler);
void setFocusHandler(std::function<void(bool focused)> handler);

// What goes into the queue, as a recording of the run sees it: every touch as it is queued, every
// key press as the window delivers it (the backend's own keys too), every focus change. Replayed
// on the same frames, they give the same run.
struct Queued {
  enum class Kind { Touch, Key, Focus };
  Kind kind = Kind::Touch;
  Phase phase = Phase::Began;  // a touch's
  Vec2 location;               // a touch's
  Key key = Key::Escape;       // a key press's
  bool focused = false;        // a focus change's
};
// Watchers (the run's recording, the battles' replays) are told of each event as it comes in,
// in the order they were added. Kept across removeAll, which their owners do not see: each owner
// removes its own by the number it was given.
int addQueueWatcher(std::function<void(const Queued&)> watcher);
void removeQueueWatcher(int id);

// Engine internal: a node is going away; its scene-graph listeners are removed.
void nodeDestroyed(Node* node);
}  // namespace input

}  // namespace eng
