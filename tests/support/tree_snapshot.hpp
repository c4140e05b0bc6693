#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace velmora::testing {

// Everything about a folder tree that a write, a delete or a new entry would change: per path
// (relative to the folder) its type, size, modification time, and the bytes of regular files up
// to 1 MiB. Links are recorded with their target and never followed; FIFOs and device nodes
// are recorded by type and never opened.
using TreeSnapshot = std::map<std::string, std::string>;

TreeSnapshot snapshot_tree(const std::filesystem::path& folder);

// The paths that appeared, changed or vanished between two snapshots, one per line.
std::string tree_changes(const TreeSnapshot& before, const TreeSnapshot& after);

}  // namespace velmora::testing
