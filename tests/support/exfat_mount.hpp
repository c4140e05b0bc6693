#pragma once

#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"

namespace velmora::testing {

// A small, empty exFAT file system, the kind real headphones carry, mounted through FUSE
// (mkfs.exfat on an image file, a loop device, mount.exfat-fuse) for as long as the object
// lives; unmounted and detached when it goes away, whatever the test did. Needs root and the
// exfatprogs, exfat-fuse and util-linux tools; where any of that is missing, `ready()` is false
// and `why_not()` says why, for a skip.
class ExfatMount {
 public:
  ExfatMount();
  ~ExfatMount();
  ExfatMount(const ExfatMount&) = delete;
  ExfatMount& operator=(const ExfatMount&) = delete;

  bool ready() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  // The root of the mounted file system.
  const std::filesystem::path& path() const { return mount_point_; }

 private:
  bool fail(std::string reason);

  TempDir dir_;
  std::filesystem::path mount_point_;
  std::string loop_device_;
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace velmora::testing
