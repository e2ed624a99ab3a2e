// The fill savings' decisions, shared by the window's renderer and the browser's.
#include "engine/picture_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace eng::fill {

namespace {

// The largest difference between a[i] and b[i] for i < n, gathered in blocks of a fixed length
// so that the compiler makes vector code of it (a smooth background is two million texels).
uint8_t largestDifference(const uint8_t* a, const uint8_t* b, size_t n) {
  constexpr size_t kBlock = 32;
  uint8_t most[kBlock] = {};
  size_t i = 0;
  for (; i + kBlock <= n; i += kBlock)
    for (size_t k = 0; k < kBlock; ++k) {
      const uint8_t x = a[i + k], y = b[i + k];
      most[k] = std::max<uint8_t>(most[k], x > y ? x - y : y - x);
    }
  uint8_t all = *std::max_element(most, most + kBlock);
  for (; i < n; ++i) all = std::max<uint8_t>(all, a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]);
  return all;
}

// True when no two neighbouring texels (across or down) differ by more than a level in any
// channel: then the nearest texel is within a level or two of the filtered sample everywhere.
bool withoutEdges(const uint8_t* rgba, int w, int h) {
  const size_t stride = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = rgba + static_cast<size_t>(y) * stride;
    if (largestDifference(row, row + 4, stride - 4) > 1) return false;
    if (y + 1 < h && largestDifference(row, row + stride, stride) > 1) return false;
  }
  return true;
}

}  // namespace

// Where the picture is not wholly clear, widened by a texel on each side (a filtered sample within
// half a texel of a texel reads it), and whether it is opaque throughout.
Facts factsOf(const uint8_t* rgba, int w, int h, bool edges) {
  Facts f;
  int minX = w, maxX = -1, minY = h, maxY = -1;
  unsigned all = 255;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = rgba + static_cast<size_t>(y) * static_cast<size_t>(w) * 4 + 3;
    unsigned any = 0, every = 255;
    for (int x = 0; x < w; ++x) {
      any |= row[4 * x];
      every &= row[4 * x];
    }
    all &= every;
    if (!any) continue;
    minY = std::min(minY, y);
    maxY = y;
    int first = 0, last = w - 1;
    while (!row[4 * first]) ++first;
    while (!row[4 * last]) --last;
    minX = std::min(minX, first);
    maxX = std::max(maxX, last);
  }
  f.opaque = all == 255;
  if (edges && w > 0 && h > 0) f.nearest = withoutEdges(rgba, w, h);
  if (maxY < 0) return f;  // clear everywhere
  f.bounds.x0 = std::max(0, minX - 1);
  f.bounds.x1 = std::min(w, maxX + 2);
  f.bounds.y0 = std::max(0, minY - 1);
  f.bounds.y1 = std::min(h, maxY + 2);
  return f;
}

float pixelsPerTexel(const Transform& tr, float scaleX, float scaleY, Size size, Rect src) {
  if (src.width <= 0 || src.height <= 0) return 1;
  return std::max(std::hypot(tr.a, tr.b) * scaleX * size.width / src.width,
                  std::hypot(tr.c, tr.d) * scaleY * size.height / src.height);
}

bool wantsHalf(float pixelsPerTexel, int w, int h) {
  return drawsHalf(pixelsPerTexel) && w % 2 == 0 && h % 2 == 0 && w >= 8 && h >= 8;
}

bool wantsDouble(float pixelsPerTexel, const uint8_t* rgba, int w, int h) {
  return pixelsPerTexel >= 1.5f && w <= 256 && h <= 256 && softPicture(rgba, w, h, kSoftLevels);
}

bool cut(Rect src, Size size, const Bounds& b, Cut& out) {
  out.texels = src;
  out.shown = {0, 0, size.width, size.height};
  if (src.width <= 0 || src.height <= 0) return true;
  const float tx0 = std::max(src.x, static_cast<float>(b.x0));
  const float tx1 = std::min(src.x + src.width, static_cast<float>(b.x1));
  const float ty0 = std::max(src.y, static_cast<float>(b.y0));
  const float ty1 = std::min(src.y + src.height, static_cast<float>(b.y1));
  if (tx0 >= tx1 || ty0 >= ty1) return false;  // nothing but clear texels
  const float left = (tx0 - src.x) / src.width * size.width;
  const float right = (tx1 - src.x) / src.width * size.width;
  const float top = size.height - (ty0 - src.y) / src.height * size.height;
  const float bottom = size.height - (ty1 - src.y) / src.height * size.height;
  out.texels = {tx0, ty0, tx1 - tx0, ty1 - ty0};
  out.shown = {left, bottom, right - left, top - bottom};
  return true;
}

std::vector<uint8_t> halvedPixels(const uint8_t* rgba, int w, int h) {
  const int hw = w / 2, hh = h / 2;
  const size_t stride = static_cast<size_t>(w) * 4;
  std::vector<uint8_t> out(static_cast<size_t>(hw) * static_cast<size_t>(hh) * 4);
  for (int y = 0; y < hh; ++y) {
    const uint8_t* top = rgba + static_cast<size_t>(2 * y) * stride;
    const uint8_t* bottom = top + stride;
    uint8_t* to = &out[static_cast<size_t>(y) * static_cast<size_t>(hw) * 4];
    for (int x = 0; x < hw; ++x)
      for (int k = 0; k < 4; ++k) {
        const size_t i = static_cast<size_t>(8 * x + k);
        to[4 * x + k] =
            static_cast<uint8_t>((top[i] + top[i + 4] + bottom[i] + bottom[i + 4] + 2) / 4);
      }
  }
  return out;
}

std::vector<uint8_t> doubledPixels(const uint8_t* rgba, int w, int h) {
  const int dw = 2 * w, dh = 2 * h;
  std::vector<uint8_t> out(static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4);
  // Output texel 2i sits a quarter texel before source texel i, 2i + 1 a quarter after: weights
  // 1 and 3 (of 4) of the two nearest, along each axis, the edges held as a filter clamps them.
  auto pair = [](int o, int n, int& near, int& far) {
    near = o / 2;
    far = std::clamp(o % 2 ? near + 1 : near - 1, 0, n - 1);
  };
  for (int y = 0; y < dh; ++y) {
    int ny, fy;
    pair(y, h, ny, fy);
    const uint8_t* rowNear = rgba + static_cast<size_t>(ny) * static_cast<size_t>(w) * 4;
    const uint8_t* rowFar = rgba + static_cast<size_t>(fy) * static_cast<size_t>(w) * 4;
    uint8_t* to = &out[static_cast<size_t>(y) * static_cast<size_t>(dw) * 4];
    for (int x = 0; x < dw; ++x) {
      int nx, fx;
      pair(x, w, nx, fx);
      for (int k = 0; k < 4; ++k) {
        const int v = 9 * rowNear[4 * nx + k] + 3 * rowNear[4 * fx + k] + 3 * rowFar[4 * nx + k] +
                      rowFar[4 * fx + k];
        to[4 * x + k] = static_cast<uint8_t>((v + 8) / 16);
      }
    }
  }
  return out;
}

bool softPicture(const uint8_t* rgba, int w, int h, int levels) {
  auto weighed = [&](int x, int y, int k) {
    const uint8_t* p = rgba + (static_cast<size_t>(y) * static_cast<size_t>(w) + x) * 4;
    return k == 3 ? p[3] : p[k] * p[3] / 255;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 4; ++k) {
        const int v = weighed(x, y, k);
        if (x + 1 < w && std::abs(v - weighed(x + 1, y, k)) > levels) return false;
        if (y + 1 < h && std::abs(v - weighed(x, y + 1, k)) > levels) return false;
      }
  return true;
}

}  // namespace eng::fill
