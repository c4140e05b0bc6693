// The floors must do the work of what they are the floor of: the raw walk finds what the
// open's walk finds, in its order and with its times, and the simdjson reader takes and refuses
// what read_all_songs takes and refuses, giving the same records.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "playlists/device_json.hpp"
#include "playlists/entry_limits.hpp"
#include "playlists/opening.hpp"
#include "support/bare_open.hpp"
#include "support/raw_open.hpp"
#include "support/simdjson_all_songs.hpp"
#include "support/temp_dir.hpp"

namespace velmora::bench {
namespace {

namespace fs = std::filesystem;
using velmora::testing::TempDir;

// Runs the open's own collection of MUSIC and keeps each file's path and modified time in the
// order collected; a failed collection is recorded as a test failure and gives whatever was
// gathered.
WalkedFiles opened_files(const fs::path& music) {
  std::vector<MusicFile> files;
  EXPECT_TRUE(collect_music_files(music, files).has_value());
  WalkedFiles walked;
  for (const MusicFile& file : files) {
    walked.emplace_back(file.path, file.modified);
  }
  return walked;
}

void set_time(const fs::path& path, long seconds, long nanoseconds) {
  // Access and modification times get the same value, and AT_SYMLINK_NOFOLLOW stamps a link itself
  // rather than the folder it points to.
  const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  // An ASSERT in a void helper returns only from this helper, so make_music carries on after a
  // failed stamp.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A tree with what a walk can get wrong: files beside subfolders at every depth, an empty
// folder, a link to a folder (a file to the open, never followed), non-ASCII names, and a
// folder whose listing needs many calls into a small buffer.
fs::path make_music(const TempDir& temp) {
  const fs::path music = temp.make_dir("dev/MUSIC");
  temp.write("dev/MUSIC/loose.mp3", "a");
  temp.write("dev/MUSIC/Björk/Homogenic/01 - Hunter.mp3", "b");
  temp.write("dev/MUSIC/Björk/Homogenic/CD2/01 - Jóga.mp3", "c");
  temp.write("dev/MUSIC/Björk/cover.jpg", "d");
  temp.write("dev/MUSIC/Кино/Группа крови/02 - Закрой за мной дверь.mp3", "e");
  temp.make_dir("dev/MUSIC/Empty");
  for (int i = 0; i < 300; ++i) {
    // Names of about 130 bytes make the Big folder's listing too long for the 1 KiB buffer tried
    // below, so it takes many calls.
    temp.write("dev/MUSIC/Big/" + std::to_string(i) + " - " + std::string(120, 'x') + ".mp3", "f");
  }
  // Made after every file, so the stamping loop below reaches the link too.
  fs::create_directory_symlink(music / "Björk", music / "Link to Björk");
  long second = 1'600'000'000;
  for (const auto& entry : fs::recursive_directory_iterator(music)) {
    // is_directory follows the link and would call it a folder, so is_symlink lets the link be
    // stamped as a file; real folders keep their own times.
    if (!entry.is_directory() || entry.is_symlink()) {
      ++second;
      // Each stamped entry gets its own second and nanoseconds, so a swapped order or time shows:
      // the first gets 1,600,000,001 s and 1 × 17 = 17 ns.
      set_time(entry.path(), second, second % 10'000'000 * 17);
    }
  }
  return music;
}

TEST(RawWalkTest, FindsWhatTheOpenFindsInItsOrderWithItsTimes) {
  TempDir temp;
  const fs::path music = make_music(temp);
  const WalkedFiles opened = opened_files(music);
  // cover.jpg is among the five, so the walk keeps files that are not mp3.
  ASSERT_EQ(opened.size(), 306u);  // the Big folder's 300, five more and the link
  // 1 KiB holds a few of the Big folder's entries per call; the default holds them all.
  for (const std::size_t buffer : {kRawListingBuffer, std::size_t{1024}}) {
    RawListing listing;
    ASSERT_TRUE(raw_walk_music(music, listing, buffer));
    // Streaming the buffer size names which of the two runs disagreed.
    EXPECT_EQ(listing.expanded(), opened) << buffer;
  }
  // The bare walk must give the same paths, order and times as the open.
  EXPECT_EQ(walk_music(music), opened);
}

TEST(RawWalkTest, FailsOnAFolderThatCannotBeListed) {
  TempDir temp;
  RawListing listing;
  // A missing path and a plain file must both fail, with the same listing reused.
  EXPECT_FALSE(raw_walk_music(temp.path() / "missing", listing));
  temp.write("file", "x");
  EXPECT_FALSE(raw_walk_music(temp.path() / "file", listing));
}

TEST(RawOpenTest, WalksMusicAndReadsBothSystemFiles) {
  TempDir temp;
  make_music(temp);
  // PL.TXT does not exist yet, so only allsong.lst's 1000 bytes are read, and its absence is not a
  // failure.
  temp.write("dev/SYSTEM/allsong.lst", std::string(1000, ' '));
  RawOpenResult result = raw_open(temp.path() / "dev");
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.files, 306u);
  EXPECT_EQ(result.bytes_read, 1000u);
  temp.write("dev/SYSTEM/PL.TXT", std::string(70000, ' '));
  result = raw_open(temp.path() / "dev");
  EXPECT_TRUE(result.ok);
  // The two files' sizes add up: 1000 + 70,000 = 71,000.
  EXPECT_EQ(result.bytes_read, 71000u);
}

TEST(RawOpenTest, FailsWithoutItsFolders) {
  TempDir temp;
  temp.write("dev/SYSTEM/allsong.lst", "{}");
  // allsong.lst alone is not enough; MUSIC must exist, though it may be empty.
  EXPECT_FALSE(raw_open(temp.path() / "dev").ok);
  temp.make_dir("dev/MUSIC");
  EXPECT_TRUE(raw_open(temp.path() / "dev").ok);
  EXPECT_FALSE(raw_open(temp.path() / "missing").ok);
}

struct ReadCase {
  // Label that SCOPED_TRACE prints beside any failure of this case.
  const char* what;
  std::string json;
};

// Array-form songs with an empty index and key: songs_json(2) gives
// {"musicNum":"0","musicList":[["",""],["",""]]}, with musicNum "0" whatever the count.
std::string songs_json(std::size_t songs) {
  std::string json = R"({"musicNum":"0","musicList":[)";
  for (std::size_t i = 0; i < songs; ++i) {
    json += i == 0 ? R"(["",""])" : R"(,["",""])";
  }
  return json + "]}";
}

TEST(SimdjsonAllSongsTest, TakesAndRefusesWhatReadAllSongsDoes) {
  // Whether each case should be taken is not written here; read_all_songs decides it, and the
  // simdjson reader only has to agree.
  const std::vector<ReadCase> cases = {
      {"plain", R"({"musicNum":"2","musicList":[{"index":"0x1","key":"/MUSIC/a.mp3"},)"
                R"({"index":"0x2","key":"/MUSIC/b.mp3"}]})"},
      {"keys in another order", R"({"musicList":[{"key":"k","index":"i"}],"musicNum":"1"})"},
      {"whitespace around", " \n{ \"musicNum\" : \"1\" ,\t\"musicList\" : [ ] }\r\n "},
      {"array forms", R"(["1",[["i","k"],{"index":"j","key":"l"}]])"},
      {"other keys skipped",
       R"({"x":{"a":[1,-2.5e3,true,false,null,"s",{"b":[]}]},"musicNum":"1","y":7,)"
       R"("musicList":[{"z":null,"index":"i","key":"k","w":[[]]}],"x":0})"},
      {"escapes decoded", R"({"musicNum":"1","musicList":[{"index":"a\"\\\/\b\f\n\r\t",)"
                          R"("key":"\u00e9\u6771\ud83c\udfb5"}]})"},
      {"escaped keys", R"({"music\u004eum":"1","musicList":[{"ind\u0065x":"i","\u006bey":"k"}]})"},
      {"UTF-8 texts",
       "{\"musicNum\":\"1\",\"musicList\":[{\"index\":\"\xc3\xa9\","
       "\"key\":\"\xe6\x9d\xb1\xf0\x9f\x8e\xb5\"}]}"},
      {"the most songs", songs_json(kMostIndexedSongs)},
      {"one song too many", songs_json(kMostIndexedSongs + 1)},
      {"a known key twice", R"({"musicNum":"1","musicNum":"1","musicList":[]})"},
      {"a known key twice, once escaped", R"({"musicNum":"1","music\u004eum":"1","musicList":[]})"},
      {"a song key twice", R"({"musicNum":"1","musicList":[{"index":"i","key":"k","key":"k"}]})"},
      {"a key missing", R"({"musicNum":"1"})"},
      {"a song key missing", R"({"musicNum":"1","musicList":[{"index":"i"}]})"},
      {"a number for a text", R"({"musicNum":1,"musicList":[]})"},
      {"null for a text", R"({"musicNum":"1","musicList":[{"index":null,"key":"k"}]})"},
      {"an object for the list", R"({"musicNum":"1","musicList":{}})"},
      {"a text for a song", R"({"musicNum":"1","musicList":["i"]})"},
      {"a short array form", R"(["1"])"},
      {"a long array form", R"(["1",[],"x"])"},
      {"a long song array form", R"(["1",[["i","k","x"]]])"},
      {"something after the value", R"({"musicNum":"1","musicList":[]} [])"},
      {"a trailing comma", R"({"musicNum":"1","musicList":[],})"},
      {"cut short", R"({"musicNum":"1","musicList":[)"},
      {"a bad number skipped", R"({"x":01,"musicNum":"1","musicList":[]})"},
      {"a bad literal skipped", R"({"x":nul,"musicNum":"1","musicList":[]})"},
      {"a lone surrogate", R"({"musicNum":"\ud800","musicList":[]})"},
      {"a bad escape", R"({"musicNum":"\x","musicList":[]})"},
      {"a raw control character", "{\"musicNum\":\"\x01\",\"musicList\":[]}"},
      {"bad UTF-8 in a text", "{\"musicNum\":\"\xc3\",\"musicList\":[]}"},
      {"an overlong form", "{\"musicNum\":\"\xc0\xaf\",\"musicList\":[]}"},
      {"a surrogate in UTF-8", "{\"musicNum\":\"\xed\xa0\x80\",\"musicList\":[]}"},
      {"a scalar", R"("1")"},
      {"nothing", ""},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto expected = read_all_songs(c.json);
    SimdjsonAllSongs reader(c.json);
    AllSongs songs;
    const bool read = reader.read(songs);
    // ASSERT stops at the first disagreement, printing read_all_songs' reason when it refused the
    // text.
    ASSERT_EQ(read, expected.has_value()) << (expected ? "" : expected.error().text());
    if (read) {
      // Taken texts must also give the same records, not just both succeed.
      EXPECT_EQ(songs, *expected);
      // The parser is reused: a second read gives the same.
      AllSongs again;
      // The same reader reads the same text again, so a parser left dirty by the first read would
      // show here.
      EXPECT_TRUE(reader.read(again));
      EXPECT_EQ(again, *expected);
    }
  }
}

}  // namespace
}  // namespace velmora::bench
