#pragma once

#include <filesystem>
#include <vector>

namespace velmora {

// "/Volumes", "/media", "/mnt", "/media/<USER>", "/run/media/<USER>", USER read now.
std::vector<std::filesystem::path> default_mount_folders();

// "A:\" to "Z:\".
std::vector<std::filesystem::path> drive_roots();

// Every entry of the mount folders, then every drive root, that looks like headphones, in
// that order. Unlistable folders and failing entries are skipped.
std::vector<std::filesystem::path> find_headphones(
    const std::vector<std::filesystem::path>& mount_folders,
    const std::vector<std::filesystem::path>& roots);

}  // namespace velmora
