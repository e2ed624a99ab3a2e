// The texture cache: one texture per file name for the program's life, loaded through the
// backend; a picture that cannot be loaded becomes a magenta and black checker that keeps its name.
#include "engine/texture.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/picture_size.h"

namespace eng {

Texture::Texture(std::string fileName, int width, int height, std::vector<uint8_t> rgba,
                 bool placeholder)
    : fileName_(std::move(fileName)),
      width_(width),
      height_(height),
      rgba_(std::move(rgba)),
      placeholder_(placeholder) {}

Texture::~Texture() {
  if (gpuHandle && textures::releaseGpuHandle) textures::releaseGpuHandle(gpuHandle);
}

namespace textures {

// One picture's pixels decoded ahead: queued, then decoded by a worker or by the main thread
// when it needs them first, whichever claims it.
struct Ahead {
  explicit Ahead(std::string p) : path(std::move(p)) {}
  enum class Stage { kQueued, kDecoding, kDone };
  const std::string path;
  std::mutex m;
  std::condition_variable done;
  Stage stage = Stage::kQueued;
  bool loaded = false;
  Image image;
};

namespace {

bool decodeInto(Backend* b, const std::string& path, Image& img) {
  try {
    return b && b->loadImage(path, img);
  } catch (...) {
    // Memory ran out (or worse): drawn clear like any other picture that does not decode, and
    // nothing leaves a worker thread.
    img = Image{};
    return false;
  }
}

// The worker threads and their queue. Never destroyed (textures outlive static destruction);
// the threads are stopped by finishDecodingAhead.
class AheadDecoder {
 public:
  void add(Backend* b, std::vector<std::shared_ptr<Ahead>> jobs, size_t workers) {
    std::lock_guard lock(m_);
    if (backend_ != b) stopLocked();
    backend_ = b;
    for (auto& j : jobs) queue_.push_back(std::move(j));
    while (threads_.size() < workers) threads_.emplace_back([this] { work(); });
    wake_.notify_all();
  }

  void stop() {
    std::unique_lock lock(m_);
    stopLocked();
  }

  void wait() {
    std::unique_lock lock(m_);
    idle_.wait(lock, [this] { return threads_.empty() || (queue_.empty() && busy_ == 0); });
  }

  // Pixels let go on the main thread are freed on a worker, which gives a large buffer's pages
  // back to the system there instead (freed here when no worker runs).
  void discard(std::vector<uint8_t>&& bytes) {
    std::unique_lock lock(m_);
    if (threads_.empty() || stopping_) {
      lock.unlock();
      std::vector<uint8_t>().swap(bytes);
      return;
    }
    trash_.push_back(std::move(bytes));
    wake_.notify_one();
  }

 private:
  void stopLocked() {
    trash_.clear();
    if (threads_.empty()) {
      queue_.clear();
      return;
    }
    stopping_ = true;
    queue_.clear();  // those not begun are decoded at their first draw
    wake_.notify_all();
    std::vector<std::thread> threads = std::move(threads_);
    threads_.clear();
    m_.unlock();
    for (std::thread& t : threads) t.join();
    m_.lock();
    stopping_ = false;
  }

  void work() {
    Backend* b = nullptr;
    for (;;) {
      std::shared_ptr<Ahead> job;
      {
        std::unique_lock lock(m_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty() || !trash_.empty(); });
        if (stopping_) break;
        if (!trash_.empty()) {
          std::vector<uint8_t> freed = std::move(trash_.back());
          trash_.pop_back();
          lock.unlock();
          continue;  // freed here, off the lock
        }
        job = std::move(queue_.front());
        queue_.pop_front();
        b = backend_;
        ++busy_;
      }
      bool mine = false;
      {
        std::lock_guard jobLock(job->m);
        mine = job->stage == Ahead::Stage::kQueued;  // else the main thread took it
        if (mine) job->stage = Ahead::Stage::kDecoding;
      }
      if (mine) {
        Image img;
        const bool loaded = decodeInto(b, job->path, img);
        {
          std::lock_guard jobLock(job->m);
          job->image = std::move(img);
          job->loaded = loaded;
          job->stage = Ahead::Stage::kDone;
        }
        job->done.notify_all();
      }
      std::lock_guard lock(m_);
      --busy_;
      idle_.notify_all();
    }
    if (b) b->imageThreadDone();
  }

  std::mutex m_;
  std::condition_variable wake_, idle_;
  int busy_ = 0;
  std::deque<std::shared_ptr<Ahead>> queue_;
  std::vector<std::vector<uint8_t>> trash_;  // pixels to free
  std::vector<std::thread> threads_;
  Backend* backend_ = nullptr;
  bool stopping_ = false;
};

AheadDecoder& aheadDecoder() {
  static auto* d = new AheadDecoder;
  return *d;
}

// Pixel buffers this large are freed on a worker (unmapping them takes the main thread a
// millisecond or more for a background).
constexpr size_t kDiscardAsideBytes = 1 << 20;

// The decoded pixels of a job: taken from the worker that has them (waiting for it if it is
// still decoding), or decoded here when no worker has begun.
bool takeAhead(Ahead& job, Image& img) {
  std::unique_lock lock(job.m);
  if (job.stage == Ahead::Stage::kQueued) {
    job.stage = Ahead::Stage::kDecoding;
    lock.unlock();
    return decodeInto(engine::backend(), job.path, img);
  }
  job.done.wait(lock, [&] { return job.stage == Ahead::Stage::kDone; });
  img = std::move(job.image);
  return job.loaded;
}

}  // namespace
}  // namespace textures

const std::vector<uint8_t>& Texture::pixels() const {
  if (!released_) return rgba_;
  released_ = false;
  const size_t size = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4;
  // Decoding may run out of memory (caught there); nothing is allocated here for a picture that
  // did not decode: it is not drawn.
  rgba_.clear();
  Image img;
  bool loaded = false;
  if (ahead_) {
    loaded = textures::takeAhead(*ahead_, img);
    ahead_.reset();
  } else {
    loaded = textures::decodeInto(engine::backend(), engine::assetPath(fileName_), img);
  }
  if (loaded && img.width == width_ && img.height == height_ && img.rgba.size() == size) {
    rgba_ = std::move(img.rgba);
  } else if (unread_) {
    // Only the file's header was read when the texture was made: a body that turns out damaged
    // is said here, at the first draw, and drawn clear at the size the header gave.
    eng::log::report(
        "cannot load picture %s: its header reads but its pixels "
        "do not decode to %dx%d; drawing it clear",
        eng::log::quoted(fileName_).c_str(), width_, height_);
  } else {
    // The file changed or went since: nothing is drawn where it was laid out.
    eng::log::report("cannot read picture %s again; drawing it clear",
                     eng::log::quoted(fileName_).c_str());
  }
  unread_ = false;
  return rgba_;
}

void Texture::releasePixels() {
  // Pixels decoded ahead and not drawn yet go too: they are read from the file when drawn.
  ahead_.reset();
  if (!readFromFile_ || released_) return;
  if (rgba_.size() >= textures::kDiscardAsideBytes)
    textures::aheadDecoder().discard(std::move(rgba_));
  std::vector<uint8_t>().swap(rgba_);
  released_ = true;
}

void Texture::releaseCopies() {
  if (!readFromFile_) return;
  if (gpuHandle && textures::releaseGpuHandle) textures::releaseGpuHandle(gpuHandle);
  gpuHandle = nullptr;
  releasePixels();
}

namespace textures {

namespace {
// Never destroyed: freeing GPU copies after the backend has gone at exit would crash.
std::map<std::string, Ref<Texture>>& cache() {
  static auto* c = new std::map<std::string, Ref<Texture>>;
  return *c;
}

// The pictures preloaded since the last releaseUnused: the coming scene's, kept through it.
std::set<std::string>& wanted() {
  static auto* w = new std::set<std::string>;
  return *w;
}

constexpr int kPlaceholderSize = 64, kPlaceholderCell = 8;

Ref<Texture> placeholder(const std::string& fileName) {
  std::vector<uint8_t> px(static_cast<size_t>(kPlaceholderSize * kPlaceholderSize * 4));
  for (int y = 0; y < kPlaceholderSize; ++y)
    for (int x = 0; x < kPlaceholderSize; ++x) {
      bool magenta = ((x / kPlaceholderCell) + (y / kPlaceholderCell)) % 2 == 0;
      uint8_t* p = &px[static_cast<size_t>((y * kPlaceholderSize + x) * 4)];
      p[0] = magenta ? 255 : 0;
      p[1] = 0;
      p[2] = magenta ? 255 : 0;
      p[3] = 255;
    }
  return make<Texture>(fileName, kPlaceholderSize, kPlaceholderSize, std::move(px), true);
}
}  // namespace

namespace {

// A decoded picture (or only its size, when the backend decodes on demand), or nothing when the
// file could not be loaded (with the reason).
struct Decoded {
  bool ok = false;
  bool sizeOnly = false;
  Image image;
  std::string failure;
};

// Why a file the backend did not load failed, from what its head says.
std::string whyNotLoaded(const std::string& path, const PictureHeader& header) {
  if (header.kind == PictureHeader::Kind::kOther) {
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      std::fclose(f);
      return "not a PNG or JPEG picture";
    }
    return "not found or not readable";
  }
  return "damaged: it does not decode";
}

Decoded decode(Backend& b, const std::string& fileName) {
  Decoded d;
  const std::string path = engine::assetPath(fileName);
  const PictureHeader header = readPictureHeader(path);
  d.failure = refusal(header);
  if (!d.failure.empty()) return d;
  if (b.readImageSize(path, d.image.width, d.image.height)) {
    d.ok = d.sizeOnly = true;
    return d;
  }
  bool loaded = b.loadImage(path, d.image);
  const Image& img = d.image;
  const size_t expected = static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4;
  d.ok = loaded && img.width > 0 && img.height > 0 && img.rgba.size() == expected;
  if (!d.ok)
    d.failure = loaded ? "the decoded picture is empty or malformed" : whyNotLoaded(path, header);
  return d;
}

// Decoding on a worker thread or the main one: whatever goes wrong (memory running out for a
// large picture) makes the file's stand-in, said with the reason, and never leaves the thread.
Decoded decodeCaught(Backend& b, const std::string& fileName) {
  try {
    return decode(b, fileName);
  } catch (const std::bad_alloc&) {
    Decoded d;
    d.failure = "out of memory while decoding it";
    return d;
  } catch (const std::exception& e) {
    Decoded d;
    d.failure = std::string("decoding failed: ") + e.what();
    return d;
  } catch (...) {
    Decoded d;
    d.failure = "decoding failed";
    return d;
  }
}

// The pixels of the pictures in the cache that were read from files, held to kMaxPixelsInAll.
uint64_t& pixelsInAll() {
  static uint64_t pixels = 0;
  return pixels;
}

// Puts a decoded picture (or its stand-in) in the cache; the first time a file is asked for.
Texture* insert(const std::string& fileName, Decoded d) {
  Ref<Texture> t;
  const uint64_t pixels = static_cast<uint64_t>(d.image.width) * d.image.height;
  if (d.ok && pixelsInAll() + pixels > kMaxPixelsInAll) {
    d.ok = false;
    d.failure = std::to_string(d.image.width) + "x" + std::to_string(d.image.height) +
                " would take the pictures read past " +
                std::to_string(kMaxPixelsInAll / 1'000'000) + " megapixels in all";
    d.image = Image{};
  }
  if (d.ok) {
    pixelsInAll() += pixels;
    t = make<Texture>(fileName, d.image.width, d.image.height, std::move(d.image.rgba), false);
    if (d.sizeOnly)
      t->setPixelsUnread();
    else
      t->setReadFromFile();
  } else {
    if (!d.failure.empty())
      eng::log::report("cannot load picture %s: %s", eng::log::quoted(fileName).c_str(),
                       d.failure.c_str());
    t = placeholder(fileName);
  }
  Texture* raw = t.get();
  cache().emplace(fileName, std::move(t));
  return raw;
}

}  // namespace

Texture* get(const std::string& fileName) {
  auto& c = cache();
  if (auto it = c.find(fileName); it != c.end()) return it->second.get();
  // With no backend (engine tests) nothing can be decoded: a quiet stand-in.
  Backend* b = engine::backend();
  return insert(fileName, b ? decodeCaught(*b, fileName) : Decoded{});
}

unsigned usableCores() {
#if defined(__linux__)
  // The cores this process may run on: under an affinity mask (taskset, a container's CPU set)
  // that is fewer than the machine has, which is all hardware_concurrency() reports.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

namespace {
// Both preloads: `keep` marks the pictures as the coming scene's, kept through its change.
void load(const std::vector<std::string>& fileNames, bool keep) {
  Backend* b = engine::backend();
  if (!b) return;
  if (keep) wanted().insert(fileNames.begin(), fileNames.end());
  std::vector<std::string> asked;  // each name once, in the order asked
  for (const std::string& f : fileNames)
    if (std::find(asked.begin(), asked.end(), f) == asked.end()) asked.push_back(f);
  std::vector<std::string> missing;
  for (const std::string& f : asked)
    if (!cache().count(f)) missing.push_back(f);
  std::vector<Decoded> decoded(missing.size());
  const unsigned cores = usableCores();
  const size_t workers =
      b->loadsImagesConcurrently() ? std::min<size_t>({missing.size(), cores, 8}) : 1;
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < missing.size();)
      decoded[i] = decodeCaught(*b, missing[i]);
  };
  std::vector<std::thread> helpers;
  for (size_t k = 1; k < workers; ++k)
    helpers.emplace_back([&] {
      work();
      b->imageThreadDone();
    });
  work();
  for (std::thread& t : helpers) t.join();
  // The cache and the messages stay on this thread, in the order asked for.
  std::vector<bool> sizeOnly(missing.size());
  for (size_t i = 0; i < missing.size(); ++i) {
    sizeOnly[i] = decoded[i].ok && decoded[i].sizeOnly;
    insert(missing[i], std::move(decoded[i]));
  }
  // Their pixels decoded ahead of their first draw in the order asked: the new pictures, of which
  // only the size was read, and the ones a scene change let go since they were last drawn (they
  // would otherwise be decoded at their first draw, on the main thread, as the scene starts). On
  // worker threads, or by a backend that decodes in the background by itself.
  std::vector<std::shared_ptr<Ahead>> ahead;
  for (const std::string& f : asked) {
    Texture* t = cache().at(f).get();
    const auto at = std::find(missing.begin(), missing.end(), f);
    const bool fresh = at != missing.end() && sizeOnly[static_cast<size_t>(at - missing.begin())];
    const bool letGo = at == missing.end() && t->readFromFile() && !t->hasPixels() &&
                       !t->gpuHandle && !t->decodedAhead();
    if (!fresh && !letGo) continue;
    if (!b->decodesAhead()) {
      b->decodeSoon(*t);
      continue;
    }
    ahead.push_back(std::make_shared<Ahead>(engine::assetPath(f)));
    t->setPixelsAhead(ahead.back());
  }
  // Decoding beside the main thread, which keeps a core of its own for the game and the GL.
  if (!ahead.empty()) aheadDecoder().add(b, std::move(ahead), std::clamp<size_t>(cores - 1, 1, 4));
}
}  // namespace

void preload(const std::vector<std::string>& fileNames) {
  load(fileNames, true);
}

void preloadForThisScene(const std::vector<std::string>& fileNames) {
  load(fileNames, false);
}

void finishDecodingAhead() {
  aheadDecoder().stop();
}

void waitDecodedAhead() {
  aheadDecoder().wait();
}

int releaseUnused() {
  int released = 0;
  for (auto& [fileName, texture] : cache()) {
    // The cache's own reference is the only one: no sprite, particle system or action has it.
    if (texture->refCount() > 1 || wanted().count(fileName)) continue;
    if (!texture->gpuHandle && !texture->hasPixels() && !texture->decodedAhead()) continue;
    if (!texture->readFromFile()) continue;
    texture->releaseCopies();
    ++released;
  }
  wanted().clear();
  return released;
}

void clear() {
  finishDecodingAhead();
  cache().clear();
  wanted().clear();
  pixelsInAll() = 0;
}

}  // namespace textures
}  // namespace eng
