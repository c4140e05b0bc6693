// Faults at the system-call border, made by strace on the helper fault_tool: what libfiu's
// wrappers cannot reach (mkdirat, openat2, the openat and unlink calls themselves, a write that
// takes no bytes, a close interrupted after the flush), and the order of the calls in a
// recorded log.

#include <errno.h>
#include <stdlib.h>

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "faults/fault_fixture.hpp"
#include "faults/run_program.hpp"
#include "support/temp_dir.hpp"

namespace velmora::faults {
namespace {

// Paths to the fault tool, strace and the timeout program, fixed at build time; kStrace is checked
// for being empty or holding NOTFOUND before any use.
const std::string kTool = VELMORA_FAULT_TOOL;
const std::string kStrace = VELMORA_STRACE;
const std::string kTimeout = VELMORA_TIMEOUT;

// LeakSanitizer cannot run under ptrace; the tool's leaks are checked by the other suites.
void allow_tool_under_ptrace() {
  // Keeps any options already set and appends detect_leaks=0, e.g. halt_on_error=1 becomes
  // halt_on_error=1:detect_leaks=0; setenv overwrites the variable and the traced tool inherits
  // it.
  const char* options = getenv("ASAN_OPTIONS");
  std::string joined = options == nullptr ? "" : std::string(options) + ":";
  setenv("ASAN_OPTIONS", (joined + "detect_leaks=0").c_str(), 1);
}

bool strace_usable() {
  if (kStrace.empty() || kStrace.find("NOTFOUND") != std::string::npos) {
    return false;
  }
  // Tracing `true` shows whether ptrace is allowed here at all; the trace itself is thrown away.
  return run_program({kStrace, "-o", "/dev/null", "true"}).exit_code == 0;
}

class StraceFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp skips the test body, so every test of this fixture, SyscallLoop
    // included, needs a working strace.
    if (!strace_usable()) {
      GTEST_SKIP() << "strace is missing or may not trace here";
    }
    allow_tool_under_ptrace();
  }
};

// The tool's report, read back into an Outcome; a run that printed nothing (killed, or stopped
// by the timeout) counts as crashed.
Outcome parse_outcome(const ProgramResult& run) {
  // Only the first line of the tool's output counts; with no newline the whole output is taken.
  const std::string line = run.output.substr(0, run.output.find('\n'));
  Outcome outcome;
  if (line.rfind("ok ", 0) == 0) {
    outcome.kind = Outcome::Kind::Succeeded;
    outcome.backup_name = line.substr(3);
    outcome.music_changed = outcome.backup_name == "changed";
  } else if (line.rfind("error ", 0) == 0) {
    outcome.kind = Outcome::Kind::Failed;
    std::istringstream in(line.substr(6));
    int kind = 0;
    in >> kind;
    outcome.error.kind = static_cast<ErrorKind>(kind);
    std::getline(in >> std::ws, outcome.error.text);
  }
  return outcome;
}

struct TracedRun {
  ProgramResult program;
  Outcome outcome;
  std::string log;
  bool injected = false;
};

// Runs the tool under strace with the given filter and tampering options, bounded in time.
TracedRun traced(const fs::path& log, const std::vector<std::string>& strace_options,
                 const std::vector<std::string>& tool_args) {
  // timeout stops strace and the tool after 60 seconds, so a spinning run ends with timeout's
  // status instead of hanging the suite; -f follows child processes and -o sends the trace to the
  // log file.
  std::vector<std::string> argv = {kTimeout, "60", kStrace, "-f", "-o", log.string()};
  argv.insert(argv.end(), strace_options.begin(), strace_options.end());
  argv.push_back(kTool);
  argv.insert(argv.end(), tool_args.begin(), tool_args.end());
  TracedRun run;
  run.program = run_program(argv);
  run.outcome = parse_outcome(run.program);
  // The log is read only after the run ends; a missing log reads as empty and so as not injected.
  std::ifstream in(log);
  run.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // strace appends (INJECTED) to each call it tampered with, so one mark means the fault was met.
  run.injected = run.log.find("(INJECTED)") != std::string::npos;
  return run;
}

enum class Procedure { Create, Restore };

// One procedure's fixture in a headphones folder, and the fault tool's words that run it.
struct ProcedureFixture {
  std::optional<CreateFixture> create;
  std::optional<RestoreFixture> restore;
  std::vector<std::string> tool_args;

  static ProcedureFixture build(Procedure procedure, const fs::path& root) {
    ProcedureFixture fixture;
    if (procedure == Procedure::Create) {
      fixture.create = CreateFixture::build(root);
      fixture.tool_args = {"create", root.string()};
    } else {
      fixture.restore = RestoreFixture::build(root);
      // A restore names the chosen backup as a third word after the folder.
      fixture.tool_args = {"restore", root.string(), fixture.restore->chosen};
    }
    return fixture;
  }

  const FileMap& system_before() const {
    return create ? create->system_before : restore->system_before;
  }
};

struct SyscallCase {
  const char* label;
  Procedure procedure;
  std::string syscalls;  // strace's syscall list for trace= and inject=
  int errno_value;
  PathPrefix prefix;
  bool filter_system_paths;  // -P for every path in SYSTEM (and the chosen backup)
  // A refused mkdir of the backups folder that exists already is no failure.
  bool success_possible;
};

void PrintTo(const SyscallCase& c, std::ostream* out) {
  *out << c.label << " " << c.syscalls << " " << strerrorname_np(c.errno_value);
}

// Every path in SYSTEM, the chosen backup and the files the run writes there, for -P.
std::vector<std::string> system_path_filters(const fs::path& root, const FileMap& system,
                                             const std::vector<std::string>& more) {
  // Builds the -P words: SYSTEM itself, each file listed in `system`, then each of `more`; two
  // SYSTEM files and one extra path give eight words.
  std::vector<std::string> options = {"-P", (root / "SYSTEM").string()};
  for (const auto& [name, bytes] : system) {
    options.insert(options.end(), {"-P", (root / "SYSTEM" / name).string()});
  }
  for (const auto& path : more) {
    options.insert(options.end(), {"-P", path});
  }
  return options;
}

// One run of the loop: fresh fixture, the Nth call of the syscalls refused, checks.
bool run_case(const SyscallCase& c, long n, bool from_then_on) {
  velmora::testing::TempDir dir;
  const fs::path root = dir.path() / "AQUA";
  fs::create_directory(root);
  const ProcedureFixture fixture = ProcedureFixture::build(c.procedure, root);
  const std::optional<CreateFixture>& create = fixture.create;
  const std::optional<RestoreFixture>& restore = fixture.restore;
  const FileMap* before = &fixture.system_before();
  std::vector<std::string> extra_paths;
  // Files a run writes may not exist before it, so they are added beside system_before's: for
  // create the files it writes into SYSTEM, for restore the chosen backup folder, its files and
  // where each lands in SYSTEM.
  if (create) {
    for (const auto& [name, bytes] : create->writes) {
      extra_paths.push_back((root / "SYSTEM" / name).string());
    }
  } else {
    const fs::path chosen = root / "PLAYLIST_BACKUPS" / restore->chosen;
    extra_paths.push_back(chosen.string());
    for (const auto& [name, bytes] : restore->chosen_files) {
      extra_paths.push_back((chosen / name).string());
      extra_paths.push_back((root / "SYSTEM" / name).string());
    }
  }
  // trace= keeps the log to these calls and inject= refuses call N of them; n 3 with from_then_on
  // gives inject=openat:error=EIO:when=3+, refusing the 3rd and every later one.
  std::vector<std::string> options = {
      "-e", "trace=" + c.syscalls, "-e",
      fmt::format("inject={}:error={}:when={}{}", c.syscalls, strerrorname_np(c.errno_value), n,
                  from_then_on ? "+" : "")};
  // Adds the -P words, so only calls on SYSTEM, the chosen backup and the files written there are
  // traced.
  if (c.filter_system_paths) {
    const auto filters = system_path_filters(root, *before, extra_paths);
    options.insert(options.end(), filters.begin(), filters.end());
  }
  const TracedRun run = traced(dir.path() / "strace.log", options, fixture.tool_args);

  std::vector<std::string> problems;
  std::optional<ErrorExpectation> expected;
  if (run.injected) {
    expected = ErrorExpectation::os(c.errno_value, c.prefix);
    // After a refusal only a case marked success_possible may still succeed; any other success hid
    // the error.
    if (run.outcome.kind == Outcome::Kind::Succeeded && !c.success_possible) {
      problems.push_back("reported success although a call was refused");
    }
  } else if (run.outcome.kind != Outcome::Kind::Succeeded) {
    problems.push_back("failed without a fault: " + run.program.output);
  }
  // A crash is a problem whether or not a call was refused, since the tool printed no report to
  // check.
  if (run.outcome.kind == Outcome::Kind::Crashed) {
    problems.push_back(fmt::format("the tool ended with {} and printed \"{}\"",
                                   run.program.exit_code, run.program.output));
  }
  std::optional<std::string> backup;
  Outcome outcome = run.outcome;
  if (create) {
    auto found = check_create(*create, outcome, expected, backup);
    problems.insert(problems.end(), found.begin(), found.end());
  } else {
    outcome.music_changed = restore->music_changed;  // checked by the unfaulted run below
    auto found = check_restore(*restore, outcome, expected, backup);
    problems.insert(problems.end(), found.begin(), found.end());
  }
  // Only a run without a fault shows whether the tool's own music_changed matches the fixture's;
  // faulted runs were given the fixture's value above.
  if (!run.injected && restore && run.outcome.music_changed != restore->music_changed) {
    problems.push_back("music_changed is wrong");
  }
  if (backup) {
    for (auto& problem : check_recovery(root, *backup, *before)) {
      problems.push_back(std::move(problem));
    }
  }
  EXPECT_TRUE(problems.empty()) << c.label << ", " << c.syscalls << " refused at call " << n
                                << (from_then_on ? " and on" : "") << " (outcome "
                                << run.outcome.describe() << ")" << join_problems(problems);
  // True tells the loop a call was refused at N, so it tries N+1; false means N lies beyond the
  // last call and the loop stops.
  return run.injected;
}

class SyscallLoop : public StraceFaults, public ::testing::WithParamInterface<SyscallCase> {};

TEST_P(SyscallLoop, LeavesABackupThatRestoresSystem) {
  const SyscallCase& c = GetParam();
  for (bool from_then_on : {false, true}) {
    long cases = 0;
    // Stops at the first run that met no fault, or after 200 runs; cases counts the runs where a
    // call was refused.
    for (long n = 1; n <= 200 && run_case(c, n, from_then_on); ++n) {
      ++cases;
    }
    std::cout << "syscall loop " << c.label << " " << c.syscalls << " "
              << strerrorname_np(c.errno_value) << (from_then_on ? " from then on" : " once")
              << ": " << cases << " cases\n";
    EXPECT_GT(cases, 0) << c.syscalls << " was never refused: the procedure no longer calls it";
  }
}

// Columns: label, procedure, syscalls, errno, prefix of the error text, -P filter on, success
// allowed; the restore mkdirat and restore openat cases may succeed after a refusal.
const SyscallCase kSyscallCases[] = {
    {"create", Procedure::Create, "mkdirat", ENOSPC, PathPrefix::Either, false, false},
    {"create", Procedure::Create, "mkdirat", EROFS, PathPrefix::Either, false, false},
    {"restore", Procedure::Restore, "mkdirat", ENOSPC, PathPrefix::Always, false, true},
    // Every folder below the headphones folder is opened with openat2 where the kernel has it.
    {"create", Procedure::Create, "openat2", EIO, PathPrefix::Always, false, false},
    {"restore", Procedure::Restore, "openat2", EIO, PathPrefix::Always, false, false},
    {"create", Procedure::Create, "openat", EIO, PathPrefix::Either, true, false},
    {"create", Procedure::Create, "openat", ENOSPC, PathPrefix::Either, true, false},
    {"restore", Procedure::Restore, "openat", EIO, PathPrefix::Either, true, true},
    {"restore", Procedure::Restore, "unlink,unlinkat", EIO, PathPrefix::Never, false, false},
    {"restore", Procedure::Restore, "unlink,unlinkat", EROFS, PathPrefix::Never, false, false},
};

INSTANTIATE_TEST_SUITE_P(Syscalls, SyscallLoop, ::testing::ValuesIn(kSyscallCases),
                         [](const auto& info) {
                           // gtest names allow only letters, digits and underscores, so the commas
                           // of a syscall list become underscores, e.g.
                           // restore_unlink_unlinkat_EIO.
                           std::string name = std::string(info.param.label) + "_" +
                                              info.param.syscalls + "_" +
                                              strerrorname_np(info.param.errno_value);
                           for (char& ch : name) {
                             if (ch == ',') {
                               ch = '_';
                             }
                           }
                           return name;
                         });

// A write that takes no bytes must end the run with "failed to write whole buffer", not spin.
TEST_F(StraceFaults, WriteTakingNoBytesEndsWithWriteZero) {
  struct Case {
    const char* label;
    Procedure procedure;
    const char* file;  // the file in SYSTEM whose writes take nothing
  };
  const Case cases[] = {
      {"create, first playlist file", Procedure::Create, "Jazz.temp"},
      {"create, PL.TXT", Procedure::Create, "PL.TXT"},
      {"restore, copy back", Procedure::Restore, "Rock.temp"},
  };
  const ErrorExpectation write_zero{FileError{ErrorKind::WriteZero, "failed to write whole buffer"},
                                    PathPrefix::Never};
  for (const Case& c : cases) {
    velmora::testing::TempDir dir;
    const fs::path root = dir.path() / "AQUA";
    fs::create_directory(root);
    const ProcedureFixture fixture = ProcedureFixture::build(c.procedure, root);
    const std::optional<CreateFixture>& create = fixture.create;
    const std::optional<RestoreFixture>& restore = fixture.restore;
    // -P keeps tracing to that one file and inject=write:retval=0 makes each of its writes return
    // 0 without writing, so a procedure that retries would loop until the timeout.
    const TracedRun run = traced(dir.path() / "strace.log",
                                 {"-P", (root / "SYSTEM" / c.file).string(), "-e", "trace=write",
                                  "-e", "inject=write:retval=0"},
                                 fixture.tool_args);
    // timeout exits with 124 when it had to stop the run, which here means the procedure kept
    // retrying.
    EXPECT_NE(run.program.exit_code, 124) << c.label << ": stopped by the timeout";
    // No injection would mean the file was never written and the case proved nothing.
    EXPECT_TRUE(run.injected) << c.label << ": no write was tampered with";
    std::optional<std::string> backup;
    auto problems = create ? check_create(*create, run.outcome, write_zero, backup)
                           : check_restore(*restore, run.outcome, write_zero, backup);
    if (run.outcome.kind != Outcome::Kind::Failed) {
      problems.push_back("did not fail: " + run.outcome.describe());
    }
    if (backup) {
      for (auto& problem : check_recovery(root, *backup, fixture.system_before())) {
        problems.push_back(std::move(problem));
      }
    }
    EXPECT_TRUE(problems.empty()) << c.label << join_problems(problems);
  }
}

// On a kernel without openat2 the folders are opened one component at a time, with the same
// outcome: the procedures work, and a link where a folder must be is still refused.
TEST_F(StraceFaults, WithoutOpenat2TheFoldersAreWalkedOneAtATime) {
  // Every openat2 fails with ENOSYS, as on a kernel without it, so the tool must walk the folders
  // by other calls.
  const std::vector<std::string> no_openat2 = {"-e", "trace=openat2", "-e",
                                               "inject=openat2:error=ENOSYS"};
  for (Procedure procedure : {Procedure::Create, Procedure::Restore}) {
    velmora::testing::TempDir dir;
    const fs::path root = dir.path() / "AQUA";
    fs::create_directory(root);
    const ProcedureFixture fixture = ProcedureFixture::build(procedure, root);
    const TracedRun run = traced(dir.path() / "strace.log", no_openat2, fixture.tool_args);
    const char* label = procedure == Procedure::Create ? "create" : "restore";
    EXPECT_TRUE(run.injected) << label;
    Outcome outcome = run.outcome;
    if (fixture.restore) {
      EXPECT_EQ(outcome.music_changed, fixture.restore->music_changed) << label;
    }
    std::optional<std::string> backup;
    // std::nullopt expects no error: with the fallback the procedures must succeed and leave what
    // an untouched run would.
    const auto problems = fixture.create
                              ? check_create(*fixture.create, outcome, std::nullopt, backup)
                              : check_restore(*fixture.restore, outcome, std::nullopt, backup);
    EXPECT_TRUE(problems.empty()) << label << join_problems(problems);
  }

  velmora::testing::TempDir dir;
  const fs::path root = dir.path() / "AQUA";
  fs::create_directory(root);
  const ProcedureFixture fixture = ProcedureFixture::build(Procedure::Create, root);
  // SYSTEM is moved aside and replaced by a symlink to it, so the walk meets a link where a folder
  // is expected.
  fs::rename(root / "SYSTEM", dir.path() / "elsewhere");
  fs::create_symlink(dir.path() / "elsewhere", root / "SYSTEM");
  const TracedRun run = traced(dir.path() / "strace.log", no_openat2, fixture.tool_args);
  EXPECT_EQ(run.outcome.kind, Outcome::Kind::Failed);
  // The refusal names SYSTEM and carries the symbolic-link error, and no PLAYLIST_BACKUPS folder
  // exists, so it came before any backup was made.
  EXPECT_EQ(run.outcome.error.text,
            (root / "SYSTEM").string() + ": Too many levels of symbolic links (os error 40)");
  EXPECT_FALSE(fs::exists(root / "PLAYLIST_BACKUPS"));
}

// On Linux a close that says EINTR has closed the descriptor, and the bytes were flushed
// before it: the write succeeded and must be reported so.
TEST_F(StraceFaults, ACloseInterruptedAfterTheFlushIsSuccess) {
  for (Procedure procedure : {Procedure::Create, Procedure::Restore}) {
    velmora::testing::TempDir dir;
    const fs::path root = dir.path() / "AQUA";
    fs::create_directory(root);
    const ProcedureFixture fixture = ProcedureFixture::build(procedure, root);
    // Every traced close reports EINTR; the -P words added below limit this to the files the
    // procedure writes in SYSTEM.
    std::vector<std::string> options = {"-e", "trace=close", "-e", "inject=close:error=EINTR"};
    const std::vector<std::string> names =
        procedure == Procedure::Create
            ? std::vector<std::string>{"Jazz.temp", "Rock.temp", "PL.TXT"}
            : std::vector<std::string>{"Rock.temp", "PL.TXT"};
    for (const auto& name : names) {
      options.insert(options.end(), {"-P", (root / "SYSTEM" / name).string()});
    }
    const TracedRun run = traced(dir.path() / "strace.log", options, fixture.tool_args);
    const char* label = procedure == Procedure::Create ? "create" : "restore";
    EXPECT_TRUE(run.injected) << label << ": no close was interrupted";
    EXPECT_EQ(run.outcome.kind, Outcome::Kind::Succeeded) << label << ": " << run.program.output;
    std::optional<std::string> backup;
    Outcome outcome = run.outcome;
    // music_changed is not under test here, so the fixture's own value keeps check_restore from
    // flagging it.
    if (fixture.restore) {
      outcome.music_changed = fixture.restore->music_changed;
    }
    const auto problems = fixture.create
                              ? check_create(*fixture.create, outcome, std::nullopt, backup)
                              : check_restore(*fixture.restore, outcome, std::nullopt, backup);
    EXPECT_TRUE(problems.empty()) << label << join_problems(problems);
  }
}

// The counter of a backup name steps on when mkdir says the name is taken, also when another
// writer took it between our tries; any other refusal names the folder tried.
TEST_F(StraceFaults, BackupNameCounterUnderRefusedFolders) {
  // 2025-01-31T08:05:09Z
  const std::string moment = "1738310709";
  // The backup name the tool makes from moment; a counter suffix is added when that name is taken.
  const std::string stamp = "2025-01-31T08-05-09Z";
  struct Case {
    const char* label;
    std::vector<std::string> taken_by_files;
    std::string inject;  // for mkdir: call 1 is the backups folder, which exists; call 2 the name
    std::string result;  // "ok <name>" or the error text after the path
    std::string failed_folder;
  };
  // mkdirat call 1 is the backups folder: in the third case the files make calls 2 and 3 meet
  // EEXIST, so call 4 tries the -2 name and is refused with ENOSPC; in the fourth, call 2 meets
  // the file and call 3 onward, the -1 name, is refused.
  const Case cases[] = {
      {"refused once as taken", {}, "error=EEXIST:when=2", "ok " + stamp + "-1", ""},
      {"refused twice as taken", {}, "error=EEXIST:when=2..3", "ok " + stamp + "-2", ""},
      {"files hold two names, then a refusal",
       {stamp, stamp + "-1"},
       "error=ENOSPC:when=4",
       "No space left on device (os error 28)",
       stamp + "-2"},
      {"a file holds the name, then the disk is full",
       {stamp},
       "error=ENOSPC:when=3+",
       "No space left on device (os error 28)",
       stamp + "-1"},
  };
  for (const Case& c : cases) {
    velmora::testing::TempDir dir;
    const fs::path root = dir.path() / "AQUA";
    fs::create_directory(root);
    const CreateFixture fixture = CreateFixture::build(root);
    // PLAYLIST_BACKUPS exists beforehand, so mkdirat call 1 meets it and the backup names start at
    // call 2.
    fs::create_directories(root / "PLAYLIST_BACKUPS");
    for (const auto& name : c.taken_by_files) {
      // Plain files hold these names, so the real mkdirat of each returns EEXIST and the counter
      // must step past them.
      dir.write(fs::path("AQUA") / "PLAYLIST_BACKUPS" / name, "a file, not a backup");
    }
    const TracedRun run = traced(dir.path() / "strace.log",
                                 {"-e", "trace=mkdirat", "-e", "inject=mkdirat:" + c.inject},
                                 {"backup", root.string(), moment});
    const std::string line = run.program.output.substr(0, run.program.output.find('\n'));
    // On success the new folder must hold a copy of SYSTEM as it was; on failure the error must
    // name the folder tried and SYSTEM must be untouched.
    if (c.failed_folder.empty()) {
      EXPECT_EQ(line, c.result) << c.label;
      EXPECT_EQ(snapshot_files(root / "PLAYLIST_BACKUPS" / c.result.substr(3)),
                fixture.system_before)
          << c.label;
    } else {
      const fs::path folder = root / "PLAYLIST_BACKUPS" / c.failed_folder;
      EXPECT_EQ(run.outcome.error.text, folder.string() + ": " + c.result) << c.label;
      EXPECT_EQ(snapshot_files(root / "SYSTEM"), fixture.system_before) << c.label;
    }
  }
}

// One call of an strace log written with -y: the name, the raw argument text and the result.
struct Call {
  std::string name;
  std::string args;
  std::string result;
};

// Lines look like "1234  openat(AT_FDCWD, \"/a\", O_RDONLY) = 3</a>"; signals and exits have no
// "name(" and are skipped.
std::vector<Call> parse_log(const std::string& log) {
  std::vector<Call> calls;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    // With -f each line starts with a process id and spaces, which are skipped: "1234
    // close(3</a/b>) = 0" gives name close, args 3</a/b> and result 0.
    const auto start = line.find_first_not_of("0123456789 ");
    const auto open = line.find('(', start);
    // The last ") = " is taken, so a ')' inside the arguments does not end them early; lines
    // strace left unfinished have none and are dropped.
    const auto close = line.rfind(") = ");
    if (start == std::string::npos || open == std::string::npos || close == std::string::npos ||
        close < open) {
      continue;
    }
    const std::string name = line.substr(start, open - start);
    if (name.empty() ||
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
      continue;
    }
    calls.push_back({name, line.substr(open + 1, close - open - 1), line.substr(close + 4)});
  }
  return calls;
}

// The path strace shows for the first descriptor argument ("3</a/b>"), or for openat's result.
std::string fd_path(const std::string& text) {
  // Takes the first <...> in the text: 3</a/b> gives /a/b; without -y there is none and the result
  // is empty.
  const auto open = text.find('<');
  const auto close = text.find('>', open);
  if (open == std::string::npos || close == std::string::npos) {
    return "";
  }
  return text.substr(open + 1, close - open - 1);
}

std::string quoted_path(const std::string& args) {
  const auto open = args.find('"');
  const auto close = args.find('"', open + 1);
  if (open == std::string::npos || close == std::string::npos) {
    return "";
  }
  return args.substr(open + 1, close - open - 1);
}

// The path a call names: its path argument, joined to the folder of its descriptor argument
// when the path is relative (the *at calls work relative to an open folder).
std::string named_path(const Call& call) {
  const std::string path = quoted_path(call.args);
  // Absolute paths, and calls whose name lacks "at", are taken as they are; for an *at call the
  // first argument is the descriptor of the folder the path is relative to.
  if (path.empty() || path.front() == '/' || call.name.find("at") == std::string::npos) {
    return path;
  }
  // Args 3</t/AQUA>, "SYSTEM", O_RDONLY give /t/AQUA/SYSTEM; when the descriptor shows no path, as
  // with AT_FDCWD, the relative path is kept as is.
  const std::string folder = fd_path(call.args.substr(0, call.args.find(',')));
  return folder.empty() ? path : folder + "/" + path;
}

bool opens_for_writing(const Call& call) {
  // Judged by the flag text alone: any of O_WRONLY, O_RDWR, O_CREAT or O_TRUNC counts, and only
  // openat calls are considered.
  return call.name == "openat" && (call.args.find("O_WRONLY") != std::string::npos ||
                                   call.args.find("O_RDWR") != std::string::npos ||
                                   call.args.find("O_CREAT") != std::string::npos ||
                                   call.args.find("O_TRUNC") != std::string::npos);
}

bool inside(const std::string& path, const fs::path& folder) {
  // The trailing slash keeps the folder itself out and stops /x/SYSTEMS from matching /x/SYSTEM.
  return path.rfind(folder.string() + "/", 0) == 0;
}

// Nothing in SYSTEM is opened for writing, written, cut or deleted before the last copy of the
// backup is flushed; every file opened for writing is flushed before it is closed.
std::vector<std::string> check_order(const std::vector<Call>& calls, const fs::path& system,
                                     const fs::path& backup, std::size_t copies) {
  std::vector<std::string> problems;
  // First pass: the index of the last flush of a file inside the backup folder and how many there
  // were; one flush per copied file is expected.
  std::size_t last_backup_sync = 0;
  std::size_t backup_syncs = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if ((calls[i].name == "fsync" || calls[i].name == "fdatasync") &&
        inside(fd_path(calls[i].args), backup)) {
      last_backup_sync = i;
      ++backup_syncs;
    }
  }
  if (backup_syncs != copies) {
    problems.push_back(fmt::format("{} backup copies flushed instead of {}", backup_syncs, copies));
  }
  std::map<std::string, bool> synced;  // written descriptors by "fd path", flushed yet?
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& call = calls[i];
    const std::string target = call.name == "openat" || call.name == "unlink" ||
                                       call.name == "unlinkat" ||
                                       call.name.rfind("rename", 0) == 0 || call.name == "truncate"
                                   ? named_path(call)
                                   : fd_path(call.args);
    const bool changes = opens_for_writing(call) || call.name == "write" ||
                         call.name == "ftruncate" || call.name == "truncate" ||
                         call.name == "unlink" || call.name == "unlinkat" ||
                         call.name.rfind("rename", 0) == 0;
    // Every change to SYSTEM must come after the last backup flush; with no backup flush
    // last_backup_sync stays 0 and nothing is flagged here, while the count check above reports
    // it.
    if (changes && inside(target, system) && i < last_backup_sync) {
      problems.push_back(fmt::format("{} on {} before the backup was flushed", call.name, target));
    }
    if (call.name.rfind("rename", 0) == 0) {
      problems.push_back("a file was renamed: " + call.args);
    }
    // With -y the result reads like 3</x/SYSTEM/PL.TXT>, the same text the descriptor shows as
    // first argument of later calls, so it serves as the key; failed opens, starting -1, are not
    // tracked.
    if (opens_for_writing(call) && call.result.rfind("-1", 0) != 0) {
      synced[call.result.substr(0, call.result.find(' '))] = false;
    }
    const std::string fd = call.args.substr(0, call.args.find_first_of(",)"));
    if ((call.name == "fsync" || call.name == "fdatasync") && synced.contains(fd)) {
      synced[fd] = true;
    }
    if (call.name == "close" && synced.contains(fd)) {
      if (!synced[fd]) {
        problems.push_back(fd + " closed without being flushed");
      }
      // Erased on close, since the number can be reused by a later open.
      synced.erase(fd);
    }
  }
  return problems;
}

bool changes_file(const Call& call) {
  return opens_for_writing(call) || call.name == "write" || call.name == "ftruncate" ||
         call.name == "unlink" || call.name == "unlinkat";
}

std::string target_of(const Call& call) {
  return call.name == "openat" || call.name == "unlink" || call.name == "unlinkat"
             ? named_path(call)
             : fd_path(call.args);
}

// The folders themselves are flushed, so that the names in them survive a power cut: the new
// backup folder's name in PLAYLIST_BACKUPS before any copy, the backup folder after its last
// copy and before SYSTEM changes, and SYSTEM after its last change.
std::vector<std::string> check_folder_syncs(const std::vector<Call>& calls, const fs::path& root,
                                            const fs::path& backup) {
  std::vector<std::string> problems;
  const fs::path system = root / "SYSTEM";
  // Indices into calls: where the backup folder was made, the first flush of PLAYLIST_BACKUPS
  // after that, the last flush inside the backup, the last flush of the backup folder, the last
  // flush of SYSTEM, and the first and last change in SYSTEM.
  std::optional<std::size_t> made, backups_synced, last_copy, backup_synced, first_change,
      last_change, system_synced;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& call = calls[i];
    const bool sync = call.name == "fsync" || call.name == "fdatasync";
    const std::string target = target_of(call);
    // The branches are tried in order and each call lands in at most one; inside() excludes the
    // backup folder itself, so its own flush reaches the later branch.
    if (call.name == "mkdirat" && named_path(call) == backup.string()) {
      made = i;
    } else if (sync && target == (root / "PLAYLIST_BACKUPS").string() && made) {
      backups_synced = backups_synced.value_or(i);
    } else if (sync && inside(target, backup)) {
      last_copy = i;
    } else if (sync && target == backup.string()) {
      backup_synced = i;
    } else if (sync && target == system.string()) {
      system_synced = i;
    } else if (changes_file(call) && inside(target, system)) {
      first_change = first_change.value_or(i);
      last_change = i;
    }
  }
  // PLAYLIST_BACKUPS must be flushed after the mkdir and no later than the last copy's flush.
  if (!made || !backups_synced || (last_copy && *backups_synced > *last_copy)) {
    problems.push_back("PLAYLIST_BACKUPS not flushed after the backup folder was made");
  }
  // The backup folder's flush must fall after its last copy and before the first change in SYSTEM.
  if (!backup_synced || (last_copy && *backup_synced < *last_copy) ||
      (first_change && *backup_synced > *first_change)) {
    problems.push_back("the backup folder not flushed between its last copy and SYSTEM's change");
  }
  if (!system_synced || (last_change && *system_synced < *last_change)) {
    problems.push_back("SYSTEM not flushed after its last change");
  }
  return problems;
}

TEST_F(StraceFaults, SystemIsChangedOnlyAfterTheBackupIsFlushed) {
  // Every call that can create, write, cut, rename, delete or flush a file, so the log holds all
  // that check_order and check_folder_syncs look at.
  const std::string trace =
      "trace=openat,open,creat,write,pwrite64,writev,fsync,fdatasync,close,unlink,unlinkat,"
      "rename,renameat,renameat2,truncate,ftruncate,mkdir,mkdirat";
  for (Procedure procedure : {Procedure::Create, Procedure::Restore}) {
    velmora::testing::TempDir dir;
    const fs::path root = dir.path() / "AQUA";
    fs::create_directory(root);
    std::vector<std::string> args;
    std::set<std::string> backups_before;
    // Each file SYSTEM held before is copied into the backup and flushed once, which check_order
    // counts.
    std::size_t copies = 0;
    if (procedure == Procedure::Create) {
      const CreateFixture fixture = CreateFixture::build(root);
      args = {"create", root.string()};
      copies = fixture.system_before.size();
    } else {
      const RestoreFixture fixture = RestoreFixture::build(root);
      args = {"restore", root.string(), fixture.chosen};
      backups_before = fixture.backups_before;
      copies = fixture.system_before.size();
    }
    // -y makes strace print the path behind each descriptor, which fd_path and named_path read.
    const TracedRun run = traced(dir.path() / "strace.log", {"-y", "-e", trace}, args);
    ASSERT_EQ(run.outcome.kind, Outcome::Kind::Succeeded) << run.program.output;
    std::string backup;
    // The new backup is the name not there before; a create fixture has no backups_before, so
    // every name is new and the last one entry_names gives is taken.
    for (const auto& name : entry_names(root / "PLAYLIST_BACKUPS")) {
      if (!backups_before.contains(name)) {
        backup = name;
      }
    }
    ASSERT_FALSE(backup.empty());
    const auto calls = parse_log(run.log);
    const auto problems =
        check_order(calls, root / "SYSTEM", root / "PLAYLIST_BACKUPS" / backup, copies);
    EXPECT_TRUE(problems.empty()) << (procedure == Procedure::Create ? "create" : "restore")
                                  << join_problems(problems);
    const auto unsynced = check_folder_syncs(calls, root, root / "PLAYLIST_BACKUPS" / backup);
    EXPECT_TRUE(unsynced.empty()) << (procedure == Procedure::Create ? "create" : "restore")
                                  << join_problems(unsynced);

    // Playlist files in plan order, PL.TXT last; a restore deletes before it copies.
    std::vector<std::string> system_changes;
    for (const Call& call : calls) {
      const std::string path = named_path(call);
      if ((opens_for_writing(call) || call.name == "unlink" || call.name == "unlinkat") &&
          inside(path, root / "SYSTEM")) {
        // The first six letters leave openat and unlink as they are and turn unlinkat into unlink,
        // e.g. "openat PL.TXT".
        system_changes.push_back(call.name.substr(0, 6) + " " + fs::path(path).filename().string());
      }
    }
    if (procedure == Procedure::Create) {
      EXPECT_EQ(system_changes, (std::vector<std::string>{"openat Jazz.temp", "openat Rock.temp",
                                                          "openat PL.TXT"}));
    } else {
      // A restore makes five changes in SYSTEM: two deletions, then three files opened for
      // writing.
      ASSERT_EQ(system_changes.size(), 5u) << ::testing::PrintToString(system_changes);
      EXPECT_EQ(system_changes[0].substr(0, 6), "unlink");
      EXPECT_EQ(system_changes[1].substr(0, 6), "unlink");
      for (std::size_t i = 2; i < system_changes.size(); ++i) {
        EXPECT_EQ(system_changes[i].substr(0, 6), "openat") << system_changes[i];
      }
    }
  }
}

}  // namespace
}  // namespace velmora::faults
