// A folder of its own under the system's temporary folder (TMPDIR, else /tmp), made with a
// name no other process has and removed with everything in it when the object goes. Its name
// holds the process's id, so that a later run can remove one a killed process left.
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

  // Makes a folder named PREFIX-PID-XXXXXX, PID this process's, in `base` (empty: the system's
  // temporary folder); any folder this object had is removed first. False with the reason in
  // why().
  bool make(const std::string& prefix, const std::filesystem::path& base = {});
  // Removes the folders of this user in the system's temporary folder made with `prefix` by
  // processes that are gone (killed before they could remove them); how many.
  static int removeLeftBehind(const std::string& prefix);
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
