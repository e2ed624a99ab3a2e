// The world's two searches for touching pairs (by masks, the default; Chipmunk's tree) on a
// crowded walled box: two sides that meet each other but not themselves and loners that meet
// only loners, some bodies whose masks change while they move, some disabled and enabled again,
// some destroyed in a contact. Both must report the same contacts
// in the same order and move every body alike, to the last bit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/physics.h"

namespace eng {
namespace {

constexpr int kEnemy = 2, kPlayer = 4, kWall = 8, kLoner = 16;

struct Played {
  std::vector<std::string> contacts;  // "frame:a-b" in the order the callback heard them
  std::vector<Vec2> positions;        // every body after every frame
};

Played play(PhysicsWorld::Pairing pairing) {
  Ref<Scene> scene = Scene::createWithPhysics();
  PhysicsWorld* world = scene->physicsWorld();
  world->setPairingForTests(pairing);
  world->setSpeed(20);
  world->setGravity({0, -40});
  Ref<Node> layer = Node::create();
  scene->addChild(layer);
  auto masks = [](PhysicsBody* b, int category, int others) {
    b->setCategoryMask(category);
    b->setCollisionMask(others);
    b->setContactTestMask(others);
  };

  Ref<Node> walls = Node::create();
  walls->setPosition({300, 300});
  layer->addChild(walls);
  walls->setBody(PhysicsBody::edgeBox({600, 600}, {1, 0.5f, 0.1f}, 1));
  walls->body()->setDynamic(false);
  masks(walls->body(), kWall, kEnemy | kPlayer | kLoner);
  walls->setTag(0);

  std::vector<Ref<Node>> nodes;
  for (int i = 0; i < 120; ++i) {
    Ref<Node> n = Node::create();
    n->setPosition(
        {30 + static_cast<float>((i * 37) % 540), 30 + static_cast<float>((i * 53) % 540)});
    layer->addChild(n);
    const int kind = i % 3;  // enemy-side shots, player-side bodies, loners meeting only loners
    Ref<PhysicsBody> b =
        kind == 1 && i % 2 ? PhysicsBody::polygon({{-12, -10}, {12, -10}, {0, 14}}, {2, 0.4f, 0.2f})
                           : PhysicsBody::circle(8, {1, i % 4 ? 0.9f : 10.9f, 5});
    b->setRotationEnabled(i % 5 != 0);
    b->setGravityEnabled(i % 2 == 0);
    b->setLinearDamping(static_cast<float>(i % 7) / 10);
    b->setVelocityLimit(200);
    masks(b.get(),
          kind == 0   ? kEnemy
          : kind == 1 ? kPlayer
                      : kLoner,
          kind == 0   ? kPlayer | kWall
          : kind == 1 ? kEnemy | kWall
                      : kLoner | kWall);
    n->setBody(b);  // masks first, as the battle sets them
    b->setVelocity(
        {static_cast<float>((i * 29) % 200) - 100, static_cast<float>((i * 71) % 200) - 100});
    n->setTag(i + 1);
    nodes.push_back(n);
  }

  Played run;
  int frame = 0;
  world->setContactBegin([&](const Contact& c) {
    run.contacts.push_back(std::to_string(frame) + ":" + std::to_string(c.nodeA->tag()) + "-" +
                           std::to_string(c.nodeB->tag()));
    // Now and then a contact takes a body out, as a shot bursts.
    if (c.nodeA->tag() % 11 == 0 && c.nodeA->parent()) c.nodeA->removeFromParent(true);
    return true;
  });
  for (frame = 0; frame < 600; ++frame) {
    // Masks change on the way (a fallen hero meets nothing), bodies are disabled and come back.
    if (frame == 150)
      for (int i = 1; i < 120; i += 6) {
        masks(nodes[i]->body(), kLoner, kLoner | kWall);
        nodes[i]->body()->setVelocity({0, -150});  // into the loners lying on the floor
      }
    if (frame == 250)
      for (int i = 0; i < 120; i += 8) nodes[i]->body()->setEnabled(false);
    if (frame == 350)
      for (int i = 0; i < 120; i += 8) nodes[i]->body()->setEnabled(true);
    if (frame == 400)
      for (int i = 4; i < 120; i += 13) masks(nodes[i]->body(), 0, kEnemy | kWall);
    world->stepFrame();
    for (const Ref<Node>& n : nodes) run.positions.push_back(n->position());
  }
  world->setContactBegin(nullptr);
  scene->removeAllChildren(true);
  return run;
}

TEST(PhysicsPairing, BothSearchesReportTheSameContactsInTheSameOrderAndMoveBodiesAlike) {
  const Played tree = play(PhysicsWorld::Pairing::Tree);
  const Played masks = play(PhysicsWorld::Pairing::ByMasks);
  EXPECT_GT(tree.contacts.size(), 1000u) << "the box should be crowded";
  ASSERT_EQ(masks.contacts.size(), tree.contacts.size());
  for (size_t i = 0; i < tree.contacts.size(); ++i)
    ASSERT_EQ(masks.contacts[i], tree.contacts[i]) << "contact " << i;
  ASSERT_EQ(masks.positions.size(), tree.positions.size());
  for (size_t i = 0; i < tree.positions.size(); ++i) {
    ASSERT_EQ(masks.positions[i].x, tree.positions[i].x)
        << "body " << i % 120 << " frame " << i / 120;
    ASSERT_EQ(masks.positions[i].y, tree.positions[i].y)
        << "body " << i % 120 << " frame " << i / 120;
  }
}

}  // namespace
}  // namespace eng
