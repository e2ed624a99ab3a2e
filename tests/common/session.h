// A run's session for the tests, benchmarks and fuzz targets that build scenes themselves: the
// program's own session (the backend, the application object, and the order they are torn down
// in), the view every scene relies on, a seeded random source, and a profile in a temporary folder
// of its own, removed with the folder at the end. The null backend unless another is given.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/stagelv.h"
#include "engine/engine.h"
#include "engine/null/null_backend.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/temporary_folder.h"
#include "program/program.h"

namespace test_support {

class TestSession {
 public:
  TestSession() : TestSession(std::make_unique<eng::NullBackend>()) {}
  // `name` is the temporary folder's prefix; `base` where it is made (empty: the system's
  // temporary folder).
  explicit TestSession(std::unique_ptr<eng::Backend> backend, uint64_t seed = 20240601,
                       const std::string& name = "mirajion-test",
                       const std::filesystem::path& base = {}) {
    eng::engine::reset();
    eng::store::close();
    folder_.make(name, base);
    if (folder_.made()) eng::store::setPath((folder_ / "profile").string());
    eng::random::seed(seed);
    session_.emplace();
    session_->begin(std::move(backend));
    program::prepareView();
  }
  // The program session's teardown first (scenes and textures, the application object, the
  // backend, the trace and the store), then the profile's folder.
  ~TestSession() {
    session_.reset();
    stagelv = 0;
    eng::store::setPath("");
  }
  TestSession(const TestSession&) = delete;
  TestSession& operator=(const TestSession&) = delete;

  // False when the profile's folder could not be made (why() says why).
  bool ready() const { return folder_.made(); }
  const std::string& why() const { return folder_.why(); }
  eng::Backend& backend() { return *session_->backend; }
  template <class B>
  B& backendAs() {
    return static_cast<B&>(*session_->backend);
  }
  GameApplication& app() { return *session_->app; }
  const std::filesystem::path& folder() const { return folder_.path(); }
  std::filesystem::path profile() const { return folder_ / "profile"; }

 private:
  eng::TemporaryFolder folder_;  // outlives the session, which closes the store
  std::optional<program::Session> session_;
};

}  // namespace test_support
