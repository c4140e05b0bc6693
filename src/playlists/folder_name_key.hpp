#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The key under which folders make one playlist: equal for every two names that the
// headphones' file systems take for one name, so that their playlist files cannot overwrite
// each other. exFAT, FAT long names and NTFS compare names unit by unit through an up-case
// table, which follows the simple uppercase mapping; the key is the simple uppercase of each
// character of the full lowercase form, so names that differ only in case by either mapping
// (final and other sigma, dotless i and I, the Kelvin sign and k) share it. Merging names that
// the file system keeps apart only joins their songs in one playlist; keeping apart names that
// it holds as one would lose a playlist.
std::string folder_name_key(std::string_view name);

}  // namespace velmora
