// The scene graph: node hierarchy and draw order, entering and leaving scenes, bodies attached to
// nodes, transforms, and the node kinds other than particle systems (particles.cpp).
#include "engine/node.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "engine/action.h"
#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/node_internal.h"
#include "engine/physics.h"

namespace eng {

namespace {
// Keeps a tree of reference-counted nodes in draw order, passes scene entry and exit down it, and
// builds the transforms that drawing and coordinate conversion use. Each children_ list stays
// sorted by z and then by arrival_, so drawTree can walk it once with the node's own content in
// between. An ordinary node's scene_ is set by enterScene and cleared by exitScene, which also
// move its body into and out of the scene's physics world. Labels put off rasterising until a draw
// or textSize call needs the result.
unsigned g_arrivals = 0;  // order of adding, for draw-order ties
uint64_t g_serials = 0;   // the serials given so far (nodes are made on the main thread only)
}  // namespace

// ---------------------------------------------------------------- Node

Node::Node() : serial_(++g_serials), internal_(new Internal) {}

// A body or child held elsewhere survives this node, so each back pointer to it is cleared.
// Actions are cancelled while internal_, which lists them, still exists.
Node::~Node() {
  input::nodeDestroyed(this);
  for (auto& r : internal_->actions) r.action->cancel();
  delete internal_;
  if (body_) {
    if (body_->world()) body_->world()->remove(body_.get());
    body_->node_ = nullptr;
  }
  // Children held elsewhere outlive their parent: they must not point back at it.
  for (auto& child : children_) {
    // A Scene is its own scene_ from construction, so it is not made to exit here.
    if (child->scene_ && child->scene_ != child.get()) child->exitScene();
    child->parent_ = nullptr;
  }
}

Ref<Node> Node::create() {
  return make<Node>();
}

void Node::setPosition(Vec2 p) {
  position_ = p;
  // The body moves the node back without calling this (setPositionFromBody).
  if (body_) body_->setPosition(p);
}

void Node::setOpacity(int o) {
  opacity_ = std::clamp(o, 0, 255);
}

// Takes the node out and inserts it again with its old arrival_. With siblings 1, 2, 3 at z 0,
// moving 2 to z 5 and back to 0 puts it between 1 and 3 again.
void Node::setLocalZOrder(int z) {
  if (z_ == z) return;
  z_ = z;
  if (!parent_) return;
  auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [this](const Ref<Node>& c) { return c.get() == this; });
  if (it == siblings.end()) return;
  // The list may hold the only reference, so this one keeps the node alive between erase and
  // insert.
  Ref<Node> self = *it;
  siblings.erase(it);
  auto at = std::find_if(siblings.begin(), siblings.end(), [this](const Ref<Node>& c) {
    return c->z_ > z_ || (c->z_ == z_ && c->arrival_ > arrival_);
  });
  siblings.insert(at, self);
}

void Node::addChild(Node* child, int z) {
  if (!child || child == this) return;
  Ref<Node> keep(child);
  // Passing false keeps the child's actions and scheduled update across the move. A child in a
  // scene still leaves it here, and enters again below if the new parent is in one.
  if (child->parent_) child->parent_->removeChild(child, false);
  child->z_ = z;
  child->arrival_ = ++g_arrivals;
  // Ties keep the order of adding: the new child goes after every sibling of the same z.
  auto at = std::find_if(children_.begin(), children_.end(),
                         [z](const Ref<Node>& c) { return c->localZOrder() > z; });
  children_.insert(at, keep);
  // The parent link and list position are in place before enterScene, so onEnterScene sees the
  // node where it belongs.
  child->parent_ = this;
  if (scene_) child->enterScene(scene_);
}

void Node::removeFromParent(bool cleanup) {
  if (parent_) parent_->removeChild(this, cleanup);
}

// Does nothing if the node is not a direct child. The parent link is cleared last, so onExitScene
// can still read parent().
void Node::removeChild(Node* child, bool cleanup) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [child](const Ref<Node>& c) { return c.get() == child; });
  if (it == children_.end()) return;
  Ref<Node> keep = *it;
  children_.erase(it);
  if (child->scene_) child->exitScene();
  if (cleanup) child->cleanup();
  child->parent_ = nullptr;
}

// The list is emptied before any hook runs, so a hook that touches this node's children cannot
// disturb the loop.
void Node::removeAllChildren(bool cleanup) {
  std::vector<Ref<Node>> old;
  old.swap(children_);
  for (auto& child : old) {
    if (child->scene_) child->exitScene();
    if (cleanup) child->cleanup();
    child->parent_ = nullptr;
  }
}

Node* Node::childByTag(int tag) const {
  for (auto& c : children_)
    if (c->tag() == tag) return c.get();
  return nullptr;
}

Scene* Node::scene() const {
  return scene_;
}

void Node::enterScene(Scene* s) {
  scene_ = s;
  if (body_ && s->physicsWorld() && !body_->world()) {
    s->physicsWorld()->add(body_.get());
    // The node's position stays the same; the call is made to hand it to the body.
    setPosition(position_);
  }
  onEnterScene();
  // Children's hooks may change children_, so the loop runs over a copy whose references also keep
  // each child alive.
  auto kids = children_;
  for (auto& c : kids) c->enterScene(s);
}

// scene_ is null before the hook runs, so scene() and running() already report the node as
// outside. Parents leave before their children.
void Node::exitScene() {
  if (body_ && body_->world()) body_->world()->remove(body_.get());
  scene_ = nullptr;
  onExitScene();
  auto kids = children_;
  for (auto& c : kids) c->exitScene();
}

// Applies to the whole subtree. Bodies leave their world but stay attached, so a node added to a
// scene again brings its body back.
void Node::cleanup() {
  stopAllActions();
  unscheduleUpdate();
  if (body_ && body_->world()) body_->world()->remove(body_.get());
  auto kids = children_;
  for (auto& c : kids) c->cleanup();
}

// Keeps body and node paired one to one: the old body forgets this node, and a body attached
// elsewhere is taken from its former node.
void Node::setBody(PhysicsBody* body) {
  if (body_.get() == body) return;
  if (body_) {
    if (body_->world()) body_->world()->remove(body_.get());
    body_->node_ = nullptr;
  }
  body_ = body;
  if (!body_) return;
  // The former node's setBody clears body_->node_, so the new link must be written after it. body_
  // already holds the body, which therefore survives the former node letting go.
  if (body_->node_ && body_->node_ != this) body_->node_->setBody(nullptr);
  body_->node_ = this;
  if (scene_ && scene_->physicsWorld() && !body_->world()) scene_->physicsWorld()->add(body_.get());
  setPosition(position_);
}

// ---------------------------------------------------------------- actions and updates

void Node::runAction(Action* action) {
  if (!action) return;
  Ref<Action> a(action);
  // An action object already used (here or on another node) runs as a fresh copy.
  if (a->target()) a = a->clone();
  a->start(this);
  internal_->actions.push_back({a, engine::frame(), 0});
}

void Node::stopAllActions() {
  // The list is moved out first, so a cancel that reaches back into this node does not change the
  // list being walked.
  auto old = std::move(internal_->actions);
  internal_->actions.clear();
  for (auto& r : old) r.action->cancel();
}

// Matches by pointer, so a copy made by runAction is not found through the original action.
void Node::stopAction(Action* action) {
  auto& list = internal_->actions;
  auto it = std::find_if(list.begin(), list.end(),
                         [action](const Internal::Running& r) { return r.action.get() == action; });
  if (it == list.end()) return;
  Ref<Action> keep = it->action;
  list.erase(it);
  keep->cancel();
}

// Finished actions can still be in the list, so its size alone would count too many.
int Node::runningActionCount() const {
  int n = 0;
  for (auto& r : internal_->actions)
    if (!r.action->done()) ++n;
  return n;
}

// A repeated call keeps the first start frame. Scheduling during frame 10 gives 11.
void Node::scheduleUpdate() {
  if (internal_->updateScheduled) return;
  internal_->updateScheduled = true;
  internal_->updateFromFrame = engine::frame() + 1;
}

void Node::unscheduleUpdate() {
  internal_->updateScheduled = false;
}

void Node::pause() {
  paused_ = true;
}
void Node::resume() {
  paused_ = false;
}

// ---------------------------------------------------------------- transforms

Transform Node::toParentTransform() const {
  double rad = static_cast<double>(rotation_) * std::numbers::pi / 180.0;
  auto c = static_cast<float>(std::cos(rad));
  auto s = static_cast<float>(std::sin(rad));
  Transform t;
  // Clockwise on screen with y up: (1, 0) turns towards (cos, -sin).
  t.a = c * scaleX_;
  t.b = -s * scaleX_;
  t.c = s * scaleY_;
  t.d = c * scaleY_;
  // Moves the anchor point onto position_. With size 100x40, anchor (0.5, 0.5), scale 2, no
  // rotation and position (200, 100), ox is -50 and oy -20, so the origin lands at (100, 60) and
  // the centre at (200, 100).
  float ox = -anchor_.x * contentSize_.width;
  float oy = -anchor_.y * contentSize_.height;
  t.tx = position_.x + t.a * ox + t.c * oy;
  t.ty = position_.y + t.b * ox + t.d * oy;
  return t;
}

namespace {
// A flattened transform, such as one with a zero scale, has no inverse. The all-zero result avoids
// dividing by zero and sends every point to (0, 0).
Transform inverse(const Transform& t) {
  float det = t.a * t.d - t.b * t.c;
  if (std::fabs(det) < 1e-12f) return {0, 0, 0, 0, 0, 0};
  Transform r;
  r.a = t.d / det;
  r.b = -t.b / det;
  r.c = -t.c / det;
  r.d = t.a / det;
  r.tx = -(r.a * t.tx + r.c * t.ty);
  r.ty = -(r.b * t.tx + r.d * t.ty);
  return r;
}

Transform toWorldTransform(const Node* n) {
  Transform t;
  // Each parent goes on the left, so the node's own transform applies first and the root's last.
  for (; n; n = n->parent()) t = n->toParentTransform() * t;
  return t;
}
}  // namespace

Vec2 Node::toWorld(Vec2 local) const {
  return toWorldTransform(this).apply(local);
}
Vec2 Node::toLocal(Vec2 world) const {
  return inverse(toWorldTransform(this)).apply(world);
}

void Node::draw(Renderer& r, const Transform& t, int opacity) {
  (void)r, (void)t, (void)opacity;
}

void drawTree(Node* root, Renderer& r, const Transform& parent, int parentOpacity) {
  if (!root || !root->visible()) return;
  // Integer division rounds down: 128 under 128 gives 64, while 1 under 128 gives 0 and skips the
  // whole subtree.
  int opacity = parentOpacity * root->opacity() / 255;
  if (opacity <= 0) return;
  Transform t = parent * root->toParentTransform();
  // This is the live list, so a draw that adds or removes siblings would shift the indexes used
  // below.
  const auto& kids = root->children();
  size_t i = 0;
  for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i) drawTree(kids[i], r, t, opacity);
  root->draw(r, t, opacity);
  for (; i < kids.size(); ++i) drawTree(kids[i], r, t, opacity);
}

// ---------------------------------------------------------------- Layer and Scene

Layer::Layer() {
  setAnchor({0, 0});
  setContentSize(engine::visibleSize());
}

bool Layer::init() {
  setContentSize(engine::visibleSize());
  return true;
}

Scene::Scene() {
  setAnchor({0, 0});
  setContentSize(engine::visibleSize());
  // A scene counts as inside itself, so addChild makes children enter at once, whether or not the
  // scene is being shown.
  scene_ = this;
}

Scene::~Scene() {
  // Detach the tree while the world still exists: bodies leave it before it goes.
  removeAllChildren(true);
  // world_ is destroyed before the Node base, so the scene's own body must leave it here and not
  // in ~Node.
  setBody(nullptr);
}

Ref<Scene> Scene::create() {
  return make<Scene>();
}

Ref<Scene> Scene::createWithPhysics() {
  Ref<Scene> s = make<Scene>();
  // The world must exist before children are added, because enterScene looks for it only as a node
  // enters.
  s->world_ = std::make_unique<PhysicsWorld>();
  return s;
}

const char* Scene::sceneName() const {
  for (auto& c : children())
    if (auto* layer = dynamic_cast<Layer*>(c.get()))
      if (std::strcmp(layer->sceneName(), "scene") != 0) return layer->sceneName();
  return "scene";
}

// ---------------------------------------------------------------- Sprite

Sprite::Sprite() = default;

Ref<Sprite> Sprite::create(const std::string& fileName) {
  return createWithTexture(textures::get(fileName));
}

Ref<Sprite> Sprite::createWithTexture(Texture* texture) {
  Ref<Sprite> s = make<Sprite>();
  s->setTexture(texture);
  return s;
}

Ref<Sprite> Sprite::createEmpty(Size contentSize) {
  Ref<Sprite> s = make<Sprite>();
  s->setContentSize(contentSize);
  return s;
}

// A null texture leaves the content size as it was, and draw then shows nothing.
void Sprite::setTexture(Texture* texture) {
  texture_ = texture;
  keepTexture_ = texture;
  if (texture_)
    setContentSize({static_cast<float>(texture_->width()), static_cast<float>(texture_->height())});
}

void Sprite::draw(Renderer& r, const Transform& t, int opacity) {
  if (!texture_) return;
  Size size = contentSize();
  Rect src{0, 0, static_cast<float>(texture_->width()), static_cast<float>(texture_->height())};
  if (flippedX_) {
    // Maps x to width - x, so the picture mirrors inside its own box: at width 40, 0 goes to 40
    // and 40 to 0.
    Transform flip{-1, 0, 0, 1, size.width, 0};
    r.drawTexture(texture_, src, size, t * flip, color(), opacity);
  } else {
    r.drawTexture(texture_, src, size, t, color(), opacity);
  }
}

// ---------------------------------------------------------------- NineSliceSprite

Ref<NineSliceSprite> NineSliceSprite::create(const std::string& fileName, float capLeft,
                                             float capRight, float capTop, float capBottom) {
  Ref<NineSliceSprite> s = make<NineSliceSprite>();
  s->capLeft_ = std::max(0.0f, capLeft);
  s->capRight_ = std::max(0.0f, capRight);
  s->capTop_ = std::max(0.0f, capTop);
  s->capBottom_ = std::max(0.0f, capBottom);
  s->setTexture(textures::get(fileName));
  return s;
}

Ref<NineSliceSprite> NineSliceSprite::create(const std::string& fileName) {
  Texture* t = textures::get(fileName);
  float w = static_cast<float>(t->width()), h = static_cast<float>(t->height());
  return create(fileName, w / 4, w / 4, h / 4, h / 4);
}

void NineSliceSprite::setTexture(Texture* texture) {
  Sprite::setTexture(texture);
}

void NineSliceSprite::draw(Renderer& r, const Transform& t, int opacity) {
  if (!texture_) return;
  float tw = static_cast<float>(texture_->width()), th = static_cast<float>(texture_->height());
  // Caps wider than the picture, or than the size drawn, shrink in proportion.
  auto fit = [](float a, float b, float room) {
    // Caps of 30 and 10 with room for 20 become 15 and 5.
    float sum = a + b;
    if (sum > room && sum > 0) return std::pair{a * room / sum, b * room / sum};
    return std::pair{a, b};
  };
  auto [sl, sr] = fit(capLeft_, capRight_, tw);
  auto [st, sb] = fit(capTop_, capBottom_, th);
  Size size = contentSize();
  auto [dl, dr] = fit(sl, sr, size.width);
  auto [dt, db] = fit(st, sb, size.height);
  // With a picture 64 wide, side caps of 16 and a drawn width of 200, the source columns are 16,
  // 32, 16 and the drawn ones 16, 168, 16.
  const float srcX[3] = {0, sl, tw - sr}, srcW[3] = {sl, tw - sl - sr, sr};
  const float srcY[3] = {0, st, th - sb}, srcH[3] = {st, th - st - sb, sb};  // row 0 at the top
  const float dstX[3] = {0, dl, size.width - dr}, dstW[3] = {dl, size.width - dl - dr, dr};
  // Source rows count down from the top but drawn y goes up, so row 0 gets the highest y. Height
  // 100 with caps 10 and 20 gives y 90, 20, 0.
  const float dstY[3] = {size.height - dt, db, 0}, dstH[3] = {dt, size.height - dt - db, db};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      if (srcW[col] <= 0 || srcH[row] <= 0 || dstW[col] <= 0 || dstH[row] <= 0) continue;
      Transform cell = t * Transform{1, 0, 0, 1, dstX[col], dstY[row]};
      r.drawTexture(texture_, {srcX[col], srcY[row], srcW[col], srcH[row]}, {dstW[col], dstH[row]},
                    cell, color(), opacity);
    }
  }
}

// ---------------------------------------------------------------- Label

Label::Label() = default;
Label::~Label() = default;

Ref<Label> Label::create(const std::string& text, const std::string& fontName, float fontSize) {
  Ref<Label> l = make<Label>();
  l->text_ = text;
  l->fontName_ = fontName;
  l->fontSize_ = fontSize;
  return l;
}

void Label::setText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  dirty_ = true;
}

void Label::rerender() {
  // Cleared before the attempt, so text that fails to render is not tried again every frame, only
  // after it changes.
  dirty_ = false;
  rendered.reset();
  Backend* b = engine::backend();
  if (!b || text_.empty()) {
    setContentSize({});
    return;
  }
  Image img;
  if (!b->renderText(text_, fontName_, fontSize_, img) || img.width <= 0 || img.height <= 0) {
    eng::log::report("cannot draw the text of a label in font '%s'", fontName_.c_str());
    setContentSize({});
    return;
  }
  // The label is as large as its text; an outline around it is drawn beyond that size.
  margin_ = std::clamp(img.margin, 0, std::min(img.width, img.height) / 2);
  rendered = make<Texture>("label", img.width, img.height, std::move(img.rgba), false);
  // An image of 104x24 with a margin of 2 gives a label of 100x20.
  setContentSize({static_cast<float>(rendered->width() - 2 * margin_),
                  static_cast<float>(rendered->height() - 2 * margin_)});
}

Size Label::textSize() {
  if (dirty_) rerender();
  return contentSize();
}

void Label::draw(Renderer& r, const Transform& t, int opacity) {
  Transform place = t;
  if (dirty_) {
    // The transform was made with the old size: move it by the anchor's share of the change.
    Size before = contentSize();
    rerender();
    Size after = contentSize();
    // If the size goes from 0x0 to 100x20 with a centred anchor, the shift is (-50, -10), which
    // centres the text on its position in this same frame.
    place = t * Transform{1,
                          0,
                          0,
                          1,
                          -anchor().x * (after.width - before.width),
                          -anchor().y * (after.height - before.height)};
  }
  if (!rendered) return;
  const float m = static_cast<float>(margin_);
  const Size size = contentSize();
  // The quad covers the margin too: for a 100x20 label with margin 2 it is 104x24 and starts at
  // (-2, -2).
  r.drawTexture(
      rendered,
      {0, 0, static_cast<float>(rendered->width()), static_cast<float>(rendered->height())},
      {size.width + 2 * m, size.height + 2 * m}, place * Transform{1, 0, 0, 1, -m, -m}, color(),
      opacity);
}

}  // namespace eng
