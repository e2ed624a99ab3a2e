// The hero's ten pose pictures (240 × 200). The cloak fills the body outline the physics uses:
// 70 px wide 35 px above the centre, 180 px wide 70 px below it. Second facings are mirrors.
#include <string>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/hero_art.h"
#include "tools/assetgen/kit.h"

namespace {

using namespace gen;

void body(Out& out, const std::string&) {
  struct Entry {
    const char* right;
    const char* left;
    hero::Pose pose;
  };
  const Entry entries[] = {{"run1.png", "run12.png", hero::standing()},
                           {"run2.png", "run22.png", hero::knockedBack()},
                           {"run3.png", "run32.png", hero::dashing()},
                           {"run4.png", "run42.png", hero::rising()},
                           {"run5.png", "run52.png", hero::falling()}};
  for (const Entry& e : entries) {
    Canvas c(240, 200);
    hero::draw(c, e.pose);
    out.png(c, e.right);
    c.flipHorizontal();
    out.png(c, e.left);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return gen::runGroup(argc, argv, body);
}
