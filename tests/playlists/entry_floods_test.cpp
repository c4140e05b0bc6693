// Device files that flood an open with entries: far more songs or playlist entries than any
// headphones hold, and files whose records do not fit in the memory that is left. Each open
// must end with a plan or an error text, never an abort; the memory cases run in a forked child
// whose address space is limited.

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "playlists/device_json.hpp"
#include "playlists/entry_limits.hpp"
#include "playlists/file_helpers.hpp"
#include "playlists/opening.hpp"
#include "playlists/song_order.hpp"
#include "support/bounded_run.hpp"
#include "support/headphones_fixture.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::BoundedResult;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::TempDir;

constexpr std::string_view kEmptySong = R"(["",""])";
constexpr std::string_view kEmptyEntry = R"(["","","",""])";
constexpr std::string_view kSongsBefore = R"({"musicNum":"0","musicList":[)";
constexpr std::string_view kSongsAfter = "]}";

// `before`, then `count` copies of `item` separated by commas, then `after`.
std::string flood(std::string_view before, std::string_view item, std::size_t count,
                  std::string_view after) {
  std::string bytes;
  bytes.reserve(before.size() + count * (item.size() + 1) + after.size());
  bytes += before;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) {
      bytes += ',';
    }
    bytes += item;
  }
  bytes += after;
  return bytes;
}

// Where the item after `count` items begins, as the reader counts columns (from 1).
std::size_t column_of_item(std::string_view before, std::string_view item, std::size_t count) {
  return before.size() + count * (item.size() + 1) + 1;
}

// The number of records a reader gave, or its failure.
using ReadCount = std::function<Expected<std::size_t, JsonError>(std::string_view)>;

Expected<std::size_t, JsonError> songs_read(std::string_view bytes) {
  auto songs = read_all_songs(bytes);
  if (!songs) {
    return std::move(songs).error();
  }
  return songs->music_list.size();
}

Expected<std::size_t, JsonError> entries_read(std::string_view bytes) {
  auto entries = read_pl_txt(bytes);
  if (!entries) {
    return std::move(entries).error();
  }
  return entries->size();
}

struct LimitCase {
  const char* label;
  ReadCount read;
  std::string_view before;
  std::string_view item;
  std::string_view after;
  std::size_t count;
  std::string refusal;  // empty: all `count` records are read
};

TEST(EntryFloods, ReadersTakeEntriesUpToTheLimitAndRefuseOneMore) {
  const std::vector<LimitCase> cases = {
      {"songs at the limit", songs_read, kSongsBefore, kEmptySong, kSongsAfter, kMostIndexedSongs,
       ""},
      {"one song more", songs_read, kSongsBefore, kEmptySong, kSongsAfter, kMostIndexedSongs + 1,
       "too many songs (more than 250000)"},
      {"entries at the limit", entries_read, "[", kEmptyEntry, "]", kMostPlTxtEntries, ""},
      {"one entry more", entries_read, "[", kEmptyEntry, "]", kMostPlTxtEntries + 1,
       "too many playlist entries (more than 250001)"},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.label);
    const auto read = c.read(flood(c.before, c.item, c.count, c.after));
    if (c.refusal.empty()) {
      ASSERT_TRUE(read) << read.error().text();
      EXPECT_EQ(*read, c.count);
      continue;
    }
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, c.refusal);
    EXPECT_EQ(read.error().line, 1u);
    EXPECT_EQ(read.error().column, column_of_item(c.before, c.item, c.count - 1));
    EXPECT_FALSE(read.error().end_of_input);
    EXPECT_EQ(json_error_with_path(read.error(), "/m/SYSTEM/PL.TXT").kind, ErrorKind::InvalidData);
  }
}

// Headphones whose MUSIC is empty and whose SYSTEM holds the given files.
fs::path empty_headphones(const TempDir& temp, const std::string& all_songs,
                          const std::string* pl_txt = nullptr) {
  temp.make_dir("dev/MUSIC");
  temp.write("dev/SYSTEM/allsong.lst", all_songs);
  if (pl_txt != nullptr) {
    temp.write("dev/SYSTEM/PL.TXT", *pl_txt);
  }
  return temp.path() / "dev";
}

std::string plan_error(const PlanOrError& plan) {
  const auto* error = std::get_if<FileError>(&plan);
  return error == nullptr ? "(a plan)" : error->text;
}

TEST(EntryFloods, TheRefusalBecomesThePlanErrorWithTheFilesPath) {
  {
    TempDir temp;
    const fs::path root =
        empty_headphones(temp, flood(kSongsBefore, kEmptySong, kMostIndexedSongs + 1, kSongsAfter));
    EXPECT_EQ(plan_error(build_plan(root)),
              (root / "SYSTEM/allsong.lst").string() +
                  ": too many songs (more than 250000) at line 1 column " +
                  std::to_string(column_of_item(kSongsBefore, kEmptySong, kMostIndexedSongs)));
  }
  {
    TempDir temp;
    const std::string pl_txt = flood("[", kEmptyEntry, kMostPlTxtEntries + 1, "]");
    const fs::path root = empty_headphones(temp, R"({"musicNum":"0","musicList":[]})", &pl_txt);
    EXPECT_EQ(plan_error(build_plan(root)),
              (root / "SYSTEM/PL.TXT").string() +
                  ": too many playlist entries (more than 250001) at line 1 column " +
                  std::to_string(column_of_item("[", kEmptyEntry, kMostPlTxtEntries)));
  }
}

// AddressSanitizer reserves terabytes of address space for its shadow memory, so no limit on
// the address space can be set under it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceCanBeLimited = false;
#else
constexpr bool kAddressSpaceCanBeLimited = true;
#endif

constexpr std::size_t kMiB = std::size_t{1} << 20;

// The allocator keeps freed memory for reuse, which a forked child inherits as room beyond any
// limit. Fixed thresholds stop it from raising them as large blocks come and go: every large
// block is then mapped alone and unmapped when freed, and the top of the heap is given back.
const bool kAllocatorGivesMemoryBack = [] {
  return mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1 && mallopt(M_TRIM_THRESHOLD, 128 * 1024) == 1;
}();

// As in the program, an exception that escapes ends the process with an abort; the child must
// never go on to run the rest of the tests.
std::string run_as_the_program_does(const std::function<std::string()>& work) noexcept {
  return work();
}

// Runs `work` in a forked child whose address space may grow by no more than `headroom` bytes
// beyond what it has when it starts.
BoundedResult run_with_headroom(std::size_t headroom, const std::function<std::string()>& work) {
  return testing::run_bounded([&]() -> std::string {
    if (!kAllocatorGivesMemoryBack) {
      return "mallopt failed";
    }
    malloc_trim(0);
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) {
      return "no /proc/self/statm";
    }
    std::fclose(statm);
    const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom;
    const struct rlimit bound { limit, limit };
    if (setrlimit(RLIMIT_AS, &bound) != 0) {
      return "setrlimit failed";
    }
    return run_as_the_program_does(work);
  });
}

struct MemoryCase {
  const char* label;
  std::string file;  // in SYSTEM
  std::function<std::string()> bytes;
  std::size_t headroom;
  std::string expected_after_path;  // the plan error after "<path of the file>: "
};

// A song whose texts are long enough to live outside the string objects.
std::string long_song(std::size_t i) {
  const std::string text = "0123456789abcdef0123456789abcdef" + std::to_string(i + 100000);
  return R"({"index":")" + text + R"(","key":")" + text + R"("})";
}

TEST(EntryFloodsUnderAMemoryLimit, HostileFilesEndWithAnErrorNotAnAbort) {
  if (!kAddressSpaceCanBeLimited) {
    GTEST_SKIP() << "the address space cannot be limited under AddressSanitizer";
  }
  // The floods are small beside the limit on disk, but their records would take about ten
  // times their bytes; the long songs are few enough to pass the limit and need a little more
  // memory than their file.
  const std::size_t long_songs = 200'000;
  const std::size_t long_songs_bytes = long_songs * (long_song(0).size() + 1);
  const std::vector<MemoryCase> cases = {
      {"a PL.TXT of empty entries", "PL.TXT",
       [] { return flood("[", kEmptyEntry, 32 * kMiB / (kEmptyEntry.size() + 1), "]"); },
       320 * kMiB, "too many playlist entries (more than 250001) at line 1 column "},
      {"an allsong.lst of empty songs", "allsong.lst",
       [] {
         return flood(kSongsBefore, kEmptySong, 32 * kMiB / (kEmptySong.size() + 1), kSongsAfter);
       },
       320 * kMiB, "too many songs (more than 250000) at line 1 column "},
      {"songs that take more memory than is left", "allsong.lst",
       [&] {
         std::string bytes = R"({"musicNum":"30d40","musicList":[)";
         for (std::size_t i = 0; i < long_songs; ++i) {
           bytes += (i > 0 ? "," : "") + long_song(i);
         }
         return bytes + "]}";
       },
       long_songs_bytes + 8 * kMiB, "out of memory while parsing at line 1 column "},
      // The failure quotes the whole string: the file, the string and the message fit, but
      // not further copies of them.
      {"a string as long as the file where the index should be", "allsong.lst",
       [] { return "\"" + std::string(32 * kMiB, 'a') + "\""; }, 144 * kMiB,
       "invalid type: string \"aaaaaaaa"},
  };
  for (const MemoryCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir temp;
    const fs::path root = empty_headphones(temp, R"({"musicNum":"0","musicList":[]})");
    temp.write("dev/SYSTEM/" + c.file, c.bytes());
    const BoundedResult run =
        run_with_headroom(c.headroom, [&] { return plan_error(build_plan(root)).substr(0, 300); });
    EXPECT_EQ(run.end, BoundedResult::End::Finished) << run.text;
    EXPECT_THAT(run.text,
                StartsWith((root / "SYSTEM" / c.file).string() + ": " + c.expected_after_path));
  }
}

TEST(EntryFloodsUnderAMemoryLimit, AnOpenEndsWithAPlanOrAMemoryErrorWhateverMemoryIsLeft) {
  if (!kAddressSpaceCanBeLimited) {
    GTEST_SKIP() << "the address space cannot be limited under AddressSanitizer";
  }
  TempDir temp;
  std::vector<std::string> songs;
  for (int i = 0; i < 3000; ++i) {
    songs.push_back("Album " + std::to_string(i % 40) + "/Song number " + std::to_string(i) +
                    " with a name long enough to be kept outside the string.mp3");
  }
  const fs::path root = testing::make_headphones(temp, "dev", songs);
  int plans = 0;
  int errors = 0;
  for (std::size_t headroom = 0; headroom <= 4 * kMiB; headroom += kMiB / 8) {
    SCOPED_TRACE(headroom);
    const BoundedResult run = run_with_headroom(headroom, [&] {
      const PlanOrError plan = build_plan(root);
      return std::holds_alternative<Plan>(plan) ? std::string("a plan") : plan_error(plan);
    });
    ASSERT_EQ(run.end, BoundedResult::End::Finished) << run.text;
    if (run.text == "a plan") {
      ++plans;
    } else {
      EXPECT_THAT(run.text, HasSubstr("memory"));
      ++errors;
    }
  }
  // The sweep reaches both ends: too little memory for the open, and enough.
  EXPECT_GT(plans, 0);
  EXPECT_GT(errors, 0);
}

// Songs with names of 246 bytes, as long as a FAT name with an album folder's worth of words.
std::vector<Song> songs_with_long_names(std::size_t count) {
  std::mt19937 random(246);
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -";
  std::vector<Song> songs(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = "Track " + std::to_string(random() % 1000) + " ";
    while (name.size() < 242) {
      name.push_back(letters[random() % letters.size()]);
    }
    songs[i].name = name + ".mp3";
    songs[i].modified = static_cast<FileTime>(random() % 50);
  }
  return songs;
}

// A short digest of an order, for the child to hand back.
std::string digest(const std::vector<std::size_t>& order) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (const std::size_t position : order) {
    hash = (hash ^ position) * 1099511628211ULL;
  }
  return std::to_string(order.size()) + ":" + std::to_string(hash);
}

TEST(SongOrderUnderAMemoryLimit, GivesTheSameOrderWithOrWithoutRoomForTheSortKeys) {
  if (!kAddressSpaceCanBeLimited) {
    GTEST_SKIP() << "the address space cannot be limited under AddressSanitizer";
  }
  PlaylistPlan playlist;
  playlist.songs = songs_with_long_names(20'000);  // 4.9 MB of names
  struct Room {
    const char* label;
    std::size_t headroom;
  };
  // Room for keys as long as the names and then some, and room for the order alone.
  const std::vector<Room> rooms = {{"room for the keys", 40 * kMiB},
                                   {"no room for the keys", 2 * kMiB}};
  for (const SortOrder order :
       {SortOrder::NameAToZ, SortOrder::NameZToA, SortOrder::NewestFirst, SortOrder::OldestFirst}) {
    playlist.order = order;
    const std::string expected = digest(song_order(playlist));
    for (const Room& room : rooms) {
      SCOPED_TRACE(::testing::Message() << room.label << ", order " << static_cast<int>(order));
      const BoundedResult run =
          run_with_headroom(room.headroom, [&] { return digest(song_order(playlist)); });
      EXPECT_EQ(run.end, BoundedResult::End::Finished) << run.text;
      EXPECT_EQ(run.text, expected);
    }
  }
}

}  // namespace
}  // namespace velmora
