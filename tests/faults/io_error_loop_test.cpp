// The I/O-error loop: for every system call the writing procedures make, fail its 1st, 2nd, ...
// call until a run gets through without meeting the fault, once with a single failure and once
// with every later call failing too, and check the headphones after each run.

#include <errno.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <set>

#include <gtest/gtest.h>

#include "faults/fault_fixture.hpp"
#include "faults/fiu_injection.hpp"
#include "playlists/create_playlists.hpp"
#include "playlists/restore.hpp"
#include "support/temp_dir.hpp"

namespace velmora::faults {
namespace {

enum class Procedure { Create, Restore };

// A success after the fault fired is believable only where the procedure has a reason to go
// on: a close after the bytes were flushed, or the final allsong.lst comparison of a restore,
// which counts an unreadable file as having no content, or a refused mkdir of the backups
// folder that a restore finds there already.
enum class SuccessAfterFault { Never, ForClose, ForRestoreReads, ForRestoreBackupsFolder };

struct PointCase {
  const char* point;
  int errno_value;
  PathPrefix prefix;
  SuccessAfterFault success;
};

const PointCase kPoints[] = {
    {"posix/io/oc/open", ENOSPC, PathPrefix::Either, SuccessAfterFault::Never},
    {"posix/io/oc/open", EIO, PathPrefix::Either, SuccessAfterFault::Never},
    {"posix/io/oc/openat", ENOSPC, PathPrefix::Either, SuccessAfterFault::ForRestoreReads},
    {"posix/io/oc/openat", EIO, PathPrefix::Either, SuccessAfterFault::ForRestoreReads},
    {"posix/io/stat/fstat", EIO, PathPrefix::Either, SuccessAfterFault::ForRestoreReads},
    {"posix/io/rw/read", EIO, PathPrefix::Never, SuccessAfterFault::ForRestoreReads},
    {"posix/io/rw/ftruncate", EIO, PathPrefix::Always, SuccessAfterFault::Never},
    {"posix/io/rw/write", ENOSPC, PathPrefix::Never, SuccessAfterFault::Never},
    {"posix/io/rw/write", EIO, PathPrefix::Never, SuccessAfterFault::Never},
    {"posix/io/sync/fsync", EIO, PathPrefix::Never, SuccessAfterFault::Never},
    {"posix/io/sync/fsync", ENOSPC, PathPrefix::Never, SuccessAfterFault::Never},
    {"posix/io/oc/close", EIO, PathPrefix::Never, SuccessAfterFault::ForClose},
    {"posix/io/dir/fdopendir", EIO, PathPrefix::Always, SuccessAfterFault::Never},
    {"posix/io/dir/readdir", EIO, PathPrefix::Never, SuccessAfterFault::Never},
    {"posix/io/dir/mkdirat", ENOSPC, PathPrefix::Either,
     SuccessAfterFault::ForRestoreBackupsFolder},
    {"posix/io/dir/unlinkat", EIO, PathPrefix::Never, SuccessAfterFault::Never},
};

void PrintTo(const PointCase& c, std::ostream* out) {
  *out << c.point << " " << strerrorname_np(c.errno_value);
}

void PrintTo(Procedure procedure, std::ostream* out) {
  *out << (procedure == Procedure::Create ? "create" : "restore");
}

// Points a procedure must never reach: creating playlists deletes nothing.
bool never_called(Procedure procedure, const std::string& point) {
  return procedure == Procedure::Create && point == "posix/io/dir/unlinkat";
}

bool success_allowed(Procedure procedure, SuccessAfterFault rule) {
  return rule == SuccessAfterFault::ForClose ||
         ((rule == SuccessAfterFault::ForRestoreReads ||
           rule == SuccessAfterFault::ForRestoreBackupsFolder) &&
          procedure == Procedure::Restore);
}

struct RunReport {
  bool fired = false;
  std::vector<std::string> problems;
};

// Checks what a run left open: nothing, except descriptors whose close was the injected
// failure (libfiu fails the call without closing); those are closed here.
void check_descriptors(const std::set<int>& before, long failed_closes,
                       std::vector<std::string>& problems) {
  std::vector<int> left;
  for (int fd : open_fds()) {
    if (!before.contains(fd)) {
      left.push_back(fd);
    }
  }
  if (static_cast<long>(left.size()) > failed_closes) {
    problems.push_back(std::to_string(left.size()) + " file descriptors left open");
  }
  for (int fd : left) {
    close(fd);
  }
}

RunReport run_once(Procedure procedure, const PointCase& point, const FaultPlan& plan) {
  RunReport report;
  velmora::testing::TempDir dir;
  const fs::path root = dir.path() / "AQUA";
  fs::create_directory(root);
  std::optional<CreateFixture> create;
  std::optional<RestoreFixture> restore;
  if (procedure == Procedure::Create) {
    create = CreateFixture::build(root);
  } else {
    restore = RestoreFixture::build(root);
  }

  const std::set<int> fds_before = open_fds();
  Outcome outcome;
  long failures = 0;
  {
    FaultInjection injection(plan);
    if (procedure == Procedure::Create) {
      outcome = Outcome::of(create_playlists(root, create->plan));
    } else {
      outcome = Outcome::of(restore_backup(root, restore->chosen));
    }
    failures = injection.failures();
  }
  report.fired = failures > 0;
  const bool is_close = point.success == SuccessAfterFault::ForClose;
  check_descriptors(fds_before, is_close ? failures : 0, report.problems);

  std::optional<ErrorExpectation> expected;
  if (report.fired) {
    expected = ErrorExpectation::os(point.errno_value, point.prefix);
    if (outcome.kind == Outcome::Kind::Succeeded && !success_allowed(procedure, point.success)) {
      report.problems.push_back("reported success although the fault fired");
    }
  } else if (outcome.kind != Outcome::Kind::Succeeded) {
    report.problems.push_back("failed without a fault: " + outcome.describe());
  }

  std::optional<std::string> backup;
  std::vector<std::string> found;
  if (procedure == Procedure::Create) {
    found = check_create(*create, outcome, expected, backup);
  } else {
    // Whether allsong.lst changed can only be told when both could be read.
    if (report.fired && outcome.kind == Outcome::Kind::Succeeded) {
      outcome.music_changed = restore->music_changed;
    }
    found = check_restore(*restore, outcome, expected, backup);
  }
  report.problems.insert(report.problems.end(), found.begin(), found.end());
  if (backup) {
    const auto& before = create ? create->system_before : restore->system_before;
    for (auto& problem : check_recovery(root, *backup, before)) {
      report.problems.push_back(std::move(problem));
    }
  }
  if (!report.problems.empty()) {
    report.problems.insert(report.problems.begin(), "outcome: " + outcome.describe());
  }
  return report;
}

// Runs the loop and returns how many runs met the fault.
long fault_loop(Procedure procedure, const PointCase& point, FaultMode mode) {
  const long kEnough = 500;
  long cases = 0;
  for (long n = 1; n <= kEnough; ++n) {
    const FaultPlan plan{{point.point}, point.errno_value, n, mode, FaultAction::Fail};
    const RunReport report = run_once(procedure, point, plan);
    EXPECT_TRUE(report.problems.empty())
        << (procedure == Procedure::Create ? "create" : "restore") << ", " << describe(plan)
        << join_problems(report.problems);
    if (!report.fired) {
      break;
    }
    ++cases;
    EXPECT_LT(n, kEnough) << "the procedure never got past " << describe(plan);
  }
  std::cout << "fault loop " << (procedure == Procedure::Create ? "create " : "restore ")
            << point.point << " " << strerrorname_np(point.errno_value)
            << (mode == FaultMode::Once ? " once" : " from then on") << ": " << cases << " cases\n";
  return cases;
}

class IoErrorLoop : public ::testing::TestWithParam<std::tuple<Procedure, PointCase>> {};

TEST_P(IoErrorLoop, LeavesABackupThatRestoresSystem) {
  const auto& [procedure, point] = GetParam();
  for (FaultMode mode : {FaultMode::Once, FaultMode::FromThenOn}) {
    const long cases = fault_loop(procedure, point, mode);
    if (never_called(procedure, point.point)) {
      EXPECT_EQ(cases, 0) << point.point << " must not be called";
    } else {
      // Also catches a run without libfiu's preload library, where nothing ever fails.
      EXPECT_GT(cases, 0) << point.point << " was never reached";
    }
  }
}

std::string case_name(const ::testing::TestParamInfo<IoErrorLoop::ParamType>& info) {
  const auto& [procedure, point] = info.param;
  std::string name = procedure == Procedure::Create ? "Create_" : "Restore_";
  for (const char* c = point.point + sizeof("posix/io/") - 1; *c != '\0'; ++c) {
    name += (*c == '/') ? '_' : *c;
  }
  return name + "_" + strerrorname_np(point.errno_value);
}

INSTANTIATE_TEST_SUITE_P(Points, IoErrorLoop,
                         ::testing::Combine(::testing::Values(Procedure::Create,
                                                              Procedure::Restore),
                                            ::testing::ValuesIn(kPoints)),
                         case_name);

}  // namespace
}  // namespace velmora::faults
