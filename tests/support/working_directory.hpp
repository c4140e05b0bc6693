#pragma once

#include <filesystem>

namespace velmora::testing {

// Enters a folder for the object's lifetime, then goes back. The way back is held open as a
// descriptor, so it still works when the folder left behind has a path too long to name.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& folder);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  int saved_;
};

}  // namespace velmora::testing
