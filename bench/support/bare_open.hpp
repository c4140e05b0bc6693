#pragma once

#include <cstddef>
#include <filesystem>

namespace velmora::bench {

// The floor under opening headphones: the system calls an open cannot avoid, with nothing
// around them. Lists MUSIC depth first with opendir/readdir (a folder's files before its
// subfolders), lstat's every entry for its last-write time, keeps (path, time) pairs, then
// reads SYSTEM/allsong.lst and SYSTEM/PL.TXT into memory. Gives the number of files walked
// plus the bytes read, so the work cannot be optimised away.
std::size_t bare_open(const std::filesystem::path& root);

}  // namespace velmora::bench
