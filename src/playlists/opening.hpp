#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "playlists/expected.hpp"
#include "playlists/plan.hpp"
#include "playlists/playlist_ids.hpp"
#include "playlists/sandbox_folders.hpp"

namespace velmora {

// One file of the MUSIC walk. The path is kept as the system's own bytes: the walk makes
// tens of thousands of them, and a std::filesystem::path would split each into parts.
struct MusicFile {
  std::string path;
  FileTime modified = 0;
};

// A directory MUSIC and a regular file SYSTEM/allsong.lst, links followed. Never fails.
bool looks_like_headphones(const std::filesystem::path& folder);
// The same in a folder open already; leave to search it is enough.
bool looks_like_headphones(const OpenFolder& folder);

// Appends the files of folder in walk order: each folder's non-directory entries in listing
// order, then its subfolders depth first. Each folder below `folder` is opened once, relative
// to the folder that listed it, and links are never followed. The first error is returned
// unchanged.
Status collect_music_files(const std::filesystem::path& folder, std::vector<MusicFile>& files);
// The same for the MUSIC folder of an open headphones folder, which, like SYSTEM, must be a
// real folder reached through no link; its open fails with its path in front.
Status collect_music_files(const OpenFolder& headphones, std::vector<MusicFile>& files);

// What an open stores in App::plan: the plan, or the first failure with its kind and text.
using PlanOrError = std::variant<Plan, FileError>;

// Walks MUSIC, reads allsong.lst and PL.TXT, checks the counts and groups the songs into
// playlists with fresh ids from `draw` (as draw_playlist_id takes them): never an id of the
// PL.TXT on the headphones nor the all-songs id. Assumes the folder passed
// looks_like_headphones; leave to search it and SYSTEM is enough.
PlanOrError build_plan(const OpenFolder& headphones,
                       const std::function<std::uint32_t()>& draw = random_u32);
// The same for the folder at `root`, looked up by that path once.
PlanOrError build_plan(const std::filesystem::path& root,
                       const std::function<std::uint32_t()>& draw = random_u32);

// "{} doesn't look like Suunto headphones: ..." for a folder that fails the test.
std::string not_headphones_message(const std::filesystem::path& folder);

}  // namespace velmora
