#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace velmora::bench {

// The floor under opening headphones: the cheapest way to get the facts an open needs, with
// nothing around it. Opens each folder of MUSIC once (relative to its parent, links not
// followed) and lists it, a folder's files before its subfolders; fstatat's, relative to the
// open folder, every entry that the listing does not already report as a directory (for its
// last-write time); keeps (path, time) pairs; then reads SYSTEM/allsong.lst and SYSTEM/PL.TXT
// into one allocation of their size each. Gives the number of files walked plus the bytes
// read, so the work cannot be optimised away.
std::size_t bare_open(const std::filesystem::path& root);

// The files of the folder's walk, in the same order as above, with their last-write times as
// 100-nanosecond intervals since 1601.
using WalkedFiles = std::vector<std::pair<std::string, std::int64_t>>;
WalkedFiles walk_music(const std::filesystem::path& folder);

// The whole file `name` in `folder` (openat with `flags`), read into one allocation of its
// size left uninitialised until read into; the bytes read, 0 when it cannot be opened.
std::size_t read_whole_at(int folder, const char* name, int flags);

}  // namespace velmora::bench
