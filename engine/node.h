// The scene graph: nodes and their kinds (layer, scene, sprite, nine-slice sprite, label,
// particle system). Nodes are reference-counted and kept alive by their parent and by every
// array or field that holds them. A node removed from the scene but still held stays a valid
// object; acting on it has no visible effect.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry.h"
#include "engine/object.h"
#include "engine/texture.h"

namespace eng {

class Action;
class PhysicsBody;
class PhysicsWorld;
class Renderer;
class JsonWriter;

class Node : public Object {
 public:
  Node();
  ~Node() override;
  static Ref<Node> create();

  // --- transform (position in the parent's space; rotation in degrees, clockwise on screen)
  Vec2 position() const { return position_; }
  float x() const { return position_.x; }
  float y() const { return position_.y; }
  void setPosition(Vec2 p);
  void setPosition(float x, float y) { setPosition({x, y}); }
  float scale() const { return scaleX_; }  // the x scale when the two differ
  float scaleX() const { return scaleX_; }
  float scaleY() const { return scaleY_; }
  void setScale(float s) { scaleX_ = scaleY_ = s; }
  void setScale(float sx, float sy) { scaleX_ = sx, scaleY_ = sy; }
  void setScaleX(float s) { scaleX_ = s; }
  void setScaleY(float s) { scaleY_ = s; }
  float rotation() const { return rotation_; }
  void setRotation(float deg) { rotation_ = deg; }
  // Size of the node's content before scaling; sprites take it from their texture.
  Size contentSize() const { return contentSize_; }
  virtual void setContentSize(Size s) { contentSize_ = s; }
  // Anchor as a fraction of the content size: (0.5, 0.5) for sprites and labels'
  // defaults, (0, 0) for layers and scenes.
  Vec2 anchor() const { return anchor_; }
  void setAnchor(Vec2 a) { anchor_ = a; }

  // --- appearance
  // 0-255, read back exactly as set. Opacity multiplies down the tree when drawing.
  int opacity() const { return opacity_; }
  void setOpacity(int o);
  Color3 color() const { return color_; }
  void setColor(Color3 c) { color_ = c; }
  bool visible() const { return visible_; }
  void setVisible(bool v) { visible_ = v; }

  // A number no other node of this run has had: it names a node to something that watches it
  // without holding it (an address can come back for another node once this one is gone).
  uint64_t serial() const { return serial_; }

  // --- hierarchy
  int tag() const { return tag_; }
  void setTag(int t) { tag_ = t; }
  int localZOrder() const { return z_; }
  void setLocalZOrder(int z);  // ties keep the order of adding
  void addChild(Node* child, int z = 0);
  void addChild(Node* child, int z, int tag) {
    child->setTag(tag);
    addChild(child, z);
  }
  // With cleanup: stops the node's actions and updates and takes its body (and its
  // descendants' bodies) out of the physics world.
  void removeFromParent(bool cleanup = true);
  void removeChild(Node* child, bool cleanup = true);
  void removeAllChildren(bool cleanup = true);
  Node* parent() const { return parent_; }
  const std::vector<Ref<Node>>& children() const { return children_; }
  Node* childByTag(int tag) const;
  // The scene this node is part of now, or null.
  class Scene* scene() const;
  bool running() const { return scene() != nullptr; }

  // --- physics: the body moves the node; the body's position is the node's position in
  // its parent's space (the game keeps every body under one layer).
  void setBody(PhysicsBody* body);
  PhysicsBody* body() const { return body_.get(); }

  // --- actions and per-frame updates
  void runAction(Action* action);
  void stopAllActions();
  void stopAction(Action* action);
  int runningActionCount() const;
  // Calls update() once every frame from the next frame on.
  void scheduleUpdate();
  void unscheduleUpdate();
  virtual void update(float dt) { (void)dt; }
  // Pauses this node's own updates and actions (not its children's).
  void pause();
  void resume();
  bool paused() const { return paused_; }

  // --- coordinate conversion between this node's space and the scene's (world) space
  Vec2 toWorld(Vec2 local) const;
  Vec2 toLocal(Vec2 world) const;
  // Maps this node's own space (origin at the bottom-left of its content box) into its
  // parent's: translate(position) * rotate * scale * translate(-anchor * contentSize).
  Transform toParentTransform() const;

  // Draws the node's own content (children are drawn by the renderer's walk).
  virtual void draw(Renderer& r, const Transform& t, int opacity);
  // Writes the node's fields for the state dump (scene layers override this).
  virtual void dumpState(JsonWriter& out) const { (void)out; }

  // Engine internals: the action and update lists that the frame loop advances.
  struct Internal;
  Internal* internal() const { return internal_; }
  // Engine internal, frame step 3: advances the node's own content (particles) by one frame
  // while the node is in the running scene and not paused.
  virtual void stepContent(float dt) { (void)dt; }

 protected:
  virtual void onEnterScene() {}
  virtual void onExitScene() {}

 private:
  friend class Scene;
  friend class PhysicsWorld;
  friend class PhysicsBody;
  // The physics step moves the node without pushing the position back to the body.
  void setPositionFromBody(Vec2 p) { position_ = p; }
  void setParent(Node* p) { parent_ = p; }
  void enterScene(Scene* s);
  void exitScene();
  void cleanup();

  Vec2 position_;
  float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
  Size contentSize_;
  Vec2 anchor_{0.5f, 0.5f};
  int opacity_ = 255;
  Color3 color_;
  bool visible_ = true;
  uint64_t serial_;
  int tag_ = -1;
  int z_ = 0;
  unsigned arrival_ = 0;
  Node* parent_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<Ref<Node>> children_;
  Ref<PhysicsBody> body_;
  bool paused_ = false;
  Internal* internal_ = nullptr;
};

// A full-screen node (content size = the visible size, anchor at the origin).
class Layer : public Node {
 public:
  Layer();
  // The set-up step; derived screens override it and call the base first.
  virtual bool init();
  // The name of the screen for the trace ("title", "battle", ...); a scene holding this layer
  // reports it when it starts running.
  virtual const char* sceneName() const { return "scene"; }
};

// The root of what is shown; optionally owns a physics world.
class Scene : public Node {
 public:
  Scene();
  ~Scene() override;
  static Ref<Scene> create();
  static Ref<Scene> createWithPhysics();
  PhysicsWorld* physicsWorld() const { return world_.get(); }
  // The name the trace gives the scene: by default the first of its layers' names other than
  // "scene", else "scene".
  virtual const char* sceneName() const;
  // The first of the scene's children that is a T (its screen's layer, a panel over it, a
  // notice), or null.
  template <class T>
  T* layer() const {
    for (const Ref<Node>& child : children())
      if (auto* found = dynamic_cast<T*>(child.get())) return found;
    return nullptr;
  }

 private:
  std::unique_ptr<PhysicsWorld> world_;
};

// The factories of the screens: a layer just made (by its own create(), which may call a private
// constructor) after its set-up, or null when the set-up fails ...
template <class L>
Ref<L> setUp(L* made) {
  Ref<L> layer(made);
  if (!layer->init()) return nullptr;
  return layer;
}
// ... and a scene holding such a layer as its only child (left empty when there is none).
inline Ref<Scene> sceneHolding(Ref<Scene> scene, Ref<Layer> layer) {
  if (layer) scene->addChild(layer);
  return scene;
}

class Sprite : public Node {
 public:
  Sprite();
  // A sprite of the picture in the file (through the texture cache).
  static Ref<Sprite> create(const std::string& fileName);
  static Ref<Sprite> createWithTexture(Texture* texture);
  // A sprite with no picture and the given content size (draws nothing).
  static Ref<Sprite> createEmpty(Size contentSize = {});

  Texture* texture() const { return texture_; }
  // Shows another texture; the content size follows the texture's size.
  virtual void setTexture(Texture* texture);
  void setTexture(const std::string& fileName) { setTexture(textures::get(fileName)); }
  void setFlippedX(bool f) { flippedX_ = f; }
  bool flippedX() const { return flippedX_; }

  void draw(Renderer& r, const Transform& t, int opacity) override;

 protected:
  Texture* texture_ = nullptr;  // owned by the texture cache
  bool flippedX_ = false;

 private:
  Ref<Texture> keepTexture_;  // keeps the texture valid even after the cache is cleared
};

// A sprite drawn in nine slices: the caps keep their size while the middle stretches.
class NineSliceSprite : public Sprite {
 public:
  // Caps are the given insets in pixels from each edge of the picture.
  static Ref<NineSliceSprite> create(const std::string& fileName, float capLeft, float capRight,
                                     float capTop, float capBottom);
  // With the picture's own default: caps of a quarter of each side.
  static Ref<NineSliceSprite> create(const std::string& fileName);
  void setWidth(float w) { setContentSize({w, contentSize().height}); }
  void setTexture(Texture* texture) override;
  void draw(Renderer& r, const Transform& t, int opacity) override;

 private:
  float capLeft_ = 0, capRight_ = 0, capTop_ = 0, capBottom_ = 0;
};

// A text label drawn in a system font. The font name is matched as a family name against the
// installed fonts together with the characters of the text, so every label finds a font that
// draws all of its characters.
class Label : public Node {
 public:
  Label();
  ~Label() override;
  static Ref<Label> create(const std::string& text, const std::string& fontName, float fontSize);
  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  const std::string& fontName() const { return fontName_; }
  float fontSize() const { return fontSize_; }
  // The text's size, rasterised now if it changed since it was last drawn: for a layout that
  // needs it before the next frame (a label scaled to fit its plate).
  Size textSize();

  void draw(Renderer& r, const Transform& t, int opacity) override;

  // Rasterised text, remade when the text changes (backend-owned).
  Ref<Texture> rendered;

 private:
  void rerender();
  std::string text_, fontName_;
  float fontSize_ = 12;
  int margin_ = 0;     // outline pixels around the text in `rendered`
  bool dirty_ = true;  // the text changed since it was last rasterised
};

// A particle system read from a property-list definition file that names its own particle
// texture. Particles live in the parent's space: moving the system moves where new particles
// are born, not the particles already out.
class ParticleSystem : public Node {
 public:
  ParticleSystem();
  ~ParticleSystem() override;
  struct Definition;
  // A definition that cannot be read is named once on standard error and defaults are used.
  static Ref<ParticleSystem> create(const std::string& fileName);
  // A system of a definition already read.
  static Ref<ParticleSystem> create(std::shared_ptr<const Definition> definition);
  // Reads a definition from the bytes of its file (`fileName` names it in messages): what does
  // not read keeps its default, said once on standard error.
  static std::shared_ptr<const Definition> readDefinition(std::string_view text,
                                                          const std::string& fileName);

  // Emission time in seconds; -1 emits until stopped.
  float duration() const;
  void setDuration(float seconds);
  // Starts emitting again from the beginning, clearing the particles out.
  void restart();
  // Stops emitting; particles already out live on.
  void stop();
  // True while the system emits.
  bool active() const;
  int particleCount() const;

  void draw(Renderer& r, const Transform& t, int opacity) override;
  void stepContent(float dt) override;

  struct State;

 private:
  State* state_ = nullptr;
};

// Draws a tree as the screen shows it: invisible nodes (and their children) are skipped,
// children with a negative local z before their parent and the rest after it, opacity
// multiplying down the tree. `parent` maps the root's parent space to design points.
void drawTree(Node* root, Renderer& r, const Transform& parent = {}, int parentOpacity = 255);

}  // namespace eng
