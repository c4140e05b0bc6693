/*
 * Builds a mounted exFAT file system for a test by running external tools in a fixed order. It
 * checks for root and the device nodes, finds the tools, sizes an image file, formats it, attaches
 * it to a loop device and mounts that with FUSE. A failing step records its reason through fail
 * and stops there, so ready stays false. The destructor undoes only the steps that were reached:
 * it unmounts when mounted_ is set and detaches when a loop device name was stored.
 */
#include "support/exfat_mount.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "support/run_program.hpp"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

// 24 MiB; ftruncate gives the file this size without writing its bytes.
constexpr off_t kImageBytes = off_t{24} << 20;

// The first of the usual places that holds the tool, or empty.
std::string find_tool(const char* name) {
  // Folders are tried in this order and the first executable match wins, so a tool in /usr/sbin
  // shadows one in /bin.
  for (const char* folder : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
    const fs::path path = fs::path(folder) / name;
    if (access(path.c_str(), X_OK) == 0) {
      return path.string();
    }
  }
  return "";
}

}  // namespace

bool ExfatMount::fail(std::string reason) {
  why_not_ = std::move(reason);
  return false;
}

ExfatMount::ExfatMount() {
  // The lambda lets each check end the setup with a single return fail(...), leaving whatever was
  // set up so far for the destructor to undo.
  [this] {
    if (geteuid() != 0) {
      return fail("mounting a FUSE file system on a loop device needs root");
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0 || access("/dev/loop-control", R_OK | W_OK) != 0) {
      return fail("no /dev/fuse or /dev/loop-control here");
    }
    const std::string mkfs = find_tool("mkfs.exfat");
    const std::string mount = find_tool("mount.exfat-fuse");
    const std::string losetup = find_tool("losetup");
    if (mkfs.empty() || mount.empty() || losetup.empty()) {
      return fail("mkfs.exfat, mount.exfat-fuse or losetup is missing");
    }
    const fs::path image = dir_.path() / "exfat.img";
    const int fd = open(image.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const bool sized = fd >= 0 && ftruncate(fd, kImageBytes) == 0;
    if (fd >= 0) {
      close(fd);
    }
    if (!sized) {
      return fail("cannot make the image file");
    }
    if (run_program({mkfs, "-L", "AQUA", image.string()}).exit_code != 0) {
      return fail("mkfs.exfat failed");
    }
    const ProgramResult attached = run_program({losetup, "--find", "--show", image.string()});
    if (attached.exit_code != 0) {
      return fail("no free loop device");
    }
    // losetup --show prints the device name followed by a newline, and only the text before the
    // first newline is kept.
    loop_device_ = attached.output.substr(0, attached.output.find('\n'));
    mount_point_ = dir_.make_dir("mnt");
    if (run_program({mount, loop_device_, mount_point_.string()}).exit_code != 0) {
      return fail("mount.exfat-fuse failed");
    }
    mounted_ = true;
    return true;
  }();
}

ExfatMount::~ExfatMount() {
  if (mounted_) {
    // A lazy unmount still detaches it when something below is busy.
    if (run_program({find_tool("umount"), mount_point_.string()}).exit_code != 0) {
      run_program({find_tool("umount"), "-l", mount_point_.string()});
    }
  }
  if (!loop_device_.empty()) {
    run_program({find_tool("losetup"), "-d", loop_device_});
  }
}

}  // namespace velmora::testing
