#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "playlists/expected.hpp"
#include "playlists/plan.hpp"

namespace velmora::faults {

namespace fs = std::filesystem;

// Regular files directly in a folder: name -> bytes. Missing folder gives an empty map.
using FileMap = std::map<std::string, std::string>;
FileMap snapshot_files(const fs::path& folder);

// Writes a file whole, making the folders above it (test setup only; throws on failure).
void write_file(const fs::path& path, const std::string& bytes);

// Every entry name directly in a folder (empty when missing).
std::set<std::string> entry_names(const fs::path& folder);

// Open descriptors of this process.
int count_open_fds();
std::set<int> open_fds();

// What one run of a procedure ended with, whether it ran in this process, in a child that may
// have been killed, or in a helper program.
struct Outcome {
  enum class Kind { Crashed, Succeeded, Failed };
  Kind kind = Kind::Crashed;
  std::string backup_name;     // create: the returned name
  bool music_changed = false;  // restore: the returned value
  FileError error;

  static Outcome crashed() { return {}; }
  static Outcome of(const Expected<std::string>& result);
  static Outcome of(const Expected<bool>& result);
  std::string describe() const;
};

// Where the path may stand in front of an error's base text.
enum class PathPrefix { Never, Always, Either };

// The error a failed run must give: the operating system's text for the injected errno (or a
// text of the program's own, like "failed to write whole buffer"), with or without a path
// under the headphones folder in front, and the same kind.
struct ErrorExpectation {
  FileError base;
  PathPrefix prefix = PathPrefix::Either;

  static ErrorExpectation os(int errno_value, PathPrefix prefix);
};

// The plan of the create fixture: Jazz (two songs, name order) and Rock (one song).
Plan create_fixture_plan();

// A headphones folder for "Create playlists": SYSTEM with allsong.lst, an older PL.TXT, an
// older Rock.temp, a playlist file of an earlier run, another device file and a subfolder,
// plus one earlier backup. The plan writes Jazz.temp, Rock.temp, then PL.TXT.
struct CreateFixture {
  fs::path root;
  Plan plan;
  std::vector<std::pair<std::string, std::string>> writes;  // file name, bytes, in write order
  FileMap system_before;
  std::set<std::string> backups_before;
  std::map<std::string, FileMap> backup_contents_before;

  // Builds the fixture under root (which must exist and be empty).
  static CreateFixture build(const fs::path& root);
};

// A headphones folder for "Restore": SYSTEM holds the current playlists (one of them not in
// the chosen backup, plus names the deletion rule must spare) and the chosen backup holds the
// older ones (one of them not in SYSTEM).
struct RestoreFixture {
  fs::path root;
  std::string chosen;  // the chosen backup's name
  FileMap chosen_files;
  FileMap system_before;
  FileMap system_after;  // what a finished restore leaves in SYSTEM
  std::set<std::string> deletable;
  std::set<std::string> backups_before;
  bool music_changed = false;

  // SYSTEM as a finished restore leaves it: system_before without the deletable files, with
  // every file of the chosen backup but allsong.lst copied in.
  FileMap restored_system() const;

  static RestoreFixture build(const fs::path& root);
};

// What is wrong with the headphones after a run, empty when nothing is. `error` says what a
// failed run must have returned. The name of the new backup, when there is one and it is
// complete, is stored in `complete_backup`.
std::vector<std::string> check_create(const CreateFixture& fixture, const Outcome& outcome,
                                      const std::optional<ErrorExpectation>& error,
                                      std::optional<std::string>& complete_backup);
std::vector<std::string> check_restore(const RestoreFixture& fixture, const Outcome& outcome,
                                       const std::optional<ErrorExpectation>& error,
                                       std::optional<std::string>& complete_backup);

// Restores the given backup with nothing failing and checks that SYSTEM is byte for byte what
// it was before the failed run (allsong.lst is never written by a restore).
std::vector<std::string> check_recovery(const fs::path& root, const std::string& backup,
                                        const FileMap& system_before);

// The error's text against an expectation; empty when it matches.
std::vector<std::string> check_error(const fs::path& root, const FileError& error,
                                     const ErrorExpectation& expected);

std::string join_problems(const std::vector<std::string>& problems);

}  // namespace velmora::faults
