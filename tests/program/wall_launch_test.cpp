// Charged launches of the hero into each wall of the stage-1 arena, through the program: from
// the dumps, frame by frame, the hero leaves the wall with the restitution product times its
// approach speed, keeps its speed along the wall, and never sinks into it by more than a
// substep's travel.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/program/e2e_program.h"

namespace {

using e2e::Json;

// The hero's body: restitution 0.4, linear damping 0.075; from its centre the outline reaches
// 67.5 to either side at the bottom, 52.5 down and 26.25 up.
constexpr double kHeroRestitution = 0.4;
constexpr double kFrameDamping = 0.9753;  // (1 - 0.075 dt) over the substeps of one frame
constexpr double kGravityPerFrame = 1.0;  // 3 units/s² for a third of a simulated second
// At most 8 units a substep, and Chipmunk's contact slop.
constexpr double kSubstepTravel = 8.1;

struct Launch {
  const char* wall;
  int dx, dy;          // the drag's end from its start, in screen points
  double nx, ny;       // the wall's normal, into the arena
  double surface;      // the wall's inner surface along the normal
  double reach;        // the hero's outline from its centre toward the wall
  double restitution;  // the wall's
};

class WallLaunches : public e2e::ProgramRuns {};

// The drag zigzags 4800 points in twelve moves for the top charge (it needs a bound level of
// 60), then ends at the offset that sets the launch's direction: 0.75 of it, capped at 400.
std::string launchScript(const Launch& l) {
  std::string s = "seed 1\nstore yl 60\nstart battle 1\nwait 7\ndown 240 360\n";
  for (int i = 0; i < 6; ++i) s += "move 440 360\nframes 1\nmove 40 360\nframes 1\n";
  const std::string end = std::to_string(240 + l.dx) + " " + std::to_string(360 + l.dy);
  s += "move " + end + "\nframes 1\nup " + end + "\n";
  return s + e2e::dumpEvery(1, 24);
}

TEST_F(WallLaunches, TheHeroBouncesOffEachWallAndNeverSinksIntoIt) {
  const Launch launches[] = {
      {"left", -160, 120, 1, 0, 1, 67.5, 0.3},
      {"right", 400, 250, -1, 0, -(1440 - 1), 67.5, 0.3},
      {"ceiling", 0, 500, 0, -1, -(1440 - 1), 26.25, 0.1},
      {"floor", 60, -300, 0, 1, 108 + 1, 52.5, 0.5},
  };
  for (const Launch& l : launches) {
    SCOPED_TRACE(std::string("into the ") + l.wall);
    e2e::Result r = runHeadless(launchScript(l), l.wall, std::string(l.wall) + ".profile");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Json> dumps = e2e::jsonLines(r.out);
    ASSERT_EQ(dumps.size(), 24u);
    ASSERT_EQ(dumps[0]["battle"]["attackPower"].asInt(), 7) << "not a full charge";

    auto hero = [&](size_t i) -> const Json& { return dumps[i]["units"][0]; };
    auto along = [&](const Json& u, const char* x, const char* y, double tx, double ty) {
      return u[x].number * tx + u[y].number * ty;
    };
    // Speeds along the normal and along the wall, before and after the strike. The frame of
    // the release starts at the launch speed.
    const Json& b0 = dumps[0]["battle"];
    double vx = 1.5 * b0["launchVelX"].number, vy = 1.5 * b0["launchVelY"].number;
    const double speed = std::hypot(vx, vy);
    if (speed > 400) vx *= 400 / speed, vy *= 400 / speed;
    double normalBefore = vx * l.nx + vy * l.ny, alongBefore = -vx * l.ny + vy * l.nx;
    size_t hit = 0;
    for (; hit < dumps.size(); ++hit) {
      const double n = along(hero(hit), "vx", "vy", l.nx, l.ny);
      if (n > 0) break;
      normalBefore = n;
      alongBefore = along(hero(hit), "vx", "vy", -l.ny, l.nx);
    }
    ASSERT_LT(hit, dumps.size()) << "the hero never left the wall";
    ASSERT_LT(normalBefore, -100) << "the launch did not reach the wall fast";

    const double e = kHeroRestitution * l.restitution;
    const double off = along(hero(hit), "vx", "vy", l.nx, l.ny);
    const double kept = along(hero(hit), "vx", "vy", -l.ny, l.nx);
    const double expectedOff = -e * normalBefore * kFrameDamping;
    const double expectedKept = alongBefore * kFrameDamping;
    EXPECT_NEAR(off, expectedOff, 0.03 * expectedOff + 1.2 * kGravityPerFrame)
        << "approach " << -normalBefore;
    EXPECT_NEAR(kept, expectedKept, 0.02 * std::abs(expectedKept) + 1.2 * kGravityPerFrame);

    // Deepest into the wall over the whole run; and it keeps away from the wall afterwards.
    double deepest = -1e9;
    for (size_t i = 0; i < dumps.size(); ++i) {
      const double toward = along(hero(i), "x", "y", l.nx, l.ny) - l.reach;
      deepest = std::max(deepest, l.surface - toward);
    }
    EXPECT_LE(deepest, kSubstepTravel);
    for (size_t i = hit; i < std::min(hit + 5, dumps.size()); ++i)
      EXPECT_GT(along(hero(i), "vx", "vy", l.nx, l.ny), 0) << "pressed into the wall again";
  }
}

}  // namespace
