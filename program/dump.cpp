// The state dump: one JSON object on one line with the frame, the running scene, the stage
// global, the whole profile as the store reads it now, and the running screen's own fields.
#include <algorithm>

#include "app/profile.h"
#include "app/save_notice.h"
#include "app/stagelv.h"
#include "engine/engine.h"
#include "engine/json.h"
#include "engine/node.h"
#include "engine/store.h"
#include "program/program.h"

namespace program {

const std::vector<ProfileKey>& profileKeys() {
  static const std::vector<ProfileKey> keys = [] {
    std::vector<ProfileKey> all;
    for (const profile::IntKey& k : profile::kIntKeys)
      all.push_back({k.name, false, double(k.defaultValue), double(k.min), double(k.max)});
    for (const profile::FloatKey& k : profile::kFloatKeys)
      all.push_back({k.name, true, double(k.defaultValue), double(k.min), double(k.max)});
    return all;
  }();
  return keys;
}

const ProfileKey* findProfileKey(const std::string& name) {
  for (const ProfileKey& k : profileKeys())
    if (name == k.name) return &k;
  return nullptr;
}

std::string runningSceneName() {
  eng::Scene* scene = eng::engine::runningScene();
  return scene ? scene->sceneName() : "none";
}

void writeDump(eng::JsonWriter& out) {
  out.beginObject();
  out.field("frame", static_cast<long long>(eng::engine::frame()));
  out.field("scene", runningSceneName());
  out.field("stagelv", stagelv);

  out.key("store");
  out.beginObject();
  for (const ProfileKey& k : profileKeys()) {
    if (k.isFloat)
      out.field(k.name, eng::store::getFloat(k.name, static_cast<float>(k.defaultValue)));
    else
      out.field(k.name, eng::store::getInt(k.name, static_cast<int>(k.defaultValue)));
  }
  // The profile's own keys among those stored (the records' keys are the records screen's).
  std::vector<std::string> present = eng::store::keys();
  std::erase_if(present, [](const std::string& k) { return !findProfileKey(k); });
  std::sort(present.begin(), present.end());
  out.key("present");
  out.beginArray();
  for (const std::string& k : present) out.value(k);
  out.endArray();
  out.endObject();
  // Only in a run whose progress was not kept: what the player was told last.
  if (const std::string cause = savenotice::lastCause(); !cause.empty())
    out.field("saveFailure", cause);

  if (eng::Scene* scene = eng::engine::runningScene()) {
    scene->dumpState(out);
    for (const eng::Ref<eng::Node>& child : scene->children()) child->dumpState(out);
  }
  out.endObject();
}

std::string dumpLine() {
  eng::JsonWriter out;
  writeDump(out);
  return out.str();
}

}  // namespace program
