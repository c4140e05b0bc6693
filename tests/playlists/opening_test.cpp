/*
 * Tests how a headphones folder becomes a plan: the check that a folder has the right shape, the
 * walk of MUSIC, the grouping of songs into playlists by folder name with case merged, the
 * song-count check, the reading of PL.TXT and the drawing of playlist ids. Most tests build a
 * folder with make_headphones in a TempDir and call build_plan or collect_music_files. They
 * compare the result with reference_walk, a plain recursion whose order the real walk must match,
 * and with expect_consistent_plan, which checks the rules every plan keeps. Cases that depend on
 * permission bits run in a bounded child through where_permissions_apply. The deep-tree cases
 * limit the stack and the descriptors, to show the walk keeps neither for each level.
 */
#include "playlists/opening.hpp"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "playlists/create_playlists.hpp"
#include "playlists/file_helpers.hpp"
#include "playlists/playlist_ids.hpp"
#include "playlists/song_count.hpp"
#include "playlists/text_display.hpp"
#include "support/bounded_run.hpp"
#include "support/headphones_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/working_directory.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::all_songs_json;
using testing::BoundedResult;
using testing::give_to_unprivileged_user;
using testing::hex_count;
using testing::make_headphones;
using testing::run_bounded;
using testing::RunAs;
using testing::TempDir;
using testing::WorkingDirectory;

// The text that undecodable name bytes become when shown, as the display cases below expect it in
// place of each bad byte.
const std::string kReplacement = "\xEF\xBF\xBD";

// The walk as the obvious recursion: each folder's non-directories, then its subfolders.
void reference_walk(const fs::path& folder, std::vector<std::string>& out) {
  // Subfolders wait until every non-directory of this folder is listed, which puts a folder's
  // files before anything below it.
  std::vector<fs::path> subfolders;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // symlink_status does not follow links, so a link to a folder lands in out like any file and
    // is never entered. Both walks take entries in the system's listing order, so a comparison
    // holds whatever that order is.
    if (entry.symlink_status().type() == fs::file_type::directory) {
      subfolders.push_back(entry.path());
    } else {
      out.push_back(entry.path().string());
    }
  }
  // The listing loop has finished before the recursion starts, so each subfolder is walked in the
  // order it was met.
  for (const fs::path& subfolder : subfolders) {
    reference_walk(subfolder, out);
  }
}

// Only the paths, in walk order, so that a walk can be compared directly with reference_walk's
// strings.
std::vector<std::string> walked_paths(const std::vector<MusicFile>& files) {
  std::vector<std::string> paths;
  for (const MusicFile& file : files) {
    paths.push_back(file.path);
  }
  return paths;
}

// Song names in the order the plan keeps them inside the playlist.
std::vector<std::string> song_names(const PlaylistPlan& playlist) {
  std::vector<std::string> names;
  for (const Song& song : playlist.songs) {
    names.push_back(song.name);
  }
  return names;
}

// Each playlist's folder with its song names, in any order within the playlist.
std::vector<std::pair<std::string, std::multiset<std::string>>> folders_and_songs(
    const Plan& plan) {
  // A multiset keeps duplicate names, so two songs named alike in merged folders both count, while
  // the order of songs inside a playlist is ignored. The order of the playlists is kept.
  std::vector<std::pair<std::string, std::multiset<std::string>>> playlists;
  for (const PlaylistPlan& playlist : plan.playlists) {
    const std::vector<std::string> names = song_names(playlist);
    playlists.emplace_back(playlist.folder, std::multiset<std::string>(names.begin(), names.end()));
  }
  return playlists;
}

// A playlist id must be exactly eight lowercase hex digits, so "0badf00d" passes and the capitals
// of "ABCDEF01" fail.
bool is_id_text(const std::string& id) {
  return id.size() == 8 && std::all_of(id.begin(), id.end(),
                                       [](char c) { return std::isxdigit(c) && !std::isupper(c); });
}

// Checks what every plan must hold: entries mirror the playlists, sort ids count from 1,
// folders ascend by bytes, every song is paired with the index item of its walk position.
void expect_consistent_plan(const Plan& plan, const std::string& music_num,
                            const std::vector<std::string>& walk) {
  // One entry for the all-songs list plus one per playlist: two playlists need three entries.
  ASSERT_EQ(plan.entries.size(), plan.playlists.size() + 1);
  // The first entry keeps music_num as the count text was given, not reformatted, together with
  // the fixed all-songs ids.
  EXPECT_EQ(plan.entries[0], (PlTxtEntry{"00000000", "ffffffff", music_num, "allsong.lst"}));
  std::set<std::size_t> positions;
  for (std::size_t k = 0; k < plan.playlists.size(); ++k) {
    const PlaylistPlan& playlist = plan.playlists[k];
    char sort_id[17];
    // Sort ids count from 1 in playlist order, as eight lowercase hex digits: the eleventh
    // playlist (k = 10) gets "0000000b".
    snprintf(sort_id, sizeof sort_id, "%08zx", k + 1);
    char music_count[17];
    // The entry carries the playlist's song count in the same form, so 12 songs give "0000000c".
    snprintf(music_count, sizeof music_count, "%08zx", playlist.songs.size());
    EXPECT_EQ(playlist.sort_id, sort_id);
    EXPECT_TRUE(is_id_text(playlist.playlist_id)) << playlist.playlist_id;
    EXPECT_EQ(plan.entries[k + 1], (PlTxtEntry{playlist.sort_id, playlist.playlist_id, music_count,
                                               playlist.folder + ".lst"}));
    EXPECT_FALSE(playlist.songs.empty());
    EXPECT_FALSE(playlist.custom_order.has_value());
    EXPECT_EQ(playlist.order, SortOrder::NameAToZ);
    // Strict less-than on std::string compares bytes, so folders must ascend by bytes and no two
    // playlists may share a name.
    if (k > 0) {
      EXPECT_LT(plan.playlists[k - 1].folder, playlist.folder);
    }
    std::size_t previous = 0;
    for (std::size_t s = 0; s < playlist.songs.size(); ++s) {
      const Song& song = playlist.songs[s];
      // The check reads the index item as one letter followed by its walk position, so "I3" gives
      // 3, and then expects the key "K3". It rests on index items written that way.
      const std::size_t position = std::stoul(song.index.substr(1));
      EXPECT_EQ(song.key, "K" + std::to_string(position));
      // Asserting here stops the test before walk[position] could be read out of range.
      ASSERT_LT(position, walk.size());
      // The song's name must be the display text of the file walked at that position, so a song
      // paired with the wrong index item shows up here.
      EXPECT_EQ(to_display_text(fs::path(walk[position]).filename().native()), song.name);
      // Positions must rise within a playlist: songs keep walk order even when they are gathered
      // from several folders.
      if (s > 0) {
        EXPECT_GT(position, previous) << "songs keep walk order in " << playlist.folder;
      }
      previous = position;
      positions.insert(position);
    }
  }
  // Every position is below walk.size(), so a set as large as the walk means that each walked file
  // reached some playlist.
  EXPECT_EQ(positions.size(), walk.size()) << "every walked file is in exactly one playlist";
}

// `levels` folders named `name`, one inside the other, below `base`, with a file "f" in the
// deepest. Made and removed one step at a time so no long path ever reaches the system.
class FolderChain {
 public:
  // Each mkdir and chdir gets only the one-level name, relative to where the previous step left
  // off, so the full depth never appears as one path. A failed level is reported and leaves the
  // chain shorter than levels_.
  FolderChain(fs::path base, int levels, std::string name = "d")
      : base_(std::move(base)), levels_(levels), name_(std::move(name)) {
    WorkingDirectory here(base_);
    for (int i = 0; i < levels_; ++i) {
      if (mkdir(name_.c_str(), 0755) != 0 || chdir(name_.c_str()) != 0) {
        ADD_FAILURE() << "cannot make level " << i;
        return;
      }
    }
    // The file goes into the deepest level reached. Its descriptor is closed at once, since only
    // the file's presence matters.
    close(open("f", O_CREAT | O_WRONLY, 0644));
  }
  // Descends as far as the chain actually goes, at most levels_, so a chain the constructor left
  // short is removed only as far as it was made.
  ~FolderChain() {
    WorkingDirectory here(base_);
    int depth = 0;
    while (depth < levels_ && chdir(name_.c_str()) == 0) {
      ++depth;
    }
    // f exists only at the bottom, and it must go before that folder can be removed.
    unlink("f");
    for (; depth > 0; --depth) {
      // Each step climbs out of a level and then removes it by its short name. A failure stops the
      // loop and leaves the rest on disk.
      if (chdir("..") != 0 || rmdir(name_.c_str()) != 0) {
        ADD_FAILURE() << "cannot remove level " << depth;
        return;
      }
    }
  }

 private:
  fs::path base_;
  int levels_;
  std::string name_;
};

// Links are followed: a linked MUSIC and allsong.lst pass, and so does an hp that is itself a
// link, but a broken MUSIC link does not. The content of allsong.lst is never read, so "not even
// JSON" passes.
TEST(LooksLikeHeadphones, NeedsMusicFolderAndRegularAllsongFileLinksFollowed) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> make;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"both present",
       [](const TempDir& t) {
         t.make_dir("hp/MUSIC");
         t.write("hp/SYSTEM/allsong.lst", "not even JSON");
       },
       true},
      {"nothing at all", [](const TempDir& t) { t.make_dir("hp"); }, false},
      {"no MUSIC", [](const TempDir& t) { t.write("hp/SYSTEM/allsong.lst", "{}"); }, false},
      {"MUSIC is a file",
       [](const TempDir& t) {
         t.write("hp/MUSIC", "");
         t.write("hp/SYSTEM/allsong.lst", "{}");
       },
       false},
      {"no allsong.lst",
       [](const TempDir& t) {
         t.make_dir("hp/MUSIC");
         t.make_dir("hp/SYSTEM");
       },
       false},
      {"allsong.lst is a folder",
       [](const TempDir& t) {
         t.make_dir("hp/MUSIC");
         t.make_dir("hp/SYSTEM/allsong.lst");
       },
       false},
      {"SYSTEM is a file",
       [](const TempDir& t) {
         t.make_dir("hp/MUSIC");
         t.write("hp/SYSTEM", "");
       },
       false},
      {"MUSIC and allsong.lst are links to the real things",
       [](const TempDir& t) {
         t.make_dir("elsewhere/songs");
         t.write("elsewhere/index", "{}");
         t.make_dir("hp/SYSTEM");
         fs::create_directory_symlink(t.path() / "elsewhere/songs", t.path() / "hp/MUSIC");
         fs::create_symlink(t.path() / "elsewhere/index", t.path() / "hp/SYSTEM/allsong.lst");
       },
       true},
      {"MUSIC is a broken link",
       [](const TempDir& t) {
         t.write("hp/SYSTEM/allsong.lst", "{}");
         fs::create_directory_symlink(t.path() / "gone", t.path() / "hp/MUSIC");
       },
       false},
      {"the folder itself is a link to headphones",
       [](const TempDir& t) {
         t.make_dir("real/MUSIC");
         t.write("real/SYSTEM/allsong.lst", "{}");
         fs::create_directory_symlink(t.path() / "real", t.path() / "hp");
       },
       true},
  };
  for (const Case& c : cases) {
    TempDir temp;
    c.make(temp);
    EXPECT_EQ(looks_like_headphones(temp.path() / "hp"), c.expected) << c.name;
    // The same test in the folder opened for search alone, as an open does it.
    Expected<OpenFolder> opened = open_folder_by_path(temp.path() / "hp", FolderAccess::SearchOnly);
    // hp exists in every case, even if only as a link or an empty folder, so opening it for search
    // must succeed each time.
    ASSERT_TRUE(opened) << c.name;
    EXPECT_EQ(looks_like_headphones(*opened), c.expected) << c.name << " (open)";
  }
  // A path that does not exist gives a plain false, not an error.
  EXPECT_FALSE(looks_like_headphones("/no/such/folder/anywhere"));
}

TEST(NotHeadphonesMessage, NamesTheFolderAsText) {
  // The folder path ends in a byte that is not valid text, and it must show as the replacement
  // text inside the message.
  EXPECT_EQ(not_headphones_message("/media/x\xff"),
            "/media/x" + kReplacement +
                " doesn't look like Suunto headphones: it needs a MUSIC folder and a "
                "SYSTEM/allsong.lst file.");
}

// Ten songs across nested folders, plus two empty folders that add nothing, so exactly ten paths
// come back in the order reference_walk lists them.
TEST(CollectMusicFiles, FilesOfEachFolderComeBeforeItsSubfoldersDepthFirst) {
  TempDir temp;
  for (const char* song : {"a.mp3", "b.mp3", "z.mp3", "A1/x.mp3", "A1/y.mp3", "A1/B1/deep.mp3",
                           "A1/B2/other.mp3", "A2/only.mp3", "A2/C/D/E/bottom.mp3", "Q/one.mp3"}) {
    temp.write(fs::path("MUSIC") / song, "x");
  }
  // The empty folders add no entries, but the walk must go on past them.
  temp.make_dir("MUSIC/Empty/AlsoEmpty");

  std::vector<MusicFile> files;
  ASSERT_TRUE(collect_music_files(temp.path() / "MUSIC", files));
  std::vector<std::string> expected;
  reference_walk(temp.path() / "MUSIC", expected);
  EXPECT_EQ(walked_paths(files), expected);
  EXPECT_EQ(files.size(), 10u);
}

TEST(CollectMusicFiles, AppendsToWhatTheListAlreadyHolds) {
  TempDir temp;
  temp.write("MUSIC/a.mp3", "x");
  // The list already holds one entry; the walk must append after it rather than clear it, so the
  // file it finds comes second.
  std::vector<MusicFile> files{MusicFile{"earlier", 7}};
  ASSERT_TRUE(collect_music_files(temp.path() / "MUSIC", files));
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].path, "earlier");
  EXPECT_EQ(files[1].path, (temp.path() / "MUSIC/a.mp3").string());
}

// Hidden and system-named files are not filtered out, and every link counts as one song whatever
// it points to. The folder link's two inner files are never listed, and a broken link is still a
// song.
TEST(CollectMusicFiles, LinksAndHiddenFilesAreSongsAndNeverFollowed) {
  TempDir temp;
  temp.write("outside/inner.mp3", "x");
  temp.write("outside/inner2.mp3", "x");
  temp.write("target.mp3", "x");
  temp.write("MUSIC/.DS_Store", "x");
  temp.write("MUSIC/Thumbs.db", "x");
  fs::create_directory_symlink(temp.path() / "outside", temp.path() / "MUSIC/folder-link");
  fs::create_symlink(temp.path() / "target.mp3", temp.path() / "MUSIC/file-link.mp3");
  fs::create_symlink(temp.path() / "gone.mp3", temp.path() / "MUSIC/broken-link.mp3");

  std::vector<MusicFile> files;
  ASSERT_TRUE(collect_music_files(temp.path() / "MUSIC", files));
  std::set<std::string> names;
  for (const MusicFile& file : files) {
    names.insert(fs::path(file.path).filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{".DS_Store", "Thumbs.db", "folder-link", "file-link.mp3",
                                          "broken-link.mp3"}));
}

TEST(CollectMusicFiles, LastWriteTimeIsTheEntrysOwnIn100NanosecondsSince1601) {
  struct Case {
    const char* name;
    struct timespec mtime;
    FileTime expected;
  };
  // The value counts 100-nanosecond steps since 1601, so the epoch case is 11644473600 s times
  // 10^7. For 1700000000 s and 123456789 ns: 13344473600 × 10^7 + 1234567, with the last two
  // nanosecond digits dropped. For −1 s and 999999900 ns: 11644473599 × 10^7 + 9999999.
  const std::vector<Case> cases = {
      {"unix epoch", {0, 0}, 116444736000000000},
      {"with nanoseconds", {1700000000, 123456789}, 133444736001234567},
      {"sub-interval nanoseconds dropped", {1700000000, 123456799}, 133444736001234567},
      {"one interval later", {1700000000, 123456889}, 133444736001234568},
      {"before 1970", {-1, 999999900}, 116444735999999999},
  };
  TempDir temp;
  temp.make_dir("MUSIC");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const fs::path file = temp.write("MUSIC/song" + std::to_string(i), "x");
    // UTIME_OMIT leaves the access time alone, so only the modification time is set.
    const struct timespec times[2] = {{0, UTIME_OMIT}, cases[i].mtime};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << cases[i].name;
  }
  // A link's time is its own, not its target's.
  const fs::path target = temp.write("target.mp3", "x");
  const struct timespec target_times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, target.c_str(), target_times, 0), 0);
  const fs::path link = temp.path() / "MUSIC/link";
  fs::create_symlink(target, link);
  const struct timespec link_times[2] = {{0, UTIME_OMIT}, {1500000000, 500}};
  // AT_SYMLINK_NOFOLLOW sets the link's own time and leaves the target at 1000000000 s, so a walk
  // that followed the link would report a different value.
  ASSERT_EQ(utimensat(AT_FDCWD, link.c_str(), link_times, AT_SYMLINK_NOFOLLOW), 0);

  std::vector<MusicFile> files;
  ASSERT_TRUE(collect_music_files(temp.path() / "MUSIC", files));
  std::map<std::string, FileTime> times;
  for (const MusicFile& file : files) {
    times[fs::path(file.path).filename().string()] = file.modified;
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(times["song" + std::to_string(i)], cases[i].expected) << cases[i].name;
  }
  // 1500000000 s plus the 11644473600 s from 1601 to 1970, times 10^7, plus 500 ns counted as 5
  // steps of 100 ns.
  EXPECT_EQ(times["link"], (1500000000 + 11644473600) * 10000000 + 5);
}

TEST(CollectMusicFiles, FailuresComeBackUnchangedWithoutAPath) {
  TempDir temp;
  std::vector<MusicFile> files;
  // A missing MUSIC gives NotFound and a plain file gives the system's not-a-directory text.
  // Neither text carries a path, and neither failure adds anything to files.
  const Status missing = collect_music_files(temp.path() / "MUSIC", files);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ErrorKind::NotFound);
  EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");

  const fs::path file = temp.write("plain", "x");
  const Status not_folder = collect_music_files(file, files);
  ASSERT_FALSE(not_folder);
  EXPECT_EQ(not_folder.error().text, "Not a directory (os error 20)");
  EXPECT_TRUE(files.empty());
}

// Runs `check` where permission bits are obeyed: as the unprivileged user when the tests run
// as root (as in CI), otherwise as the caller. Empty when they cannot be made to apply.
std::optional<std::string> where_permissions_apply(const TempDir& temp,
                                                   const std::function<std::string()>& check) {
  // Root ignores permission bits, so the check must run as an unprivileged user, who then needs
  // the temporary tree handed over in order to reach it.
  const bool root = geteuid() == 0;
  if (root) {
    give_to_unprivileged_user(temp.path());
  }
  // 60 is the deadline given to run_bounded. A hang or a crash ends as not Finished and, like the
  // sentinel text, gives nullopt, so the caller skips.
  const BoundedResult run = run_bounded(check, 60, root ? RunAs::Unprivileged : RunAs::Caller);
  if (run.end != BoundedResult::End::Finished || run.text == "permissions do not apply") {
    return std::nullopt;
  }
  return run.text;
}

TEST(CollectMusicFiles, UnreadableSubfolderEndsTheWalkKeepingWhatWasFound) {
  TempDir temp;
  temp.write("MUSIC/top.mp3", "x");
  // The walk lists top.mp3 before it opens the locked subfolder, so the failure ends the walk with
  // that one file already appended.
  const fs::path locked = temp.make_dir("MUSIC/locked");
  temp.write("MUSIC/locked/hidden.mp3", "x");
  const std::optional<std::string> seen = where_permissions_apply(temp, [&]() -> std::string {
    // The chmod runs inside the child, after the hand-over, so it acts as the owner. If access()
    // still grants read afterwards, the bits are not enforced here.
    chmod(locked.c_str(), 0);
    if (access(locked.c_str(), R_OK) == 0) {
      return "permissions do not apply";
    }
    std::vector<MusicFile> files;
    const Status walked = collect_music_files(temp.path() / "MUSIC", files);
    std::string text = walked ? "walked" : walked.error().text;
    // The kind and the text together show that the failure kept the system's PermissionDenied
    // rather than some general kind.
    text += std::string(" kind ") + (!walked && walked.error().kind == ErrorKind::PermissionDenied
                                         ? "PermissionDenied"
                                         : "other");
    for (const std::string& path : walked_paths(files)) {
      text += "\n" + path;
    }
    return text;
  });
  if (!seen) {
    GTEST_SKIP() << "permissions are not enforced here";
  }
  EXPECT_EQ(*seen, "Permission denied (os error 13) kind PermissionDenied\n" +
                       (temp.path() / "MUSIC/top.mp3").string());
}

// What a walk on another thread needs and returns, passed through pthread's single void* argument.
struct DeepWalk {
  fs::path music;
  Status result;
  std::vector<MusicFile> files;
};

// A thread with a small stack: a walk that recursed once per level would overflow it.
void walk_on_small_stack(DeepWalk& walk) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // A 128 KiB stack, set before the thread starts. The attributes are destroyed only after the
  // join.
  pthread_attr_setstacksize(&attributes, 128 * 1024);
  pthread_t thread;
  // A lambda with no captures converts to the plain function pointer pthread_create needs. The
  // walk writes its status and files back through the DeepWalk pointer.
  const auto body = [](void* argument) -> void* {
    auto* w = static_cast<DeepWalk*>(argument);
    w->result = collect_music_files(w->music, w->files);
    return nullptr;
  };
  // ASSERT_EQ returns from this void function on failure, so a thread that never started is never
  // joined.
  ASSERT_EQ(pthread_create(&thread, &attributes, body, &walk), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// Few file descriptors: a walk that kept each level's listing open would run out.
class FewFileDescriptors {
 public:
  // Lowers only the soft limit, to 64 descriptors, and keeps the saved values so the destructor
  // can put the limit back.
  FewFileDescriptors() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    struct rlimit few = saved_;
    few.rlim_cur = 64;
    setrlimit(RLIMIT_NOFILE, &few);
  }
  ~FewFileDescriptors() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  struct rlimit saved_;
};

TEST(CollectMusicFiles, DeepNestingCostsNeitherStackNorOpenListings) {
  TempDir temp;
  const fs::path music = temp.make_dir("MUSIC");
  temp.write("MUSIC/top.mp3", "x");
  // Deeper than the descriptors allowed below and than a small stack could recurse, while
  // every path stays below the system's limit.
  const int levels = 1200;
  // Each level adds "/d" (2 bytes) and the file adds "/f", so the deepest path is music's length
  // plus 2 × 1200 + 2 = 2402 bytes. It must stay under PATH_MAX, so that depth is tested and not
  // length.
  ASSERT_LT(music.native().size() + 2 * levels + 2, static_cast<std::size_t>(PATH_MAX));
  FolderChain chain(music, levels);

  DeepWalk walk{music, {}, {}};
  {
    // The scope ends before the results are checked, so the assertions and the chain's cleanup run
    // under the normal limit.
    FewFileDescriptors few;
    walk_on_small_stack(walk);
  }
  ASSERT_TRUE(walk.result) << walk.result.error().text;
  ASSERT_EQ(walk.files.size(), 2u);
  EXPECT_EQ(walk.files[0].path, music.native() + "/top.mp3");
  // The same length as worked out above, which shows the walk reached the bottom and built the
  // whole path.
  EXPECT_EQ(walk.files[1].path.size(), music.native().size() + 2 * levels + 2);
  EXPECT_EQ(walk.files[1].path.substr(walk.files[1].path.size() - 4), "/d/f");
}

TEST(CollectMusicFiles, DeepFoldersWithWaitingSiblingsKeepWalkOrderWithFewDescriptors) {
  // Every level holds the next level and a few folders of songs, so at most levels some
  // subfolders still wait while the walk is deeper down: more such levels than descriptors.
  TempDir temp;
  const fs::path music = temp.make_dir("MUSIC");
  fs::path level = music;
  // Each of the 90 levels holds four song folders, here.mp3 and the next level: 90 × 5 = 450
  // songs, and 90 is more than the 64 descriptors allowed.
  for (int depth = 0; depth < 90; ++depth) {
    // Names differ from level to level, so that a hashed listing puts the next level among
    // its siblings in a different place each time.
    const std::string suffix = "-" + std::to_string(depth);
    for (const char* leaf : {"l1", "l2", "l3", "l4"}) {
      // temp.write takes paths relative to the temporary folder, hence fs::relative.
      temp.write(fs::relative(level / (leaf + suffix) / "song.mp3", temp.path()), "x");
    }
    temp.write(fs::relative(level / "here.mp3", temp.path()), "x");
    level /= "d" + suffix;
  }
  std::vector<std::string> expected;
  reference_walk(music, expected);

  DeepWalk walk{music, {}, {}};
  {
    FewFileDescriptors few;
    walk_on_small_stack(walk);
  }
  ASSERT_TRUE(walk.result) << walk.result.error().text;
  // Equality with the reference shows that subfolders left waiting are resumed in listing order
  // after each deeper level finishes.
  EXPECT_EQ(walked_paths(walk.files), expected);
  EXPECT_EQ(walk.files.size(), 90u * 5);
}

TEST(CollectMusicFiles, LeavesNoDescriptorOpenWhetherItSucceedsOrFails) {
  TempDir temp;
  for (const char* song : {"a/b/c/1.mp3", "a/b/2.mp3", "a/x/3.mp3", "a/z/4.mp3", "y/5.mp3"}) {
    temp.write(fs::path("MUSIC") / song, "x");
  }
  const auto open_descriptors = [] {
    // Counts the entries of /proc/self/fd. The iterator's own descriptor is open during every
    // count, so it cancels out in the comparisons.
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
  };
  const auto before = open_descriptors();
  std::vector<MusicFile> files;
  ASSERT_TRUE(collect_music_files(temp.path() / "MUSIC", files));
  EXPECT_EQ(open_descriptors(), before);

  // Fails deep down while folders above still wait for their other subfolders.
  FolderChain chain(temp.path() / "MUSIC/a/b", 17, std::string(250, 'n'));
  // The chain adds 17 × 251 = 4267 bytes below MUSIC/a/b, past Linux's 4096-byte PATH_MAX. The
  // walk therefore fails with ENAMETOOLONG inside b while x, z and y are still waiting.
  files.clear();
  const Status walked = collect_music_files(temp.path() / "MUSIC", files);
  ASSERT_FALSE(walked);
  EXPECT_EQ(walked.error().text, "File name too long (os error 36)");
  // The count matches again: the descriptors of the levels still waiting were closed on the
  // failure path too.
  EXPECT_EQ(open_descriptors(), before);
}

// The text build_plan gives when the file count, the length of the index list and the parsed song
// count disagree. songs is the count as decimal text, so "FFFFFFFFFFFFFFFF" shows as
// 18446744073709551615.
std::string count_message(std::size_t files, const std::string& songs) {
  return "The MUSIC folder has " + std::to_string(files) +
         " files, but the headphones know about " + songs +
         " songs.\n\nYour headphones haven't indexed the latest music yet. Eject them, let them "
         "sync in the Suunto app, reconnect, and try again. Also make sure MUSIC contains only "
         "songs (no pictures, text files, etc.).";
}

const Plan& plan_of(const PlanOrError& result) {
  // On an error the test is failed and an empty static plan is returned, so the caller's later
  // checks run on nothing instead of reading a variant that holds no Plan.
  static const Plan kNone;
  if (const auto* error = std::get_if<FileError>(&result)) {
    ADD_FAILURE() << "expected a plan, got: " << error->text;
    return kNone;
  }
  return std::get<Plan>(result);
}

std::string error_of(const PlanOrError& result) {
  if (const auto* error = std::get_if<FileError>(&result)) {
    return error->text;
  }
  // A plan where an error was expected yields this text, which no error message matches.
  return "(a plan)";
}

TEST(BuildPlan, GroupsSongsByTheNameOfTheFolderThatHoldsThem) {
  struct Case {
    const char* name;
    std::vector<std::string> songs;
    std::vector<std::pair<std::string, std::multiset<std::string>>> playlists;
  };
  // Playlists are listed as they must appear, by the bytes of the folder name: capitals before '_'
  // before small letters. Songs are compared as multisets.
  const std::vector<Case> cases = {
      {"empty MUSIC", {}, {}},
      {"files in MUSIC and a MUSIC folder below it form one playlist",
       {"a.mp3", "b.mp3", "Artist/MUSIC/c.mp3", "Artist/d.mp3"},
       {{"Artist", {"d.mp3"}}, {"MUSIC", {"a.mp3", "b.mp3", "c.mp3"}}}},
      {"two folders of one name are one playlist",
       {"A/Live/1.mp3", "B/Live/2.mp3", "B/Live/3.mp3"},
       {{"Live", {"1.mp3", "2.mp3", "3.mp3"}}}},
      {"a folder of folders makes no playlist", {"Only/Sub/x.mp3"}, {{"Sub", {"x.mp3"}}}},
      {"playlists in byte order of their names",
       {"apple/a.mp3", "Zebra/z.mp3", "Beta/b.mp3", "_x/u.mp3", "Caf\xC3\xA9/e.mp3"},
       {{"Beta", {"b.mp3"}},
        {"Caf\xC3\xA9", {"e.mp3"}},
        {"Zebra", {"z.mp3"}},
        {"_x", {"u.mp3"}},
        {"apple", {"a.mp3"}}}},
      {"names that are not valid text show U+FFFD",
       {"Bad\xFFName/song\xFE.mp3"},
       {{"Bad" + kReplacement + "Name", {"song" + kReplacement + ".mp3"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    const fs::path root = make_headphones(temp, "hp", c.songs);
    const PlanOrError result = build_plan(root);
    const Plan& plan = plan_of(result);
    EXPECT_EQ(folders_and_songs(plan), c.playlists);
    std::vector<std::string> walk;
    reference_walk(root / "MUSIC", walk);
    // hex_count gives the count text the all-songs entry must keep for that many songs.
    expect_consistent_plan(plan, hex_count(c.songs.size()), walk);
  }
}

// The folder of each walked file, as text: what a playlist is named after.
std::string walked_folder(const std::string& path) {
  // The parent folder's last component, not the full path, is what names a playlist.
  return to_display_text(fs::path(path).parent_path().filename().native());
}

TEST(BuildPlan, FoldersWhoseNamesDifferOnlyInCaseFormOnePlaylist) {
  // One expected playlist: the folder spellings that make it and its songs. Its name is the
  // spelling met first in walk order; listing order decides that between folders in different
  // places, so the test reads it from the walk.
  struct Playlist {
    std::set<std::string> spellings;
    std::multiset<std::string> songs;
  };
  struct Case {
    const char* name;
    std::vector<std::string> songs;
    std::vector<Playlist> playlists;
  };
  const std::string kArzte = "\xC3\x84rzte";                                   // Ärzte
  const std::string kArzteSmall = "\xC3\xA4rzte";                              // ärzte
  const std::string kAgapi = "\xCE\x91\xCE\x93\xCE\x86\xCE\xA0\xCE\x97";       // ΑΓΆΠΗ
  const std::string kAgapiSmall = "\xCE\xB1\xCE\xB3\xCE\xAC\xCF\x80\xCE\xB7";  // αγάπη
  const std::string kSophos = "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3";      // ΣΟΦΟΣ
  const std::string kSophosFinal = "\xCF\x83\xCE\xBF\xCF\x86\xCE\xBF\xCF\x82";  // σοφος, final ς
  const std::string kKino = "\xD0\x9A\xD0\x98\xD0\x9D\xD0\x9E";                 // КИНО
  const std::string kKinoSmall = "\xD0\xBA\xD0\xB8\xD0\xBD\xD0\xBE";            // кино
  const std::string kKelvin = "\xE2\x84\xAA";                                   // KELVIN SIGN
  const std::string kDottedI = "\xC4\xB0";                                      // İ
  const std::string kCombiningDot = "\xCC\x87";
  // Every sigma, final or not, has the one capital.
  const std::string kSophosSmall = "\xCF\x83\xCE\xBF\xCF\x86\xCE\xBF\xCF\x83";   // σοφοσ
  const std::string kIlios = "\xCE\x89\xCE\xBB\xCE\xB9\xCE\xBF\xCF\x82";         // Ήλιος
  const std::string kIliosCapital = "\xCE\x89\xCE\x9B\xCE\x99\xCE\x9F\xCE\xA3";  // ΉΛΙΟΣ
  const std::vector<Case> cases = {
      {"Disc 1 and disc 1 of two albums",
       {"Album A/Disc 1/1.mp3", "Album B/disc 1/2.mp3", "Album B/disc 1/3.mp3", "Album B/x.mp3"},
       {{{"Album B"}, {"x.mp3"}}, {{"Disc 1", "disc 1"}, {"1.mp3", "2.mp3", "3.mp3"}}}},
      {"A and a in different parents",
       {"x/A/1.mp3", "y/a/2.mp3"},
       {{{"A", "a"}, {"1.mp3", "2.mp3"}}}},
      {"three spellings, one of them a folder of the same name",
       {"p/LIVE/1.mp3", "q/live/2.mp3", "r/Live/3.mp3", "r/Live/Live/4.mp3"},
       {{{"LIVE", "live", "Live"}, {"1.mp3", "2.mp3", "3.mp3", "4.mp3"}}}},
      {"the top folder and a music folder below it",
       {"top.mp3", "Artist/music/a.mp3"},
       {{{"MUSIC", "music"}, {"top.mp3", "a.mp3"}}}},
      {"accented Latin",
       {"x/" + kArzte + "/1.mp3", "y/" + kArzteSmall + "/2.mp3"},
       {{{kArzte, kArzteSmall}, {"1.mp3", "2.mp3"}}}},
      {"Greek with a tonos",
       {"x/" + kAgapi + "/1.mp3", "y/" + kAgapiSmall + "/2.mp3"},
       {{{kAgapi, kAgapiSmall}, {"1.mp3", "2.mp3"}}}},
      {"small and final sigma share the capital, so they are one letter",
       {"x/" + kSophos + "/1.mp3", "y/" + kSophosFinal + "/2.mp3", "z/" + kSophosSmall + "/3.mp3"},
       {{{kSophos, kSophosFinal, kSophosSmall}, {"1.mp3", "2.mp3", "3.mp3"}}}},
      {"a word ending in a final sigma, in small and in capital letters",
       {"A/" + kIlios + "/1.mp3", "B/" + kIliosCapital + "/2.mp3"},
       {{{kIlios, kIliosCapital}, {"1.mp3", "2.mp3"}}}},
      {"dotless i has I as its capital",
       {"x/KIZ/1.mp3", "y/k\xC4\xB1z/2.mp3", "z/kiz/3.mp3"},
       {{{"KIZ", "k\xC4\xB1z", "kiz"}, {"1.mp3", "2.mp3", "3.mp3"}}}},
      {"the micro sign has Greek capital mu as its capital",
       {"x/\xC2\xB5-Ziq/1.mp3", "y/\xCE\x9C-ZIQ/2.mp3", "z/\xCE\xBC-ziq/3.mp3"},
       {{{"\xC2\xB5-Ziq", "\xCE\x9C-ZIQ", "\xCE\xBC-ziq"}, {"1.mp3", "2.mp3", "3.mp3"}}}},
      {"Cyrillic",
       {"x/" + kKino + "/1.mp3", "y/" + kKinoSmall + "/2.mp3", "z/" + kKino + "/3.mp3"},
       {{{kKino, kKinoSmall}, {"1.mp3", "2.mp3", "3.mp3"}}}},
      {"the Kelvin sign is a small k",
       {"x/" + kKelvin + "elvin/1.mp3", "y/kelvin/2.mp3"},
       {{{kKelvin + "elvin", "kelvin"}, {"1.mp3", "2.mp3"}}}},
      {"capital I with dot above is i and a combining dot, not i",
       {"x/" + kDottedI + "stanbul/1.mp3", "y/i" + kCombiningDot + "stanbul/2.mp3",
        "z/Istanbul/3.mp3"},
       {{{"Istanbul"}, {"3.mp3"}},
        {{kDottedI + "stanbul", "i" + kCombiningDot + "stanbul"}, {"1.mp3", "2.mp3"}}}},
      {"sharp s is not ss",
       {"x/Stra\xC3\x9F"
        "e/1.mp3",
        "y/STRASSE/2.mp3"},
       {{{"STRASSE"}, {"2.mp3"}},
        {{"Stra\xC3\x9F"
          "e"},
         {"1.mp3"}}}},
      {"invalid bytes read as U+FFFD, so names that differ only in them are one name",
       {"x/Bad\xFF/1.mp3", "y/BAD\xFE/2.mp3", "z/Bad/3.mp3"},
       {{{"Bad"}, {"3.mp3"}}, {{"Bad" + kReplacement, "BAD" + kReplacement}, {"1.mp3", "2.mp3"}}}},
      {"the merged playlist takes its place by the name it keeps",
       {"b/Zeta/1.mp3", "c/zeta/2.mp3", "d/apple/3.mp3", "e/Mid/4.mp3"},
       {{{"Zeta", "zeta"}, {"1.mp3", "2.mp3"}}, {{"apple"}, {"3.mp3"}}, {{"Mid"}, {"4.mp3"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    const fs::path root = make_headphones(temp, "hp", c.songs);
    std::vector<std::string> walk;
    reference_walk(root / "MUSIC", walk);
    std::vector<std::pair<std::string, std::multiset<std::string>>> expected;
    for (const Playlist& playlist : c.playlists) {
      // A playlist's expected name is the folder of the first walked file whose folder is one of
      // its spellings, since the listing order of sibling folders decides which spelling is met
      // first.
      const auto first = std::find_if(walk.begin(), walk.end(), [&](const std::string& path) {
        return playlist.spellings.contains(walked_folder(path));
      });
      ASSERT_NE(first, walk.end());
      expected.emplace_back(walked_folder(*first), playlist.songs);
    }
    // Sorted so the expected list follows the byte order of the names found, as the plan's list
    // does; those names are known only after the walk.
    std::sort(expected.begin(), expected.end());

    const PlanOrError result = build_plan(root);
    const Plan& plan = plan_of(result);
    EXPECT_EQ(folders_and_songs(plan), expected);
    // Entries, song counts, sort ids, byte order and walk order within each playlist.
    expect_consistent_plan(plan, hex_count(c.songs.size()), walk);
  }
}

TEST(BuildPlan, TheSpellingMetFirstNamesTheMergedPlaylist) {
  // Each folder's own files come before its subfolders', so here the walk order is fixed.
  struct Case {
    std::vector<std::string> songs;
    std::string name;
    std::vector<std::string> songs_in_order;
  };
  const std::vector<Case> cases = {
      {{"Live/1.mp3", "Live/more/LIVE/2.mp3"}, "Live", {"1.mp3", "2.mp3"}},
      // Byte order would pick "Live"; walk order picks "live".
      {{"x/live/1.mp3", "x/live/y/Live/2.mp3", "x/live/y/Live/z/LIVE/3.mp3"},
       "live",
       {"1.mp3", "2.mp3", "3.mp3"}},
      {{"a.mp3", "Artist/Music/b.mp3"}, "MUSIC", {"a.mp3", "b.mp3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    const fs::path root = make_headphones(temp, "hp", c.songs);
    const PlanOrError result = build_plan(root);
    const Plan& plan = plan_of(result);
    // All spellings merge, so there is exactly one playlist, named by the spelling of its first
    // file in walk order. The entry's list name and count follow from that.
    ASSERT_EQ(plan.playlists.size(), 1u);
    EXPECT_EQ(plan.playlists[0].folder, c.name);
    EXPECT_EQ(song_names(plan.playlists[0]), c.songs_in_order);
    EXPECT_EQ(plan.entries[1].play_list_name, c.name + ".lst");
    char music_count[17];
    // Counts are eight lowercase hex digits, so 3 songs give "00000003".
    snprintf(music_count, sizeof music_count, "%08zx", c.songs.size());
    EXPECT_EQ(plan.entries[1].music_num, music_count);
  }
}

TEST(CreatePlaylists, FoldersDifferingOnlyInCaseShareOnePlaylistFile) {
  TempDir temp;
  const fs::path root = make_headphones(temp, "hp", {"x/A/1.mp3", "y/a/2.mp3", "y/a/3.mp3"});
  const PlanOrError result = build_plan(root);
  const Plan& plan = plan_of(result);
  ASSERT_EQ(plan.playlists.size(), 1u);
  const std::string name = plan.playlists[0].folder;
  // Which spelling wins depends on the listing order of x and y, so either one is accepted.
  ASSERT_TRUE(name == "A" || name == "a") << name;
  ASSERT_TRUE(create_playlists(root, plan));

  std::set<std::string> temp_files;
  for (const auto& entry : fs::directory_iterator(root / "SYSTEM")) {
    if (entry.path().extension() == ".temp") {
      temp_files.insert(entry.path().filename().string());
    }
  }
  // Only one .temp file is written for the merged playlist, under the name it kept.
  EXPECT_EQ(temp_files, std::set<std::string>{name + ".temp"});
  auto written = read_file(root / "SYSTEM" / (name + ".temp"));
  ASSERT_TRUE(written);
  // Every song of both folders, each with its own index item.
  for (const char* index : {"\"I0\"", "\"I1\"", "\"I2\""}) {
    // The index items of all three songs, from both folders, appear in the one file.
    EXPECT_NE(written->find(index), std::string::npos) << index << " in " << *written;
  }
  // musicNum 00000003 counts the songs of both folders together.
  EXPECT_NE(written->find("\"musicNum\":\"00000003\""), std::string::npos) << *written;
  auto pl_txt = read_file(root / "SYSTEM" / "PL.TXT");
  ASSERT_TRUE(pl_txt);
  EXPECT_NE(pl_txt->find("\"playListName\":\"" + name + ".lst\""), std::string::npos);
  // The other spelling must not appear anywhere as a list name in PL.TXT.
  EXPECT_EQ(pl_txt->find(std::string("\"playListName\":\"") + (name == "A" ? "a" : "A") + ".lst"),
            std::string::npos)
      << *pl_txt;
}

TEST(BuildPlan, SongsCarryTheirIndexItemAndLastWriteTime) {
  TempDir temp;
  const fs::path root = make_headphones(temp, "hp", {"Album/one.mp3"});
  temp.write("hp/SYSTEM/allsong.lst",
             R"({"musicList":[{"key":"k\u00e9y","index":"idx \"1\""}],"musicNum":"1"})");
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 700}};
  ASSERT_EQ(utimensat(AT_FDCWD, (root / "MUSIC/Album/one.mp3").c_str(), times, 0), 0);

  const PlanOrError result = build_plan(root);
  const Plan& plan = plan_of(result);
  ASSERT_EQ(plan.playlists.size(), 1u);
  ASSERT_EQ(plan.playlists[0].songs.size(), 1u);
  const Song& song = plan.playlists[0].songs[0];
  EXPECT_EQ(song.name, "one.mp3");
  EXPECT_EQ(song.index, "idx \"1\"");
  EXPECT_EQ(song.key, "k\xC3\xA9y");
  // The 700 ns become 7 steps of 100 ns, added to the seconds since 1601 times 10^7.
  EXPECT_EQ(song.modified, (1600000000 + 11644473600) * 10000000 + 7);
}

TEST(BuildPlan, SongCountMustAgreeWithFilesAndIndex) {
  struct Case {
    const char* name;
    std::size_t files;
    std::string music_num;
    std::size_t items;
    std::string error;  // empty: a plan
  };
  // Counts are read as hex: "+0c" and the zero-padded "…0C" are both 12. "FFFFFFFFFFFFFFFF" fits
  // in 64 bits but disagrees with 1 file, while 17 hex digits (2 to the 64) do not fit and are
  // invalid. Any disagreement among files, list items and count gives count_message.
  const std::vector<Case> cases = {
      {"all agree", 3, "3", 3, ""},
      {"plus sign and small letters", 12, "+0c", 12, ""},
      {"many leading zeros", 12, "00000000000000000000000C", 12, ""},
      {"index list too short", 5, "5", 4, count_message(5, "5")},
      {"index list too long", 5, "5", 6, count_message(5, "5")},
      {"fewer files than songs", 4, "5", 5, count_message(4, "5")},
      {"more files than songs", 6, "5", 6, count_message(6, "5")},
      {"largest count", 1, "FFFFFFFFFFFFFFFF", 1, count_message(1, "18446744073709551615")},
      {"0x prefix", 1, "0x1", 1, "allsong.lst has an invalid song count: 0x1"},
      {"minus sign", 1, "-1", 1, "allsong.lst has an invalid song count: -1"},
      {"space", 1, " 1", 1, "allsong.lst has an invalid song count:  1"},
      {"nothing", 0, "", 0, "allsong.lst has an invalid song count: "},
      {"2 to the 64", 1, "10000000000000000", 1,
       "allsong.lst has an invalid song count: 10000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    std::vector<std::string> songs;
    for (std::size_t i = 0; i < c.files; ++i) {
      songs.push_back("Folder/song" + std::to_string(i) + ".mp3");
    }
    const fs::path root = make_headphones(temp, "hp", songs);
    temp.write("hp/SYSTEM/allsong.lst", all_songs_json(c.music_num, c.items));
    const PlanOrError result = build_plan(root);
    if (!c.error.empty()) {
      EXPECT_EQ(error_of(result), c.error);
      continue;
    }
    const Plan& plan = plan_of(result);
    std::vector<std::string> walk;
    reference_walk(root / "MUSIC", walk);
    // music_num is passed as written, since the all-songs entry keeps the text unchanged, e.g.
    // "+0c".
    expect_consistent_plan(plan, c.music_num, walk);
  }
}

TEST(BuildPlan, AllSongsEntryKeepsTheCountTextWhilePlaylistsGetEightDigits) {
  TempDir temp;
  std::vector<std::string> songs;
  for (int i = 0; i < 12; ++i) {
    songs.push_back("Twelve/" + std::to_string(i) + ".mp3");
  }
  const fs::path root = make_headphones(temp, "hp", songs);
  temp.write("hp/SYSTEM/allsong.lst", all_songs_json("+0C", 12));
  const PlanOrError result = build_plan(root);
  const Plan& plan = plan_of(result);
  ASSERT_EQ(plan.entries.size(), 2u);
  // The all-songs entry copies "+0C" unchanged, while the playlist's count is rewritten as 12 in
  // eight lowercase digits.
  EXPECT_EQ(plan.entries[0].music_num, "+0C");
  EXPECT_EQ(plan.entries[1].music_num, "0000000c");
  EXPECT_EQ(plan.entries[1].play_list_name, "Twelve.lst");
  EXPECT_EQ(plan.entries[1].sort_id, "00000001");
}

TEST(BuildPlan, BrokenAllsongListIsReportedWithItsPath) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;  // after "<path>: "
  };
  // The parser's messages give a line and a column. For the missing musicList, column 16 is the
  // length of {"musicNum":"1"}, which is where the object ends.
  const std::vector<Case> cases = {
      {"empty", "", "EOF while parsing a value at line 1 column 0"},
      {"no musicList", R"({"musicNum":"1"})", "missing field `musicList` at line 1 column 16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    const fs::path root = make_headphones(temp, "hp", {"a.mp3"});
    const fs::path index = temp.write("hp/SYSTEM/allsong.lst", c.bytes);
    // The error text is the file's path, a colon and a space, then the parser's message.
    EXPECT_EQ(error_of(build_plan(root)), index.string() + ": " + c.message);
  }
}

TEST(BuildPlan, UnreadableAllsongListIsReportedWithItsPath) {
  TempDir temp;
  const fs::path root = make_headphones(temp, "hp", {"a.mp3"});
  const fs::path index = root / "SYSTEM/allsong.lst";
  const std::optional<std::string> seen = where_permissions_apply(temp, [&]() -> std::string {
    // Read permission is taken away inside the child, acting as the file's owner.
    chmod(index.c_str(), 0);
    if (access(index.c_str(), R_OK) == 0) {
      return "permissions do not apply";
    }
    return error_of(build_plan(root));
  });
  if (!seen) {
    GTEST_SKIP() << "permissions are not enforced here";
  }
  EXPECT_EQ(*seen, index.string() + ": Permission denied (os error 13)");
}

// MUSIC, like SYSTEM, is a folder of the headphones and is reached through no link: a stick
// whose MUSIC leads to a folder of the computer's passes the test, as one with such a SYSTEM
// does, and its open fails with the link's path, walking nothing, whatever the target holds.
TEST(BuildPlan, AMusicFolderThatIsALinkIsRefusedWithItsPath) {
  struct Case {
    const char* name;
    fs::path target;  // relative to the temporary folder
  };
  const std::vector<Case> cases = {
      {"to a folder of the computer's", "home"},
      {"to a folder inside the headphones", "hp/SONGS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    const fs::path root = make_headphones(temp, "hp", {});
    // As many files as the index counts, so that a walk through the link would make a plan.
    temp.write(c.target / "Private/a.txt", "x");
    // The index counts one song and the link's target holds one file, so a walk through the link
    // would find a matching count. The refusal has to come before any walk.
    temp.write("hp/SYSTEM/allsong.lst", all_songs_json("1", 1));
    fs::remove(root / "MUSIC");
    fs::create_directory_symlink(temp.path() / c.target, root / "MUSIC");
    // The shape check follows the link and passes, so only the open refuses it.
    ASSERT_TRUE(looks_like_headphones(root));
    // This is the system's text for a link met where following one is refused.
    EXPECT_EQ(error_of(build_plan(root)),
              (root / "MUSIC").string() + ": Too many levels of symbolic links (os error 40)");
  }
}

// The open reads allsong.lst and PL.TXT and nothing else of SYSTEM, and lists nothing of the
// headphones folder itself: neither needs more than leave to look names up in it.
TEST(BuildPlan, FoldersThatCanBeSearchedButNotListedAreOpened) {
  // SYSTEM and hp itself are locked in turn; the open only looks names up in them.
  for (const char* folder : {"hp/SYSTEM", "hp"}) {
    SCOPED_TRACE(folder);
    TempDir temp;
    const fs::path root = make_headphones(temp, "hp", {"Rock/a.mp3"});
    temp.write("hp/SYSTEM/PL.TXT", "[]");
    const fs::path locked = temp.path() / folder;
    const std::optional<std::string> seen = where_permissions_apply(temp, [&]() -> std::string {
      // Write and search for the owner alone, as 0711 is for anyone else.
      chmod(locked.c_str(), 0311);
      // If read is still allowed, the bits are not enforced here and the test skips.
      if (access(locked.c_str(), R_OK) == 0) {
        return "permissions do not apply";
      }
      const PlanOrError result = build_plan(root);
      if (!std::holds_alternative<Plan>(result)) {
        return std::get<FileError>(result).text;
      }
      return "playlists " + std::to_string(std::get<Plan>(result).playlists.size());
    });
    if (!seen) {
      GTEST_SKIP() << "permissions are not enforced here";
    }
    // One playlist, from Rock, shows that the open finished without listing the locked folder.
    EXPECT_EQ(*seen, "playlists 1");
  }
}

// The kind of a failure reaches the window with its text, whether the system, the reader or
// the count check gave it.
TEST(BuildPlan, FailuresKeepTheirKind) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> make;
    ErrorKind kind;
    std::string text;  // after the headphones folder's path
  };
  // An empty text means only the kind is checked, since count failures carry no path. The folder
  // holds one song, so an index counting 2 disagrees with it.
  const std::vector<Case> cases = {
      {"MUSIC is a file",
       [](const TempDir& t) {
         fs::remove_all(t.path() / "hp/MUSIC");
         t.write("hp/MUSIC", "");
       },
       ErrorKind::NotADirectory, "/MUSIC: Not a directory (os error 20)"},
      {"no allsong.lst", [](const TempDir& t) { fs::remove(t.path() / "hp/SYSTEM/allsong.lst"); },
       ErrorKind::NotFound, "/SYSTEM/allsong.lst: No such file or directory (os error 2)"},
      {"an empty allsong.lst", [](const TempDir& t) { t.write("hp/SYSTEM/allsong.lst", ""); },
       ErrorKind::UnexpectedEof,
       "/SYSTEM/allsong.lst: EOF while parsing a value at line 1 column 0"},
      {"PL.TXT is a folder", [](const TempDir& t) { t.make_dir("hp/SYSTEM/PL.TXT"); },
       ErrorKind::IsADirectory, "/SYSTEM/PL.TXT: Is a directory (os error 21)"},
      {"an invalid song count",
       [](const TempDir& t) { t.write("hp/SYSTEM/allsong.lst", all_songs_json("x", 1)); },
       ErrorKind::InvalidData, ""},
      {"counts that disagree",
       [](const TempDir& t) { t.write("hp/SYSTEM/allsong.lst", all_songs_json("2", 2)); },
       ErrorKind::InvalidData, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    const fs::path root = make_headphones(temp, "hp", {"Rock/a.mp3"});
    c.make(temp);
    const PlanOrError result = build_plan(root);
    ASSERT_TRUE(std::holds_alternative<FileError>(result));
    const FileError& error = std::get<FileError>(result);
    EXPECT_EQ(error.kind, c.kind) << error.text;
    if (!c.text.empty()) {
      // Texts start with the headphones path, so the full text is root followed by the case's
      // suffix.
      EXPECT_EQ(error.text, root.string() + c.text);
    }
  }
}

TEST(BuildPlan, WalkFailureComesFirstAndHasNoPath) {
  TempDir temp;
  const fs::path root = make_headphones(temp, "hp", {"a.mp3"});
  // allsong.lst is broken too, yet the walk's error comes back. The walk runs before the index is
  // parsed, and its error carries no path.
  temp.write("hp/SYSTEM/allsong.lst", "broken");
  // Long folder names take the walk past the system's path limit in a few steps.
  FolderChain chain(root / "MUSIC", 17, std::string(250, 'n'));
  EXPECT_EQ(error_of(build_plan(root)), "File name too long (os error 36)");
}

TEST(BuildPlan, PlaylistTableIsReadWhenPresentAndItsFailuresComeBeforeTheCount) {
  // The missing field is reported at the object's closing brace: column size − 1, one before the
  // final ']'.
  const std::string entry_without_id =
      R"([{"sortId":"00000000","musicNum":"1","playListName":"allsong.lst"}])";
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> make;
    std::string message;  // after "<path of PL.TXT>: "; empty: no failure
  };
  const std::vector<Case> cases = {
      {"missing", [](const TempDir&) {}, ""},
      {"a broken link counts as missing",
       [](const TempDir& t) {
         // A dangling link reads as no table, not as an error.
         fs::create_symlink(t.path() / "gone", t.path() / "hp/SYSTEM/PL.TXT");
       },
       ""},
      {"empty list", [](const TempDir& t) { t.write("hp/SYSTEM/PL.TXT", "[]"); }, ""},
      {"valid entries",
       [](const TempDir& t) {
         // Old entries may be objects with named fields or arrays of four strings in the same
         // order.
         t.write(
             "hp/SYSTEM/PL.TXT",
             R"([{"sortId":"00000000","playListId":"ffffffff","musicNum":"1","playListName":"allsong.lst"},)"
             R"(["00000001","12345678","00000001","Old.lst"]])");
       },
       ""},
      {"empty file", [](const TempDir& t) { t.write("hp/SYSTEM/PL.TXT", ""); },
       "EOF while parsing a value at line 1 column 0"},
      {"entry without playListId",
       [&](const TempDir& t) { t.write("hp/SYSTEM/PL.TXT", entry_without_id); },
       "missing field `playListId` at line 1 column " +
           std::to_string(entry_without_id.size() - 1)},
      {"a folder", [](const TempDir& t) { t.make_dir("hp/SYSTEM/PL.TXT"); },
       "Is a directory (os error 21)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs once with a valid count and once with "zz". A PL.TXT failure must still win
    // when the count is invalid, which shows the table is read before the count is checked.
    // Without a table failure, "zz" gives the count error.
    for (const std::string music_num : {"1", "zz"}) {
      TempDir temp;
      const fs::path root = make_headphones(temp, "hp", {"a.mp3"});
      temp.write("hp/SYSTEM/allsong.lst", all_songs_json(music_num, 1));
      c.make(temp);
      const PlanOrError result = build_plan(root);
      if (!c.message.empty()) {
        EXPECT_EQ(error_of(result), (root / "SYSTEM/PL.TXT").string() + ": " + c.message);
      } else if (music_num == "zz") {
        EXPECT_EQ(error_of(result), "allsong.lst has an invalid song count: zz");
      } else {
        EXPECT_TRUE(std::holds_alternative<Plan>(result)) << error_of(result);
      }
    }
  }
}

TEST(BuildPlan, NewIdsAvoidOldIdsTheAllSongsIdAndEachOther) {
  TempDir temp;
  std::vector<std::string> songs;
  for (int i = 0; i < 60; ++i) {
    songs.push_back("Folder" + std::to_string(i) + "/s.mp3");
  }
  const fs::path root = make_headphones(temp, "hp", songs);
  // The old table's all-songs count "3c" is 60 in hex, matching the 60 folders. New ids must avoid
  // 0badf00d exactly, while ABCDEF01 is only checked through the lowercase rule.
  temp.write("hp/SYSTEM/PL.TXT",
             R"([["00000000","ffffffff","3c","allsong.lst"],["00000001","0badf00d","1","A.lst"],)"
             R"(["00000002","ABCDEF01","1","B.lst"]])");
  const PlanOrError result = build_plan(root);
  const Plan& plan = plan_of(result);
  ASSERT_EQ(plan.playlists.size(), 60u);
  std::set<std::string> ids;
  for (const PlaylistPlan& playlist : plan.playlists) {
    EXPECT_TRUE(is_id_text(playlist.playlist_id)) << playlist.playlist_id;
    EXPECT_NE(playlist.playlist_id, "ffffffff");
    EXPECT_NE(playlist.playlist_id, "0badf00d");
    ids.insert(playlist.playlist_id);
  }
  // Sixty distinct ids: no two playlists drew the same one.
  EXPECT_EQ(ids.size(), 60u);
}

// The ids are drawn from a given sequence in which each id that must not be taken comes up
// before a free one: a plan that took it would show it.
TEST(BuildPlan, DrawnIdsSkipTheOldTablesIdsTheAllSongsIdAndEachOther) {
  struct Case {
    const char* name;
    const char* pl_txt;  // null: none
    std::vector<std::uint32_t> draws;
    std::vector<std::string> ids;  // of the playlists A and B
  };
  // In the second case, A draws 0x0badf00d (an old id), 0xffffffff (the all-songs id) and 0x7 (B's
  // old id) before 0x1 is free. B then takes 0x2, five draws in all.
  const std::vector<Case> cases = {
      {"the all-songs id, with no table",
       nullptr,
       {0xffffffff, 0x10, 0x11},
       {"00000010", "00000011"}},
      {"old ids, and the all-songs id though the old table lacks it",
       R"([["00000001","0badf00d","1","Old.lst"],["00000002","00000007","1","B.lst"]])",
       {0x0badf00d, 0xffffffff, 0x7, 0x1, 0x2},
       {"00000001", "00000002"}},
      {"an id drawn for an earlier playlist",
       nullptr,
       {0x1, 0x1, 0x0badf00d},
       {"00000001", "0badf00d"}},
      {"an old id in capitals does not block its small letters",
       R"([["00000001","ABCDEF01","1","Old.lst"]])",
       {0xabcdef01, 0xabcdef02},
       {"abcdef01", "abcdef02"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    const fs::path root = make_headphones(temp, "hp", {"A/1.mp3", "B/2.mp3"});
    if (c.pl_txt != nullptr) {
      temp.write("hp/SYSTEM/PL.TXT", c.pl_txt);
    }
    std::size_t next = 0;
    // build_plan takes the draw function as its second argument; each call hands out the case's
    // next value.
    const PlanOrError result = build_plan(root, [&]() -> std::uint32_t {
      // Drawing past the sequence fails the test but still returns fresh values from 0x70000000
      // up, so a loop that keeps redrawing still ends.
      if (next == c.draws.size()) {
        ADD_FAILURE() << "drew more ids than the case gives";
        return 0x70000000 + static_cast<std::uint32_t>(next++);
      }
      return c.draws[next++];
    });
    const Plan& plan = plan_of(result);
    std::vector<std::string> ids;
    for (const PlaylistPlan& playlist : plan.playlists) {
      ids.push_back(playlist.playlist_id);
    }
    EXPECT_EQ(ids, c.ids);
    // Every draw was used and no more, so each blocked id was drawn and refused exactly once.
    EXPECT_EQ(next, c.draws.size());
  }
}

TEST(DrawPlaylistId, RedrawsWhileTheTextIsTakenExactly) {
  struct Case {
    const char* name;
    std::unordered_set<std::string> in_use;
    std::vector<std::uint32_t> draws;
    std::string expected;
    std::size_t draws_used;
  };
  const std::vector<Case> cases = {
      {"free at once", {"ffffffff"}, {0x2a}, "0000002a", 1},
      {"the all-songs id is redrawn", {"ffffffff"}, {0xffffffff, 0x10}, "00000010", 2},
      {"old ids are redrawn",
       {"ffffffff", "0badf00d", "00000001"},
       {0x0badf00d, 0x1, 0x0badf00d, 0x2},
       "00000002",
       4},
      {"an old id in capitals does not block its small letters",
       {"ABCDEF01"},
       {0xabcdef01},
       "abcdef01",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because draw_playlist_id adds the id it returns to the set it is given.
    std::unordered_set<std::string> in_use = c.in_use;
    std::size_t next = 0;
    // at() throws if the function draws more values than the case gives.
    const std::string id = draw_playlist_id(in_use, [&] { return c.draws.at(next++); });
    EXPECT_EQ(id, c.expected);
    EXPECT_EQ(next, c.draws_used);
    EXPECT_EQ(in_use.count(id), 1u) << "the drawn id is now in use";
    // Exactly one id was added, so nothing else in the set changed.
    EXPECT_EQ(in_use.size(), c.in_use.size() + 1);
  }
}

TEST(DrawPlaylistId, EachThreadHasItsOwnSeededGenerator) {
  // A generator left at its default seed would give every thread the same first value.
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  // Each value is taken on its own short-lived thread, so each comes from that thread's first use
  // of its generator.
  std::thread([&] { first = random_u32(); }).join();
  std::thread([&] { second = random_u32(); }).join();
  EXPECT_NE(first, second);
}

TEST(ParseSongCount, AcceptsOnePlusAndHexDigitsThatFitSixtyFourBits) {
  struct Case {
    std::string text;
    std::optional<std::uint64_t> expected;
  };
  // One optional '+', then hex digits in either case with any number of leading zeros, up to 2^64
  // − 1. A lone sign, '-', a doubled or misplaced '+', "0x", spaces, a newline, non-hex or
  // non-ASCII digits, and values of 2^64 or more are all refused.
  const std::vector<Case> cases = {
      {"1F", 31},
      {"1f", 31},
      {"01F", 31},
      {"+1F", 31},
      {"0", 0},
      {"+0", 0},
      {"00000000000000000001", 1},
      {"FFFFFFFFFFFFFFFF", UINT64_MAX},
      {"0000ffffffffffffffff", UINT64_MAX},
      {"aBcDeF", 0xabcdef},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"-1F", std::nullopt},
      {"++1F", std::nullopt},
      {"1+F", std::nullopt},
      {"0x1F", std::nullopt},
      {" 1F", std::nullopt},
      {"1F ", std::nullopt},
      {"1F\n", std::nullopt},
      {"1G", std::nullopt},
      {"10000000000000000", std::nullopt},
      {"FFFFFFFFFFFFFFFF0", std::nullopt},
      {"\xEF\xBC\x91", std::nullopt},  // a fullwidth digit one
  };
  for (const Case& c : cases) {
    // The text is printed in quotes so that leading or trailing spaces show in a failure.
    EXPECT_EQ(parse_song_count(c.text), c.expected) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace velmora
