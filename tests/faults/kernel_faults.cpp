// The real kernel's errors, inside a private mount namespace (kernel_faults.sh starts this
// under `unshare -m --propagation private`): a tmpfs that fills up, a tmpfs that runs out of
// inodes, and read-only bind mounts. Exits 0 when every check holds, 1 when one fails and 77
// when the mounts cannot be made here.

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include <fmt/format.h>

#include "faults/fault_fixture.hpp"
#include "playlists/create_playlists.hpp"
#include "playlists/restore.hpp"

namespace velmora::faults {
namespace {

// Both the size of each write fill_leaving makes and the unit of room a full-disk sweep leaves
// free, so room 3 means 3 × 4096 bytes given back.
constexpr long kPage = 4096;
constexpr int kSkip = 77;

// Counts the labels that reported problems across all sweeps and read-only cases; main turns any
// nonzero count into exit status 1.
int failures = 0;

void report(const std::string& label, const std::vector<std::string>& problems) {
  if (!problems.empty()) {
    ++failures;
    std::printf("FAILED %s%s\n", label.c_str(), join_problems(problems).c_str());
  }
}

// Mounts a fresh tmpfs at `at`; the first argument is only the name the mount is listed under.
// Returns false on any refusal, with errno as mount left it.
bool mount_tmpfs(const fs::path& at, const std::string& options) {
  return mount("velmora-test", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// With MS_REMOUNT the existing tmpfs keeps its files and only takes the new options, which lets
// no_inodes lower nr_inodes after the fixture is built.
bool remount_tmpfs(const fs::path& at, const std::string& options) {
  return mount("velmora-test", at.c_str(), "tmpfs", MS_REMOUNT, options.c_str()) == 0;
}

// Two calls are needed because the read-only flag takes effect only through a remount of the bind;
// the && skips the remount when the bind itself failed.
bool bind_read_only(const fs::path& folder) {
  return mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// Fills the file system with one file, then gives back `free_pages` pages of it.
fs::path fill_leaving(const fs::path& mount_point, long free_pages) {
  const fs::path filler = mount_point / "filler";
  const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string chunk(kPage, 'f');
  off_t size = 0;
  // Writes until write stops taking bytes, which on a full tmpfs ends with 0 or -1; a last partial
  // write still counts into size.
  while (true) {
    const ssize_t n = write(fd, chunk.data(), chunk.size());
    if (n <= 0) {
      break;
    }
    size += n;
  }
  // Drops the partial last chunk so the truncation works in whole units: 800,000 bytes written
  // round down to 195 units of 4096, and free_pages 3 then truncates the filler to 192 units.
  size -= size % kPage;
  // When the filler holds no more than the room asked for, it is emptied entirely.
  if (ftruncate(fd, size > free_pages * kPage ? size - free_pages * kPage : 0) != 0) {
    std::perror("ftruncate");
  }
  close(fd);
  return filler;
}

enum class Procedure { Create, Restore };

struct Run {
  Outcome outcome;
  std::vector<std::string> problems;
  std::optional<std::string> backup;
};

// Runs the procedure on the fixture under root and checks what it left.
template <typename Fixture>
Run run_and_check(const Fixture& fixture, const std::optional<ErrorExpectation>& expected) {
  Run run;
  // The number of open descriptors before the run; a different count afterwards means the
  // procedure or its checks left some open.
  const int fds = count_open_fds();
  // Chosen at compile time from the fixture type: CreateFixture runs create_playlists, and any
  // other fixture is taken to be a restore with a `chosen` backup.
  if constexpr (std::is_same_v<Fixture, CreateFixture>) {
    run.outcome = Outcome::of(create_playlists(fixture.root, fixture.plan));
    run.problems = check_create(fixture, run.outcome, expected, run.backup);
  } else {
    run.outcome = Outcome::of(restore_backup(fixture.root, fixture.chosen));
    run.problems = check_restore(fixture, run.outcome, expected, run.backup);
  }
  if (count_open_fds() != fds) {
    run.problems.push_back("file descriptors left open");
  }
  if (!run.problems.empty()) {
    run.problems.insert(run.problems.begin(), "outcome: " + run.outcome.describe());
  }
  return run;
}

template <typename Fixture>
Fixture build(const fs::path& root) {
  fs::create_directory(root);
  return Fixture::build(root);
}

// Sweeps the free space (or the free inodes) from none up until the procedure gets through.
// `squeeze` takes the mount point and how much to leave free; `relieve` gives room back.
template <typename Fixture>
void sweep(const std::string& label, const fs::path& mount_point, const std::string& options,
           const std::function<void(const fs::path&, long)>& squeeze,
           const std::function<void(const fs::path&)>& relieve) {
  long cases = 0;
  // Each step mounts a fresh tmpfs, so no file, inode or space from an earlier run carries over,
  // and leaves `room` units of space or inodes once the fixture is in place.
  for (long room = 0; room < 64; ++room) {
    if (!mount_tmpfs(mount_point, options)) {
      report(label, {"cannot mount the tmpfs"});
      return;
    }
    const Fixture fixture = build<Fixture>(mount_point / "AQUA");
    squeeze(mount_point, room);
    Run run = run_and_check(fixture, ErrorExpectation::os(ENOSPC, PathPrefix::Either));
    // Room is given back before check_recovery, so the recovery check runs on a file system with
    // room again.
    relieve(mount_point);
    if (run.backup) {
      for (auto& problem : check_recovery(fixture.root, *run.backup, fixture.system_before)) {
        run.problems.push_back(std::move(problem));
      }
    }
    report(fmt::format("{}, room {}", label, room), run.problems);
    // MNT_DETACH drops the tmpfs and all it holds, so the next room starts from an empty mount at
    // the same point.
    umount2(mount_point.c_str(), MNT_DETACH);
    // The first room at which the procedure succeeds ends the sweep and is not counted; cases
    // holds only the runs that failed for lack of room.
    if (run.outcome.kind == Outcome::Kind::Succeeded) {
      break;
    }
    ++cases;
  }
  std::printf("kernel %s: %ld cases\n", label.c_str(), cases);
  if (cases == 0) {
    report(label, {"the file system never ran out"});
  }
}

void full_disk(const fs::path& mount_point) {
  const auto fill = [](const fs::path& at, long pages) { fill_leaving(at, pages); };
  const auto unfill = [](const fs::path& at) { fs::remove(at / "filler"); };
  sweep<CreateFixture>("full tmpfs, create", mount_point, "size=1m", fill, unfill);
  sweep<RestoreFixture>("full tmpfs, restore", mount_point, "size=1m", fill, unfill);
}

void no_inodes(const fs::path& mount_point) {
  // statvfs gives the inodes in use as f_files minus f_ffree; remounting with that many plus
  // `inodes` leaves that many to make, e.g. 40 used and room 3 give nr_inodes=43.
  const auto limit = [](const fs::path& at, long inodes) {
    struct statvfs info;
    statvfs(at.c_str(), &info);
    const long used = static_cast<long>(info.f_files - info.f_ffree);
    if (!remount_tmpfs(at, fmt::format("size=1m,nr_inodes={}", used + inodes))) {
      std::perror("remount");
    }
  };
  const auto unlimit = [](const fs::path& at) { remount_tmpfs(at, "size=1m,nr_inodes=4096"); };
  sweep<CreateFixture>("tmpfs without inodes, create", mount_point, "size=1m,nr_inodes=4096", limit,
                       unlimit);
  sweep<RestoreFixture>("tmpfs without inodes, restore", mount_point, "size=1m,nr_inodes=4096",
                        limit, unlimit);
}

struct ReadOnlyCase {
  const char* label;
  Procedure procedure;
  const char* read_only;  // relative to the headphones folder; "" for all of it
  PathPrefix prefix;
};

void read_only(const fs::path& mount_point) {
  const ReadOnlyCase cases[] = {
      {"read-only headphones, create", Procedure::Create, "", PathPrefix::Never},
      {"read-only headphones, restore", Procedure::Restore, "", PathPrefix::Always},
      {"read-only SYSTEM, create", Procedure::Create, "SYSTEM", PathPrefix::Always},
      {"read-only SYSTEM, restore", Procedure::Restore, "SYSTEM", PathPrefix::Never},
  };
  long cases_run = 0;
  for (const ReadOnlyCase& c : cases) {
    if (!mount_tmpfs(mount_point, "size=1m")) {
      report(c.label, {"cannot mount the tmpfs"});
      return;
    }
    const fs::path root = mount_point / "AQUA";
    const fs::path frozen = root / c.read_only;
    const auto expected = ErrorExpectation::os(EROFS, c.prefix);
    Run run;
    FileMap before;
    if (c.procedure == Procedure::Create) {
      const auto fixture = build<CreateFixture>(root);
      before = fixture.system_before;
      if (!bind_read_only(frozen)) {
        report(c.label, {"cannot make the read-only bind mount"});
      }
      run = run_and_check(fixture, expected);
    } else {
      const auto fixture = build<RestoreFixture>(root);
      before = fixture.system_before;
      if (!bind_read_only(frozen)) {
        report(c.label, {"cannot make the read-only bind mount"});
      }
      run = run_and_check(fixture, expected);
    }
    // A read-only folder must make the run fail; a success is a problem even when every other
    // check passed.
    if (run.outcome.kind != Outcome::Kind::Failed) {
      run.problems.push_back("did not fail on a read-only file system");
    }
    // The bind mount sits inside the tmpfs, so it is detached first, before check_recovery and
    // before the tmpfs itself.
    umount2(frozen.c_str(), MNT_DETACH);
    if (run.backup) {
      for (auto& problem : check_recovery(root, *run.backup, before)) {
        run.problems.push_back(std::move(problem));
      }
    }
    report(c.label, run.problems);
    umount2(mount_point.c_str(), MNT_DETACH);
    ++cases_run;
  }
  std::printf("kernel read-only bind mounts: %ld cases\n", cases_run);
}

}  // namespace
}  // namespace velmora::faults

int main() {
  using namespace velmora::faults;
  if (geteuid() != 0) {
    std::puts("skipped: mounting needs root");
    return kSkip;
  }
  char pattern[] = "/tmp/velmora-kernel-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path mount_point = pattern;
  // The namespace must be private, or our mounts would show on the machine.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      !mount_tmpfs(mount_point, "size=1m")) {
    std::printf("skipped: cannot mount here (%s)\n", strerror(errno));
    rmdir(mount_point.c_str());
    return kSkip;
  }
  // This mount only proved that mounting works here; every sweep and case mounts its own tmpfs at
  // the same point.
  umount2(mount_point.c_str(), MNT_DETACH);

  full_disk(mount_point);
  no_inodes(mount_point);
  read_only(mount_point);

  rmdir(mount_point.c_str());
  return failures == 0 ? 0 : 1;
}
