/*
 * Records each entry of a folder tree as one text line, keyed by its path relative to the folder.
 * The line holds the mode, size and modification time, plus a link's target or a small regular
 * file's content. Comparing two such maps by key and by line gives the entries that vanished,
 * changed or appeared.
 */
#include "support/tree_snapshot.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

constexpr off_t kBytesKept = 1 << 20;

std::string describe(const fs::path& path) {
  struct stat info;
  // lstat describes a link itself rather than its target.
  if (lstat(path.c_str(), &info) != 0) {
    return "unreadable";
  }
  // The mode holds both type and permission bits, so a chmod counts as a change. The nanosecond
  // part catches writes made within the same second.
  std::string text = std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
                     std::to_string(info.st_mtim.tv_sec) + "." +
                     std::to_string(info.st_mtim.tv_nsec);
  if (S_ISLNK(info.st_mode)) {
    text += " -> " + fs::read_symlink(path).string();
  } else if (S_ISREG(info.st_mode) && info.st_size <= kBytesKept) {
    std::ifstream in(path, std::ios::binary);
    text += " " + std::string(std::istreambuf_iterator<char>(in), {});
  }
  return text;
}

}  // namespace

TreeSnapshot snapshot_tree(const fs::path& folder) {
  TreeSnapshot snapshot;
  snapshot["."] = describe(folder);
  std::error_code error;
  // A listing error ends the walk and is stored under "<listing>", so a failed listing never looks
  // the same as a clean one.
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    snapshot[fs::relative(it->path(), folder).string()] = describe(it->path());
  }
  if (error) {
    snapshot["<listing>"] = error.message();
  }
  return snapshot;
}

// Both loops walk the maps in key order, so the vanished and changed lines come out sorted,
// followed by the sorted appeared lines.
std::string tree_changes(const TreeSnapshot& before, const TreeSnapshot& after) {
  std::string changes;
  for (const auto& [path, description] : before) {
    const auto found = after.find(path);
    if (found == after.end()) {
      changes += "vanished: " + path + "\n";
    } else if (found->second != description) {
      changes += "changed: " + path + "\n";
    }
  }
  for (const auto& [path, description] : after) {
    if (!before.contains(path)) {
      changes += "appeared: " + path + "\n";
    }
  }
  return changes;
}

}  // namespace velmora::testing
