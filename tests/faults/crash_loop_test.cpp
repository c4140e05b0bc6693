// The crash loop: a child process runs a writing procedure and is killed at its Nth file
// operation, for N = 1, 2, ... until it finishes; after each death the headphones must still
// hold a complete backup of SYSTEM wherever SYSTEM was touched, and restoring it must bring
// SYSTEM back byte for byte.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>

#include <gtest/gtest.h>

#include "faults/fault_fixture.hpp"
#include "faults/fiu_injection.hpp"
#include "playlists/create_playlists.hpp"
#include "playlists/restore.hpp"
#include "support/temp_dir.hpp"

namespace velmora::faults {
namespace {

const std::vector<std::string> kAllPoints = {
    "posix/io/oc/open",      "posix/io/oc/openat",    "posix/io/stat/fstat",
    "posix/io/rw/read",      "posix/io/rw/ftruncate", "posix/io/rw/write",
    "posix/io/sync/fsync",   "posix/io/oc/close",     "posix/io/dir/fdopendir",
    "posix/io/dir/readdir",  "posix/io/dir/closedir", "posix/io/dir/mkdirat",
    "posix/io/dir/unlinkat", "posix/io/stat/fstatat",
};

enum class Procedure { Create, Restore };

enum class ChildEnd { Killed, Finished, FailedWithoutFault, Other };

// Runs the procedure in a child that dies at the Nth call of any of the points.
ChildEnd run_child(Procedure procedure, const fs::path& root, const Plan* plan,
                   const std::string& chosen, long n) {
  const pid_t pid = fork();
  if (pid == 0) {
    // A child that hangs is ended by the alarm and reported as neither killed nor finished.
    alarm(30);
    bool ok = false;
    {
      FaultInjection injection(FaultPlan{kAllPoints, 0, n, FaultMode::Once, FaultAction::Kill});
      ok = procedure == Procedure::Create ? create_playlists(root, *plan).has_value()
                                          : restore_backup(root, chosen).has_value();
    }
    _exit(ok ? 0 : 3);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) {
    return ChildEnd::Other;
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
    return ChildEnd::Killed;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    return ChildEnd::Finished;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
    return ChildEnd::FailedWithoutFault;
  }
  return ChildEnd::Other;
}

// The outcome as far as the parent can know it: a finished child's backup is the one new
// folder, which the checks then require to be complete.
Outcome outcome_of(ChildEnd end, const fs::path& root, const std::set<std::string>& before) {
  if (end != ChildEnd::Finished) {
    return Outcome::crashed();
  }
  Outcome outcome;
  outcome.kind = Outcome::Kind::Succeeded;
  for (const auto& name : entry_names(root / "PLAYLIST_BACKUPS")) {
    if (!before.contains(name)) {
      outcome.backup_name = name;
    }
  }
  return outcome;
}

long crash_loop(Procedure procedure) {
  const long kEnough = 1000;
  long cases = 0;
  for (long n = 1; n <= kEnough; ++n) {
    velmora::testing::TempDir dir;
    const fs::path root = dir.path() / "AQUA";
    fs::create_directory(root);
    std::vector<std::string> problems;
    std::optional<std::string> backup;
    ChildEnd end;
    FileMap before;
    if (procedure == Procedure::Create) {
      const CreateFixture fixture = CreateFixture::build(root);
      end = run_child(procedure, root, &fixture.plan, "", n);
      problems = check_create(fixture, outcome_of(end, root, fixture.backups_before), std::nullopt,
                              backup);
      before = fixture.system_before;
    } else {
      RestoreFixture fixture = RestoreFixture::build(root);
      end = run_child(procedure, root, nullptr, fixture.chosen, n);
      Outcome outcome = outcome_of(end, root, fixture.backups_before);
      outcome.music_changed = fixture.music_changed;  // not visible across the process border
      problems = check_restore(fixture, outcome, std::nullopt, backup);
      before = fixture.system_before;
    }
    if (end == ChildEnd::FailedWithoutFault || end == ChildEnd::Other) {
      problems.push_back("the child ended neither killed nor with success");
    }
    if (backup) {
      for (auto& problem : check_recovery(root, *backup, before)) {
        problems.push_back(std::move(problem));
      }
    }
    EXPECT_TRUE(problems.empty()) << (procedure == Procedure::Create ? "create" : "restore")
                                  << ", killed at call " << n << join_problems(problems);
    if (end != ChildEnd::Killed) {
      break;
    }
    ++cases;
  }
  std::cout << "crash loop " << (procedure == Procedure::Create ? "create" : "restore") << ": "
            << cases << " cases\n";
  return cases;
}

TEST(CrashLoop, CreateKilledAtEveryCallLeavesARestorableBackup) {
  EXPECT_GT(crash_loop(Procedure::Create), 0) << "no call was ever reached";
}

TEST(CrashLoop, RestoreKilledAtEveryCallLeavesARestorableSafetyBackup) {
  EXPECT_GT(crash_loop(Procedure::Restore), 0) << "no call was ever reached";
}

}  // namespace
}  // namespace velmora::faults
