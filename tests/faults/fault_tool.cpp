// Runs one writing procedure on a headphones folder, for tests that watch or tamper with its
// system calls from outside (strace). Prints "ok <backup name>" (restore: "ok changed" or
// "ok unchanged") or "error <kind> <text>".
//
//   fault_tool create <root>           create_playlists with the create fixture's plan
//   fault_tool restore <root> <name>   restore_backup
//   fault_tool backup <root> <seconds> make_backup at a fixed moment (seconds since 1970)

#include <cstdio>
#include <cstdlib>
#include <string>

#include "faults/fault_fixture.hpp"
#include "playlists/create_playlists.hpp"
#include "playlists/restore.hpp"
#include "support/backup_by_path.hpp"

namespace {

enum class Value { BackupName, MusicChanged };

int report(const velmora::faults::Outcome& outcome, Value value) {
  if (outcome.kind == velmora::faults::Outcome::Kind::Succeeded) {
    if (value == Value::MusicChanged) {
      std::printf("ok %s\n", outcome.music_changed ? "changed" : "unchanged");
    } else {
      std::printf("ok %s\n", outcome.backup_name.c_str());
    }
    return 0;
  }
  std::printf("error %d %s\n", static_cast<int>(outcome.error.kind), outcome.error.text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using velmora::faults::Outcome;
  const std::string mode = argc > 2 ? argv[1] : "";
  if (mode == "create" && argc == 3) {
    return report(
        Outcome::of(velmora::create_playlists(argv[2], velmora::faults::create_fixture_plan())),
        Value::BackupName);
  }
  if (mode == "restore" && argc == 4) {
    return report(Outcome::of(velmora::restore_backup(argv[2], argv[3])), Value::MusicChanged);
  }
  if (mode == "backup" && argc == 4) {
    const std::chrono::system_clock::time_point moment{std::chrono::seconds(std::atoll(argv[3]))};
    return report(Outcome::of(velmora::testing::backup_by_path(argv[2], moment)),
                  Value::BackupName);
  }
  std::fputs("usage: fault_tool create <root> | restore <root> <name> | backup <root> <seconds>\n",
             stderr);
  return 2;
}
