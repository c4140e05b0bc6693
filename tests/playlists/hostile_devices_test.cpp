// Crafted sticks against the public operations: links, FIFOs, device nodes and huge files
// where the headphones' folders and files should be. Each operation runs in a child with a
// deadline, so a hang fails the case instead of stalling the suite, and a folder outside the
// headphones is watched for any change.

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "playlists/create_playlists.hpp"
#include "playlists/opening.hpp"
#include "playlists/restore.hpp"
#include "support/bounded_run.hpp"
#include "support/headphones_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/tree_snapshot.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::BoundedResult;
using testing::TempDir;

const std::string kBackup = "2020-03-01T12-00-00Z";

// Where a case plants its trap: the headphones folder and a folder of the computer beside it.
struct Device {
  fs::path root;
  fs::path outside;
  fs::path system() const { return root / "SYSTEM"; }
  fs::path backups() const { return root / "PLAYLIST_BACKUPS"; }
  fs::path backup() const { return backups() / kBackup; }
};

enum class Operation { Open, Create, Restore };

const char* name_of(Operation operation) {
  switch (operation) {
    case Operation::Open:
      return "open";
    case Operation::Create:
      return "create";
    case Operation::Restore:
      return "restore";
  }
  return "";
}

// What an operation must give: success (for a restore, with this music_changed), or a failure
// whose text is `text`.
struct Expect {
  enum class Result { Succeeds, Fails };
  Result result = Result::Succeeds;
  std::string text;
  bool music_changed = false;
  // A refusal before anything changes: the headphones folder stays exactly as it was.
  bool nothing_changes = false;
};

Expect succeeds(bool music_changed = false) {
  return Expect{Expect::Result::Succeeds, "", music_changed, false};
}
Expect fails(std::string text, bool nothing_changes = false) {
  return Expect{Expect::Result::Fails, std::move(text), false, nothing_changes};
}

struct HostileCase {
  const char* label;
  bool needs_root;  // device nodes
  std::function<void(const Device&)> plant;
  std::function<Expect(const Device&)> open;
  std::function<Expect(const Device&)> create;
  std::function<Expect(const Device&)> restore;
};

const std::string kLoop = ": Too many levels of symbolic links (os error 40)";
const std::string kNotRegular = ": not a regular file";
const std::string kHuge = ": the file is larger than 256 MiB (68719476736 bytes or more)";

void replace_with_link(const fs::path& path, const fs::path& target) {
  fs::remove_all(path);
  fs::create_symlink(target, path);
}

// A second name for a file of the computer's, as a snapshot made with cp -al leaves it.
void replace_with_hard_link(const fs::path& path, const fs::path& target) {
  fs::remove_all(path);
  fs::create_hard_link(target, path);
}

void replace_with_fifo(const fs::path& path) {
  fs::remove_all(path);
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
}

// A character device node like /dev/zero: endless to read, and no disk behind it.
bool replace_with_zero_device(const fs::path& path) {
  fs::remove_all(path);
  return mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
}

void replace_with_huge_file(const fs::path& path) {
  fs::remove_all(path);
  std::ofstream(path).close();
  fs::resize_file(path, std::uintmax_t{64} << 30);  // takes no space: it is all a hole
}

std::vector<HostileCase> hostile_cases() {
  return {
      {"SYSTEM is a link to a folder elsewhere", false,
       [](const Device& d) { replace_with_link(d.system(), d.outside); },
       [](const Device& d) { return fails(d.system().string() + kLoop); },
       [](const Device& d) { return fails(d.system().string() + kLoop, true); },
       [](const Device& d) { return fails(d.system().string() + kLoop, true); }},
      {"MUSIC is a link to a folder elsewhere", false,
       [](const Device& d) { replace_with_link(d.root / "MUSIC", d.outside); },
       [](const Device& d) { return fails((d.root / "MUSIC").string() + kLoop); },
       [](const Device&) { return succeeds(); }, [](const Device&) { return succeeds(); }},
      {"PL.TXT is a hard link to a file elsewhere", false,
       [](const Device& d) {
         std::ofstream(d.outside / "PL.TXT") << "[ ]";  // a table the open can read
         replace_with_hard_link(d.system() / "PL.TXT", d.outside / "PL.TXT");
       },
       [](const Device&) { return succeeds(); }, [](const Device&) { return succeeds(); },
       [](const Device&) { return succeeds(); }},
      {"a playlist file is a hard link to a file elsewhere", false,
       [](const Device& d) {
         replace_with_hard_link(d.system() / "Rock.temp", d.outside / "Rock.temp");
       },
       [](const Device&) { return succeeds(); }, [](const Device&) { return succeeds(); },
       [](const Device&) { return succeeds(); }},
      {"PLAYLIST_BACKUPS is a link to a folder elsewhere", false,
       [](const Device& d) {
         fs::copy(d.backups(), d.outside / "backups", fs::copy_options::recursive);
         replace_with_link(d.backups(), d.outside / "backups");
       },
       [](const Device&) { return succeeds(); },
       [](const Device& d) { return fails(d.backups().string() + kLoop, true); },
       [](const Device& d) { return fails(d.backup().string() + kLoop, true); }},
      {"a backup folder is a link to a folder elsewhere", false,
       [](const Device& d) {
         fs::copy(d.backup(), d.outside / "backup", fs::copy_options::recursive);
         replace_with_link(d.backup(), d.outside / "backup");
       },
       [](const Device&) { return succeeds(); }, [](const Device&) { return succeeds(); },
       [](const Device& d) { return fails(d.backup().string() + kLoop, true); }},
      {"a playlist file is a link to a file elsewhere", false,
       [](const Device& d) { replace_with_link(d.system() / "Rock.temp", d.outside / "key"); },
       [](const Device&) { return succeeds(); },
       [](const Device& d) { return fails((d.system() / "Rock.temp").string() + kLoop); },
       [](const Device& d) { return fails((d.system() / "Rock.temp").string() + kLoop); }},
      {"PL.TXT is a FIFO", false, [](const Device& d) { replace_with_fifo(d.system() / "PL.TXT"); },
       [](const Device& d) { return fails((d.system() / "PL.TXT").string() + kNotRegular); },
       [](const Device& d) { return fails((d.system() / "PL.TXT").string() + kNotRegular); },
       [](const Device& d) { return fails((d.system() / "PL.TXT").string() + kNotRegular); }},
      {"a playlist file is a FIFO", false,
       [](const Device& d) { replace_with_fifo(d.system() / "Rock.temp"); },
       [](const Device&) { return succeeds(); },
       [](const Device& d) { return fails((d.system() / "Rock.temp").string() + kNotRegular); },
       [](const Device& d) { return fails((d.system() / "Rock.temp").string() + kNotRegular); }},
      {"the backup's allsong.lst is a FIFO", false,
       [](const Device& d) { replace_with_fifo(d.backup() / "allsong.lst"); },
       [](const Device&) { return succeeds(); }, [](const Device&) { return succeeds(); },
       // No index in the backup to compare with: the music counts as changed.
       [](const Device&) { return succeeds(true); }},
      {"PL.TXT is a device node", true,
       [](const Device& d) { ASSERT_TRUE(replace_with_zero_device(d.system() / "PL.TXT")); },
       [](const Device& d) { return fails((d.system() / "PL.TXT").string() + kNotRegular); },
       [](const Device& d) { return fails((d.system() / "PL.TXT").string() + kNotRegular); },
       [](const Device& d) { return fails((d.system() / "PL.TXT").string() + kNotRegular); }},
      {"a playlist file is a device node", true,
       [](const Device& d) { ASSERT_TRUE(replace_with_zero_device(d.system() / "Rock.temp")); },
       [](const Device&) { return succeeds(); },
       [](const Device& d) { return fails((d.system() / "Rock.temp").string() + kNotRegular); },
       [](const Device& d) { return fails((d.system() / "Rock.temp").string() + kNotRegular); }},
      {"the backup's allsong.lst is a device node", true,
       [](const Device& d) { ASSERT_TRUE(replace_with_zero_device(d.backup() / "allsong.lst")); },
       [](const Device&) { return succeeds(); }, [](const Device&) { return succeeds(); },
       [](const Device&) { return succeeds(true); }},
      {"PL.TXT is a huge sparse file", false,
       [](const Device& d) { replace_with_huge_file(d.system() / "PL.TXT"); },
       [](const Device& d) { return fails((d.system() / "PL.TXT").string() + kHuge); },
       // The backup refuses to copy it, before a playlist file is touched.
       [](const Device& d) { return fails((d.system() / "PL.TXT").string() + kHuge); },
       [](const Device& d) { return fails((d.system() / "PL.TXT").string() + kHuge); }},
      {"the backup's allsong.lst is a huge sparse file", false,
       [](const Device& d) { replace_with_huge_file(d.backup() / "allsong.lst"); },
       [](const Device&) { return succeeds(); }, [](const Device&) { return succeeds(); },
       // Unreadable counts as no content, and the current index can be read.
       [](const Device&) { return succeeds(true); }},
  };
}

// A headphones folder with two playlists, an old PL.TXT and one backup, and beside it a
// folder of the computer's with files named like the headphones' ones.
Device make_device(const TempDir& temp) {
  Device device;
  device.root = testing::make_headphones(temp, "AQUA", {"Rock/a.mp3", "Jazz/b.mp3"});
  temp.write("AQUA/SYSTEM/PL.TXT", "[]");
  temp.write("AQUA/SYSTEM/Rock.temp", "old Rock");
  for (const char* name : {"allsong.lst", "PL.TXT", "Rock.temp", "Gone.temp"}) {
    temp.write(fs::path("AQUA/PLAYLIST_BACKUPS") / kBackup / name,
               name == std::string("allsong.lst")
                   ? testing::all_songs_json("2", 2)
                   : (name == std::string("PL.TXT") ? "[]" : "backed up"));
  }
  device.outside = temp.path() / "home";
  for (const char* name : {"key", "allsong.lst", "PL.TXT", "Rock.temp", "Jazz.temp"}) {
    temp.write(fs::path("home") / name, std::string("private ") + name);
  }
  return device;
}

// Runs one operation in a bounded child; the text is "ok", "ok changed" or "error <text>".
BoundedResult run_operation(Operation operation, const Device& device, const Plan& plan) {
  return testing::run_bounded([&]() -> std::string {
    switch (operation) {
      case Operation::Open: {
        const PlanOrError result = build_plan(device.root);
        return std::holds_alternative<Plan>(result) ? "ok"
                                                    : "error " + std::get<FileError>(result).text;
      }
      case Operation::Create: {
        const Expected<std::string> result = create_playlists(device.root, plan);
        return result ? "ok" : "error " + result.error().text;
      }
      case Operation::Restore: {
        const Expected<bool> result = restore_backup(device.root, kBackup);
        return result ? (*result ? "ok changed" : "ok") : "error " + result.error().text;
      }
    }
    return "";
  });
}

TEST(HostileDevices, NeitherHangNorReachOutsideNorWriteAnythingButRegularFiles) {
  for (const HostileCase& c : hostile_cases()) {
    for (Operation operation : {Operation::Open, Operation::Create, Operation::Restore}) {
      SCOPED_TRACE(std::string(c.label) + ", " + name_of(operation));
      if (c.needs_root && geteuid() != 0) {
        continue;  // device nodes need root; the other cases still run
      }
      TempDir temp;
      const Device device = make_device(temp);
      const PlanOrError opened = build_plan(device.root);
      ASSERT_TRUE(std::holds_alternative<Plan>(opened));
      const Plan& plan = std::get<Plan>(opened);
      c.plant(device);
      if (::testing::Test::HasFatalFailure()) {
        return;
      }
      const testing::TreeSnapshot outside_before = testing::snapshot_tree(device.outside);
      const testing::TreeSnapshot device_before = testing::snapshot_tree(device.root);

      const Expect expect = operation == Operation::Open     ? c.open(device)
                            : operation == Operation::Create ? c.create(device)
                                                             : c.restore(device);
      const BoundedResult run = run_operation(operation, device, plan);
      if (run.end != BoundedResult::End::Finished) {
        ADD_FAILURE() << (run.end == BoundedResult::End::TimedOut ? "hung" : "died");
        continue;
      }
      switch (expect.result) {
        case Expect::Result::Succeeds:
          EXPECT_EQ(run.text, expect.music_changed ? "ok changed" : "ok");
          break;
        case Expect::Result::Fails:
          EXPECT_EQ(run.text, "error " + expect.text);
          break;
      }
      EXPECT_EQ(testing::tree_changes(outside_before, testing::snapshot_tree(device.outside)), "");
      if (expect.nothing_changes || operation == Operation::Open) {
        EXPECT_EQ(testing::tree_changes(device_before, testing::snapshot_tree(device.root)), "");
      }
    }
  }
}

}  // namespace
}  // namespace velmora
