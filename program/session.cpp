// A run's session: the backend and the application object, and the order they go in.
#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/host.h"
#include "engine/store.h"
#include "engine/texture.h"
#include "engine/trace.h"
#include "program/application.h"
#include "program/program.h"

namespace program {

Session::Session() = default;

void Session::begin(std::unique_ptr<eng::Backend> chosen) {
  backend = std::move(chosen);
  eng::engine::setBackend(backend.get());
  app.reset(nativeEntry());
}

Session::~Session() {
  eng::host::reset();
  desktop::uninstall();
  eng::engine::reset();
  eng::textures::clear();
  app.reset();
  eng::engine::setBackend(nullptr);
  backend.reset();
  eng::trace::close();
  eng::store::close();
}

}  // namespace program
