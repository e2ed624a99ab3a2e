// A folder of its own under the system's temporary folder (TMPDIR, else /tmp), made with a
// name no other process has and removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>

namespace eng {

class TemporaryFolder {
 public:
  TemporaryFolder() = default;
  // Makes the folder at once: made() says whether it could be (why() says why not).
  explicit TemporaryFolder(const std::string& prefix, const std::filesystem::path& base = {});
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder();

  // Makes a folder named PREFIX-XXXXXX in `base` (empty: the system's temporary folder); any
  // folder this object had is removed first. False with the reason in why().
  bool make(const std::string& prefix, const std::filesystem::path& base = {});
  bool made() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }
  // A path in the folder.
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::string& why() const { return why_; }

 private:
  void remove();
  std::filesystem::path path_;
  std::string why_;
};

}  // namespace eng
