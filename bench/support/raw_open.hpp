#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bare_open.hpp"

namespace velmora::bench {

// The files of a MUSIC walk kept as compactly as they can be and still say everything an open
// needs of them: each folder's path once, every file's name, its folder and its last-write time
// (100-nanosecond intervals since 1601).
struct RawListing {
  struct File {
    std::size_t folder = 0;  // into `folders`
    std::size_t name_start = 0;
    std::size_t name_size = 0;
    std::int64_t modified = 0;
  };
  std::vector<std::string> folders;  // the walked folder's own path first
  std::string names;                 // every file's name, back to back
  std::vector<File> files;

  // "<folder>/<name>" with its time for every file, in walk order: the form the open keeps.
  WalkedFiles expanded() const;
};

// Big enough for a folder of thousands of songs in one getdents64 call.
inline constexpr std::size_t kRawListingBuffer = 256 * 1024;

// The fastest way found to walk MUSIC in the open's order (a folder's files in listing order,
// then its subfolders depth first): each folder opened once with openat relative to the open
// folder that listed it (O_DIRECTORY | O_NOFOLLOW, so links are never followed), listed with
// raw getdents64 calls into one buffer reused by every folder (no DIR, so no fstat, fcntl and
// buffer allocation per folder as fdopendir makes), and every entry the listing does not
// report as a folder fstatat'ed relative to it for its time, as the open does. False when any
// call fails; `buffer_bytes` must hold the longest entry (about 280 bytes).
bool raw_walk_music(const std::filesystem::path& folder, RawListing& listing,
                    std::size_t buffer_bytes = kRawListingBuffer);

// What an open must do at the least, done the fastest way: the walk above of MUSIC, then
// SYSTEM/allsong.lst and SYSTEM/PL.TXT (when there is one) each read into one allocation of its
// size, every file opened relative to the folders opened on the way.
struct RawOpenResult {
  bool ok = false;
  std::size_t files = 0;
  std::size_t bytes_read = 0;
};
RawOpenResult raw_open(const std::filesystem::path& root);

}  // namespace velmora::bench
