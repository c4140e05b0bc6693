#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "playlists/expected.hpp"
#include "playlists/sandbox_folders.hpp"

namespace velmora {

// The backup folder name for a moment: its UTC time with whole seconds as
// YYYY-MM-DDTHH-MM-SSZ. Fails for moments outside the years 1970 to 9999. Every field has a
// fixed width and the larger units come first, so the names of later moments sort later as
// text; list_backups relies on it.
Expected<std::string> backup_stamp(std::chrono::sys_seconds time);

// The system clock in whole seconds. Read as seconds, not through system_clock's nanoseconds,
// which cannot hold the years after 2262.
std::chrono::sys_seconds clock_now();

// Copies every regular file of SYSTEM into a new PLAYLIST_BACKUPS/<UTC stamp> folder of the
// open headphones folder and returns its name. The caller opens SYSTEM first, so that without
// it nothing is made.
Expected<std::string> make_backup(const OpenFolder& root, const OpenFolder& system,
                                  std::chrono::sys_seconds now);

// Names of the folders (links to folders included) in root/PLAYLIST_BACKUPS, as display text,
// in descending byte order, which is newest first only because backup_stamp's names sort as
// text in time order. Never fails: an unreadable folder gives what was found, and a
// PLAYLIST_BACKUPS that is itself a link gives nothing.
std::vector<std::string> list_backups(const std::filesystem::path& root);
// The same for a headphones folder open already; leave to search it is enough.
std::vector<std::string> list_backups(const OpenFolder& root);

}  // namespace velmora
