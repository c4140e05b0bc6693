#pragma once

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "playlists/expected.hpp"
#include "playlists/folder_handle.hpp"
#include "playlists/plan.hpp"

namespace velmora {

// One file of the MUSIC walk. The path is kept as the system's own bytes: the walk makes
// tens of thousands of them, and a std::filesystem::path would split each into parts.
struct MusicFile {
  std::string path;
  FileTime modified = 0;
};

// A directory MUSIC and a regular file SYSTEM/allsong.lst, links followed. Never fails.
bool looks_like_headphones(const std::filesystem::path& folder);

// Appends the files of folder in walk order: each folder's non-directory entries in listing
// order, then its subfolders depth first. Each folder below `folder` is opened once, relative
// to the folder that listed it, and links are never followed. The first error is returned
// unchanged.
Status collect_music_files(const std::filesystem::path& folder, std::vector<MusicFile>& files);
// The same for the MUSIC folder of an open headphones folder, which, like SYSTEM, must be a
// real folder reached through no link; its open fails with its path in front.
Status collect_music_files(const OpenFolder& headphones, std::vector<MusicFile>& files);

// What an open stores in App::plan: the plan, or the text of the first failure.
using PlanOrError = std::variant<Plan, std::string>;

// Walks MUSIC, reads allsong.lst and PL.TXT, checks the counts and groups the songs into
// playlists with fresh ids. Assumes root passed looks_like_headphones.
PlanOrError build_plan(const std::filesystem::path& root);

// "{} doesn't look like Suunto headphones: ..." for a folder that fails the test.
std::string not_headphones_message(const std::filesystem::path& folder);

}  // namespace velmora
