// Draws every picture of the asset folder on one labelled sheet, for looking at the art as a
// whole: contact-sheet OUT.png [ASSET_DIR] [--match TEXT] [--cell PIXELS]
#include <SDL_image.h>
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/text.h"

using namespace gen;

namespace {

// Lists the PNG and JPG files of a folder, sorts them by name and draws them into a grid, each
// fitted over a checkerboard with its name and size below. Arguments are checked before the folder
// is read, and the grid is sized from the number of matches. A picture that fails to load keeps
// its cell and is marked there, so one bad file doesn't stop the sheet but does make the exit
// status 1.
bool isPicture(const std::string& name) {
  auto ends = [&](const char* ext) {
    size_t n = std::strlen(ext);
    // The strict comparison rejects a file named only ".png". Case matters, so "A.PNG" is not
    // listed.
    return name.size() > n && name.compare(name.size() - n, n, ext) == 0;
  };
  return ends(".png") || ends(".jpg");
}

int usage(const char* self) {
  std::fprintf(stderr, "usage: %s OUT.png [ASSET_DIR] [--match TEXT] [--cell PIXELS]\n", self);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outPath, dir = MIRAJION_DEFAULT_ASSET_DIR, match;
  int cell = 180;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    // A flag given last, without its value, fails this test and reaches the dash test below, which
    // prints the usage.
    if (std::strcmp(argv[i], "--match") == 0 && i + 1 < argc) {
      match = argv[++i];
    } else if (std::strcmp(argv[i], "--cell") == 0 && i + 1 < argc) {
      // atoi gives 0 for text that is not a number, so the range check rejects that too.
      cell = std::atoi(argv[++i]);
      if (cell < 48 || cell > 2000) {
        std::fprintf(stderr, "%s: --cell must be 48 to 2000 pixels\n", argv[0]);
        return 2;
      }
    } else if (argv[i][0] == '-') {
      return usage(argv[0]);
    } else {
      positional.push_back(argv[i]);
    }
  }
  if (positional.empty() || positional.size() > 2) return usage(argv[0]);
  outPath = positional[0];
  if (positional.size() == 2) dir = positional[1];

  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) {
    std::fprintf(stderr, "%s: cannot open asset folder %s\n", argv[0], dir.c_str());
    return 1;
  }
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (isPicture(n) && (match.empty() || n.find(match) != std::string::npos)) names.push_back(n);
  }
  closedir(d);
  // readdir returns names in no set order; sorting makes the sheet the same from run to run.
  std::sort(names.begin(), names.end());
  if (names.empty()) {
    std::fprintf(stderr, "%s: no pictures in %s\n", argv[0], dir.c_str());
    return 1;
  }
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);

  const int label = std::max(30, cell / 6);
  // Keeps the sheet within 3600 px across: cells of 180 give at most 20 columns. The row count
  // rounds up, so 45 pictures take (45 + 19) / 20 = 3 rows.
  const int cols = std::max(1, std::min<int>(static_cast<int>(names.size()), 3600 / cell));
  const int rows = (static_cast<int>(names.size()) + cols - 1) / cols;
  Canvas sheet(cols * cell, rows * (cell + label));
  sheet.clear(hex(0x202228));
  int failures = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    int cx = static_cast<int>(i % cols) * cell, cy = static_cast<int>(i / cols) * (cell + label);
    // Checkerboard shows transparency.
    const int check = 10;
    for (int y = 0; y < cell - 8; y += check)
      for (int x = 0; x < cell - 8; x += check)
        sheet.fill(roundRect({cx + 4 + x + check * 0.5f, cy + 4 + y + check * 0.5f}, check * 0.5f,
                             check * 0.5f, 0),
                   ((x + y) / check) % 2 ? hex(0x6a6e78) : hex(0x50545e));
    Canvas pic = Canvas::load(dir + "/" + names[i]);
    std::string caption = names[i];
    if (pic.width() == 0) {
      ++failures;
      caption += " UNREADABLE";
    } else {
      float avail = cell - 12.0f;
      // The smaller ratio keeps the proportions, and small pictures are enlarged too. With a cell
      // of 180, a 400x200 picture gets k = 0.42 and is drawn at 168x84.
      float k = std::min(avail / pic.width(), avail / pic.height());
      float w = pic.width() * k, h = pic.height() * k;
      sheet.drawScaled(pic, cx + (cell - w) * 0.5f, cy + (cell - h) * 0.5f, w, h);
      caption += " " + std::to_string(pic.width()) + "x" + std::to_string(pic.height());
    }
    CaptionStyle st;
    st.top = st.bottom = hex(0xf0f0f0);
    // The caption style has an outline and a shadow by default, so both are switched off for plain
    // small labels.
    st.inkPx = 0;
    st.shadowPx = 0;
    drawCaption(sheet, {cx + cell * 0.5f, cy + cell + label * 0.45f}, Face::Latin, label / 2,
                caption, st, cell - 6.0f);
  }
  if (!sheet.savePng(outPath)) return 1;
  std::printf("%s: %zu pictures%s\n", outPath.c_str(), names.size(),
              failures ? " (some unreadable)" : "");
  // The sheet has been saved by now even when some pictures failed; the status only reports them.
  return failures ? 1 : 0;
}
