// Textures and the texture cache: one texture object per file name for the life of the program.
// Texture identity (pointer equality) is how the game tells kinds of sprites apart.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"

namespace eng {

struct Image;
namespace textures {
struct Ahead;  // pixels being decoded ahead of their first draw
}

class Texture : public Object {
 public:
  Texture(std::string fileName, int width, int height, std::vector<uint8_t> rgba, bool placeholder);
  ~Texture() override;

  const std::string& fileName() const { return fileName_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // True when the file could not be loaded and a visible stand-in is shown instead.
  bool placeholder() const { return placeholder_; }
  // Straight (not premultiplied) RGBA pixels, row 0 at the top. Pixels let go of by
  // releasePixels are read from the file again here; empty when the file no longer decodes to
  // this size (or memory ran out): such a picture is not drawn.
  const std::vector<uint8_t>& pixels() const;
  // Lets the pixels go once the renderer has its own copy, for a picture the cache read from a
  // file (the only kind that can read them again); other textures keep theirs.
  void releasePixels();
  // Set by the cache for the pictures it reads from files.
  void setReadFromFile() { readFromFile_ = true; }
  // True for a picture the cache read from a file: its pixels and GPU copy can be let go and
  // made again from the file when next asked for.
  bool readFromFile() const { return readFromFile_; }
  // False while the pixels are let go (or not read yet).
  bool hasPixels() const { return !released_; }
  // True while pixels decoded ahead wait for the first draw.
  bool decodedAhead() const { return ahead_ != nullptr; }
  // Lets the GPU copy and the pixels go (a picture read from a file only); the texture object
  // stays, and both are made again on its next draw.
  void releaseCopies();
  // Set by the cache for a picture of which only the size has been read: pixels() decodes the
  // file the first time it is called.
  void setPixelsUnread() {
    readFromFile_ = true;
    released_ = true;
    unread_ = true;
  }
  // Set by the cache with setPixelsUnread when the pixels are being decoded on a worker thread
  // ahead of the first draw: pixels() takes them from there (decoding them itself if no worker
  // has begun, or waiting for the one that has).
  void setPixelsAhead(std::shared_ptr<textures::Ahead> ahead) { ahead_ = std::move(ahead); }

  // Backend-owned GPU copy; the renderer makes and frees it.
  void* gpuHandle = nullptr;

 private:
  std::string fileName_;
  int width_, height_;
  mutable std::vector<uint8_t> rgba_;
  bool placeholder_;
  bool readFromFile_ = false;
  mutable bool released_ = false;
  mutable bool unread_ = false;
  mutable std::shared_ptr<textures::Ahead> ahead_;
};

namespace textures {
// Set by a backend that makes GPU copies: a texture's destructor passes its non-null gpuHandle
// here so the copy is freed with the texture.
inline void (*releaseGpuHandle)(void* gpuHandle) = nullptr;
// The texture for a file name under the asset folder, loaded on first use. A file that
// cannot be loaded is named once on standard error and yields a placeholder texture.
Texture* get(const std::string& fileName);
// Loads the pictures of these files that are not in the cache yet, decoding several at once
// when the backend can (a screen's set-up calls this with the pictures it is about to use);
// get() then finds them. A file that cannot be loaded is said and stood in for as get() does.
void preload(const std::vector<std::string>& fileNames);
// The same for pictures the running scene is about to draw (a boss's background a moment before
// it shows): decoded ahead now, not kept past the scene.
void preloadForThisScene(const std::vector<std::string>& fileNames);
// Waits for the pictures being decoded ahead to finish and stops the worker threads; pictures
// not begun are decoded when first drawn. Called when the backend changes or goes.
void finishDecodingAhead();
// Waits until the worker threads have decoded every picture queued so far.
void waitDecodedAhead();
// The cores this process may run on (its CPU affinity, else the machine's), at least 1.
unsigned usableCores();
// Lets go the GPU copies and pixels of the pictures no node holds and no preload since the last
// call asked for (the engine calls this when a new scene takes over, once the old scene's nodes
// are gone). The texture objects stay: a picture drawn again is read from its file again.
// Returns how many pictures were let go.
int releaseUnused();
// Drops every texture (end of program, tests).
void clear();
}  // namespace textures

}  // namespace eng
