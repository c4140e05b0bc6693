/*
 * These tests fix the contract of the file helpers on an ordinary local file system. They cover
 * how an OS error code becomes a FileError kind and text, and when a path is put in front of that
 * text. They cover what write_file_synced, read_file, read_file_at and list_files accept or
 * refuse. Files are reached either by path or through an OpenFolder got from open_folder_by_path
 * and then open_folder_below, and both routes are held to the same rules on links, non-regular
 * files and files with several names. Tests that need permission bits to bind skip themselves when
 * PermissionBitsApply cannot make them active.
 */
#include "playlists/file_helpers.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "permission_bits.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;
using testing::PermissionBitsApply;
using testing::read_whole_file;
using testing::TempDir;

const std::string kR = "\xEF\xBF\xBD";  // U+FFFD

// Names in the order the folder listing yields them.
std::vector<std::string> listing_order(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(OsError, IsTheSystemMessageWithItsCode) {
  // The text is the system message for the code with " (os error N)" added, and the kind follows
  // the code: ENOENT, which is 2 here, gives NotFound.
  const FileError error = os_error(ENOENT);
  EXPECT_EQ(error.kind, ErrorKind::NotFound);
  EXPECT_EQ(error.text, "No such file or directory (os error 2)");
  EXPECT_EQ(os_error(EEXIST).kind, ErrorKind::AlreadyExists);
  EXPECT_EQ(os_error(EACCES).kind, ErrorKind::PermissionDenied);
}

TEST(IoErrorWithPath, KeepsTheKindAndPutsThePathInFront) {
  const FileError error = io_error_with_path(os_error(EEXIST), "/media/AQUA/PLAYLIST_BACKUPS/x");
  EXPECT_EQ(error.kind, ErrorKind::AlreadyExists);
  EXPECT_EQ(error.text, "/media/AQUA/PLAYLIST_BACKUPS/x: File exists (os error 17)");

  // The path holds a byte that is not valid UTF-8. It shows up as kR in the text, while the rest
  // of the path and the inner message are kept as they are.
  const FileError shown = io_error_with_path(FileError{ErrorKind::Other, "boom"}, "/m/caf\xE9");
  EXPECT_EQ(shown.text, "/m/caf" + kR + ": boom");
}

// The last field of JsonError decides the kind: true (input ended early) gives UnexpectedEof,
// false gives InvalidData. Line and column are added as "at line L column C".
TEST(JsonErrorWithPath, KindFollowsWhetherTheInputEndedEarly) {
  struct Case {
    JsonError failure;
    ErrorKind kind;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{"EOF while parsing a value", 1, 0, true},
       ErrorKind::UnexpectedEof,
       "/m/SYSTEM/allsong.lst: EOF while parsing a value at line 1 column 0"},
      {{"trailing characters", 3, 7, false},
       ErrorKind::InvalidData,
       "/m/SYSTEM/allsong.lst: trailing characters at line 3 column 7"},
  };
  for (const Case& c : cases) {
    const FileError error = json_error_with_path(c.failure, "/m/SYSTEM/allsong.lst");
    EXPECT_EQ(error.kind, c.kind) << c.text;
    EXPECT_EQ(error.text, c.text);
  }
}

class WriteFileSynced : public ::testing::Test {
 protected:
  TempDir dir;
};

// An empty write creates a 0-byte file, a 5000-byte file rewritten with "[]" is cut to 2 bytes,
// and a 3-byte file rewritten with nothing ends at 0 bytes. So the write always truncates.
TEST_F(WriteFileSynced, CreatesTruncatesAndWritesExactlyTheBytes) {
  const fs::path path = dir.path() / "PL.TXT";
  ASSERT_TRUE(write_file_synced(path, ""));
  EXPECT_TRUE(fs::is_regular_file(path));
  EXPECT_EQ(fs::file_size(path), 0u);

  dir.write("long.temp", std::string(5000, 'x'));
  ASSERT_TRUE(write_file_synced(dir.path() / "long.temp", "[]"));
  EXPECT_EQ(read_whole_file(dir.path() / "long.temp"), "[]");

  ASSERT_TRUE(write_file_synced(dir.path() / "short.temp", "abc"));
  ASSERT_TRUE(write_file_synced(dir.path() / "short.temp", ""));
  EXPECT_EQ(fs::file_size(dir.path() / "short.temp"), 0u);

  // Each byte is its offset times 7, cut to a char. A piece written twice or at the wrong offset
  // would not compare equal, and the zero bytes show that the data is written by size and not as a
  // C string.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) {
    big[i] = static_cast<char>(i * 7);
  }
  ASSERT_TRUE(write_file_synced(dir.path() / "big", big));
  EXPECT_EQ(read_whole_file(dir.path() / "big"), big);
}

// Refusals from the open come back as "path: reason". A missing parent folder gives NotFound, and
// a folder where the file should be gives IsADirectory.
TEST_F(WriteFileSynced, RefusalsToOpenCarryThePath) {
  dir.make_dir("SYSTEM/Rock.temp");
  struct Case {
    fs::path path;
    ErrorKind kind;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {dir.path() / "missing" / "PL.TXT", ErrorKind::NotFound,
       "No such file or directory (os error 2)"},
      {dir.path() / "SYSTEM" / "Rock.temp", ErrorKind::IsADirectory,
       "Is a directory (os error 21)"},
  };
  for (const Case& c : cases) {
    const Status written = write_file_synced(c.path, "x");
    ASSERT_FALSE(written) << c.path;
    EXPECT_EQ(written.error().kind, c.kind);
    EXPECT_EQ(written.error().text, c.path.string() + ": " + c.reason);
  }
}

TEST_F(WriteFileSynced, NeverFollowsALinkPlantedInItsPlace) {
  // The headphones are outside input: a link there must not redirect a write elsewhere.
  const fs::path outside = dir.write("home/notes.txt", "keep me");
  const fs::path system = dir.make_dir("AQUA/SYSTEM");
  // One link points at an existing file and the other at a file that does not exist yet. Both are
  // refused with the final-link error of the open (40), so nothing is overwritten through the
  // first and nothing is created through the second.
  fs::create_symlink(outside, system / "Rock.temp");
  fs::create_symlink(dir.path() / "home" / "new.txt", system / "Jazz.temp");

  for (const char* name : {"Rock.temp", "Jazz.temp"}) {
    const Status written = write_file_synced(system / name, "{}");
    ASSERT_FALSE(written) << name;
    EXPECT_EQ(written.error().text,
              (system / name).string() + ": Too many levels of symbolic links (os error 40)");
  }
  EXPECT_EQ(read_whole_file(outside), "keep me");
  EXPECT_FALSE(fs::exists(dir.path() / "home" / "new.txt"));
}

TEST_F(WriteFileSynced, ReadOnlyFolderRefusesWithThePath) {
  PermissionBitsApply permissions;
  if (!permissions.active()) {
    GTEST_SKIP() << "cannot make permission bits apply here";
  }
  const fs::path system = dir.make_dir("SYSTEM");
  // 0555 takes write leave from everyone, so creating PL.TXT inside fails with EACCES, reported
  // with the full path.
  chmod(system.c_str(), 0555);
  const Status written = write_file_synced(system / "PL.TXT", "[]");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, ErrorKind::PermissionDenied);
  EXPECT_EQ(written.error().text,
            (system / "PL.TXT").string() + ": Permission denied (os error 13)");
}

TEST_F(WriteFileSynced, AFailingWriteIsReturnedWithoutPathAndLeavesWhatWasWritten) {
  // The file size limit makes the first write short and the next one fail.
  const fs::path path = dir.path() / "Rock.temp";
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going past RLIMIT_FSIZE raises SIGXFSZ, which would end the test process. With the signal
  // ignored, the write that goes past the limit fails with EFBIG (27) instead.
  struct sigaction ignore {};
  struct sigaction old_action {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old_action);
  rlimit small = saved;
  // With a 1000-byte limit, a 5000-byte write first stores bytes 0 to 999, and the next write, at
  // offset 1000, fails.
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const Status written = write_file_synced(path, std::string(5000, 'y'));
  // The limit and the signal action are put back before any ASSERT, so a failing check cannot
  // leave them in force for later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old_action, nullptr);

  ASSERT_FALSE(written);
  // Errors after the open carry no path. The 1000 bytes already written are left in the file; it
  // is not removed or cut back.
  EXPECT_EQ(written.error().text, "File too large (os error 27)");
  EXPECT_EQ(read_whole_file(path), std::string(1000, 'y'));
}

// Only regular files are written: a device node is never opened for a write that could reach
// a disk, and a FIFO neither blocks the open nor takes the bytes.
TEST_F(WriteFileSynced, RefusesAnythingButARegularFileWithThePath) {
  const fs::path fifo = dir.make_dir("SYSTEM") / "Rock.temp";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A reader, so that a FIFO that were opened for writing would take the bytes.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // /dev/full and /dev/null are character devices. They and the FIFO all get InvalidInput with
  // "not a regular file", before any byte is written.
  for (const fs::path& path : {fs::path("/dev/full"), fs::path("/dev/null"), fifo}) {
    const Status written = write_file_synced(path, "x");
    ASSERT_FALSE(written) << path;
    EXPECT_EQ(written.error().kind, ErrorKind::InvalidInput);
    EXPECT_EQ(written.error().text, path.string() + ": not a regular file");
  }
  char byte = 0;
  // Nothing reached the FIFO. With no data, a non-blocking read gives 0 or -1, and either passes.
  EXPECT_LE(read(reader, &byte, 1), 0);
  close(reader);
}

// The OpenFolder overload takes a name inside the open folder and applies the same truncation and
// link refusal. Its error text still shows the full path under the folder.
TEST_F(WriteFileSynced, WritesInAnOpenFolderWithTheSameRules) {
  const fs::path system = dir.make_dir("SYSTEM");
  dir.write("SYSTEM/Rock.temp", "a longer old content");
  // dir.write returns the path it wrote, and that path becomes the link's target.
  fs::create_symlink(dir.write("home/key", "secret"), system / "Jazz.temp");
  Expected<OpenFolder> headphones = open_folder_by_path(dir.path());
  ASSERT_TRUE(headphones);
  Expected<OpenFolder> folder = open_folder_below(*headphones, "SYSTEM");
  ASSERT_TRUE(folder);
  ASSERT_TRUE(write_file_synced(*folder, "Rock.temp", "new"));
  EXPECT_EQ(read_whole_file(system / "Rock.temp"), "new");
  const Status linked = write_file_synced(*folder, "Jazz.temp", "new");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().text,
            (system / "Jazz.temp").string() + ": Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(read_whole_file(dir.path() / "home/key"), "secret");
  EXPECT_TRUE(sync_folder(*folder));
}

// A file with other names (a snapshot made with cp -al beside a copy of the headphones) is
// not written through: the name gets a new file, with the old permission bits, and the other
// names keep their bytes. That is so in an open folder as for a path.
TEST_F(WriteFileSynced, AFileWithOtherNamesGetsANewFileOfItsOwn) {
  const fs::path system = dir.make_dir("SYSTEM");
  Expected<OpenFolder> headphones = open_folder_by_path(dir.path());
  ASSERT_TRUE(headphones);
  Expected<OpenFolder> folder = open_folder_below(*headphones, "SYSTEM");
  ASSERT_TRUE(folder);
  // Both routes run through one loop so they face the same checks. Each round uses its own name,
  // Rock0 or Rock1, so the first round's files cannot affect the second.
  const std::vector<std::function<Status(const std::string&, std::string_view)>> writers = {
      [&](const std::string& name, std::string_view bytes) {
        return write_file_synced(system / name, bytes);
      },
      [&](const std::string& name, std::string_view bytes) {
        return write_file_synced(*folder, name, bytes);
      },
  };
  for (std::size_t i = 0; i < writers.size(); ++i) {
    SCOPED_TRACE(i == 0 ? "by path" : "in an open folder");
    const std::string name = "Rock" + std::to_string(i) + ".temp";
    const fs::path other = dir.write("snapshot/" + name, "a longer old content");
    // These bits give mode 0640, which the new file must carry over, as checked below.
    fs::permissions(other, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_hard_link(other, system / name);
    struct stat before;
    ASSERT_EQ(stat(other.c_str(), &before), 0);

    const Status written = writers[i](name, "new");
    ASSERT_TRUE(written) << written.error().text;
    EXPECT_EQ(read_whole_file(system / name), "new");
    EXPECT_EQ(read_whole_file(other), "a longer old content");
    struct stat after;
    struct stat replaced;
    ASSERT_EQ(stat(other.c_str(), &after), 0);
    ASSERT_EQ(stat((system / name).c_str(), &replaced), 0);
    // The other name keeps its inode and modification time, so it was never opened for writing.
    // Its link count falls to 1 because the SYSTEM name now points at a new inode.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_nlink, 1u);
    EXPECT_NE(replaced.st_ino, before.st_ino);
    EXPECT_EQ(replaced.st_nlink, 1u);
    EXPECT_EQ(replaced.st_mode & 0777, 0640u);
  }
}

// Leave to write the file is asked for as for a file with one name: a read-only one is
// refused and keeps every name.
TEST_F(WriteFileSynced, AReadOnlyFileWithOtherNamesIsRefusedAndKeepsThem) {
  PermissionBitsApply permissions;
  if (!permissions.active()) {
    GTEST_SKIP() << "cannot make permission bits apply here";
  }
  const fs::path other = dir.write("snapshot/PL.TXT", "old");
  const fs::path path = dir.make_dir("SYSTEM") / "PL.TXT";
  fs::create_hard_link(other, path);
  // chmod acts on the shared inode, so the SYSTEM name is read-only too. The write must fail with
  // EACCES rather than make a new file, and the link count stays 2.
  chmod(other.c_str(), 0444);
  const Status written = write_file_synced(path, "new");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().text, path.string() + ": Permission denied (os error 13)");
  EXPECT_EQ(read_whole_file(path), "old");
  EXPECT_EQ(fs::hard_link_count(other), 2u);
}

TEST(ReadFile, ReadsWholeFilesAndReportsErrorsWithoutPath) {
  TempDir dir;
  std::string big(200 * 1024 + 3, 'a');
  // A zero byte in the middle of a 200 KiB + 3 file shows the read goes by size and does not stop
  // at a NUL.
  big[70000] = '\0';
  dir.write("big", big);
  dir.write("empty", "");
  dir.make_dir("folder");

  const Expected<std::string> whole = read_file(dir.path() / "big");
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole, big);
  const Expected<std::string> empty = read_file(dir.path() / "empty");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, "");

  struct Case {
    const char* name;
    std::string text;
  };
  // Unlike write_file_synced and list_files, read_file reports these errors with no path in front.
  for (const Case& c : {Case{"missing", "No such file or directory (os error 2)"},
                        Case{"folder", "Is a directory (os error 21)"}}) {
    const Expected<std::string> read = read_file(dir.path() / c.name);
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error().text, c.text);
  }
}

// Whatever is not a regular file is refused before it is read, so a FIFO cannot hang the
// program and an endless device cannot fill its memory; a file above the cap is refused too.
TEST(ReadFile, RefusesFifosDevicesAndHugeFilesBeforeReading) {
  TempDir dir;
  const fs::path fifo = dir.path() / "PL.TXT";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path huge = dir.write("allsong.lst", "");
  // 64 shifted left by 30 is 68719476736 bytes (64 GiB), the number the message reports. The file
  // is sparse, so it takes no space.
  ASSERT_EQ(truncate(huge.c_str(), off_t{64} << 30), 0);  // sparse: takes no space
  const fs::path just_over = dir.write("over", "");
  // kMaxReadBytes + 1 is 268435457 in the expected text, so the cap is 268435456 bytes (256 MiB),
  // and one byte over it is refused.
  ASSERT_EQ(truncate(just_over.c_str(), static_cast<off_t>(kMaxReadBytes) + 1), 0);
  struct Case {
    fs::path path;
    ErrorKind kind;
    std::string text;
  };
  const std::vector<Case> cases = {
      {fifo, ErrorKind::InvalidInput, "not a regular file"},
      {"/dev/zero", ErrorKind::InvalidInput, "not a regular file"},
      {huge, ErrorKind::InvalidData, "the file is larger than 256 MiB (68719476736 bytes or more)"},
      {just_over, ErrorKind::InvalidData,
       "the file is larger than 256 MiB (268435457 bytes or more)"},
  };
  for (const Case& c : cases) {
    const Expected<std::string> read = read_file(c.path);
    ASSERT_FALSE(read) << c.path;
    EXPECT_EQ(read.error().kind, c.kind) << c.path;
    EXPECT_EQ(read.error().text, c.text);
  }
}

TEST(ReadFile, AFileAtTheCapIsRead) {
  TempDir dir;
  const fs::path path = dir.write("font.ttf", "");
  // A file of exactly kMaxReadBytes is read, so the cap includes its own value. This test
  // allocates the full 256 MiB.
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kMaxReadBytes)), 0);
  const Expected<std::string> read = read_file(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), kMaxReadBytes);
}

// The size taken before the read is a hint, not a limit: a file that holds more by the time it
// is read is read to its end. The kernel's own files show it (they report a size of 0).
TEST(ReadFile, ReadsPastTheSizeTheFileHadWhenOpened) {
  struct stat info;
  ASSERT_EQ(stat("/proc/self/status", &info), 0);
  ASSERT_TRUE(S_ISREG(info.st_mode));
  // Files under /proc report a size of 0. A read that stopped at the size taken from stat would
  // return an empty string here.
  ASSERT_EQ(info.st_size, 0);
  const Expected<std::string> read = read_file("/proc/self/status");
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_EQ(read->rfind("Name:", 0), 0u);
  EXPECT_NE(read->find("\nPid:"), std::string::npos);
}

// With OnlyRefusals, the link and the FIFO are reported with the path but a missing file is not.
// Always puts the path in front of the missing case too, and a plain regular file is still read.
TEST(ReadFileAt, NamesTheFileInRefusalsAndWhereAsked) {
  TempDir dir;
  dir.write("SYSTEM/PL.TXT", "[]");
  fs::create_symlink(dir.write("home/key", "secret"), dir.path() / "SYSTEM" / "allsong.lst");
  ASSERT_EQ(mkfifo((dir.path() / "SYSTEM" / "Rock.temp").c_str(), 0600), 0);
  Expected<OpenFolder> headphones = open_folder_by_path(dir.path());
  ASSERT_TRUE(headphones);
  Expected<OpenFolder> system = open_folder_below(*headphones, "SYSTEM");
  ASSERT_TRUE(system);
  const std::string prefix = (dir.path() / "SYSTEM").string() + "/";
  struct Case {
    const char* name;
    PathInFront path_in_front;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"allsong.lst", PathInFront::OnlyRefusals,
       prefix + "allsong.lst: Too many levels of symbolic links (os error 40)"},
      {"Rock.temp", PathInFront::OnlyRefusals, prefix + "Rock.temp: not a regular file"},
      {"missing", PathInFront::OnlyRefusals, "No such file or directory (os error 2)"},
      {"missing", PathInFront::Always, prefix + "missing: No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    const Expected<std::string> read = read_file_at(*system, c.name, c.path_in_front);
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error().text, c.text);
  }
  const Expected<std::string> table = read_file_at(*system, "PL.TXT", PathInFront::Always);
  ASSERT_TRUE(table);
  EXPECT_EQ(*table, "[]");
}

// Only ASCII letters fold. A non-ASCII first byte is rejected, as are a trailing space, an
// underscore for the dot, a short extension and the empty name.
TEST(SongIndexName, IsAllsongLstInAnyAsciiCase) {
  for (const char* name : {"allsong.lst", "ALLSONG.LST", "AllSong.Lst"}) {
    EXPECT_TRUE(is_song_index_name(name)) << name;
  }
  for (const char* name : {"allsong.ls", "allsong.lst ", "allsong_lst", "\xC4llsong.lst", ""}) {
    EXPECT_FALSE(is_song_index_name(name)) << name;
  }
}

TEST(ReadFile, UnreadableFileIsPermissionDenied) {
  PermissionBitsApply permissions;
  if (!permissions.active()) {
    GTEST_SKIP() << "cannot make permission bits apply here";
  }
  TempDir dir;
  const fs::path path = dir.write("PL.TXT", "[]");
  // Mode 0 makes the file unreadable. read_file reports PermissionDenied and, as for its other
  // errors, leaves the path out.
  chmod(path.c_str(), 0);
  const Expected<std::string> read = read_file(path);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, ErrorKind::PermissionDenied);
  EXPECT_EQ(read.error().text, "Permission denied (os error 13)");
}

// list_files does not follow links, even to a regular file. It skips folders, FIFOs and whatever
// is inside sub. It keeps hidden names and names with bytes that are not valid UTF-8 exactly as
// they are.
TEST(ListFiles, KeepsOnlyRegularFilesInListingOrderWithRawNames) {
  TempDir dir;
  const fs::path system = dir.make_dir("SYSTEM");
  dir.write("SYSTEM/allsong.lst", "{}");
  dir.write("SYSTEM/PL.TXT", "[]");
  dir.write("SYSTEM/.hidden", "");
  dir.write("SYSTEM/caf\xE9.temp", "");
  dir.make_dir("SYSTEM/sub");
  dir.write("SYSTEM/sub/inner.temp", "");
  fs::create_symlink(system / "PL.TXT", system / "link-to-file");
  fs::create_symlink(system / "sub", system / "link-to-folder");
  fs::create_symlink(system / "gone", system / "broken-link");
  ASSERT_EQ(mkfifo((system / "pipe").c_str(), 0600), 0);

  std::vector<std::string> expected;
  for (const std::string& name : listing_order(system)) {
    if (name == "allsong.lst" || name == "PL.TXT" || name == ".hidden" || name == "caf\xE9.temp") {
      expected.push_back(name);
    }
  }
  const Expected<std::vector<std::string>> files = list_files(system);
  ASSERT_TRUE(files);
  EXPECT_EQ(*files, expected);
  // Checking that four names were expected makes sure the equality above did not pass on two empty
  // lists.
  EXPECT_EQ(expected.size(), 4u);
}

TEST(ListFiles, EmptyFolderGivesNoNames) {
  TempDir dir;
  const Expected<std::vector<std::string>> files = list_files(dir.make_dir("SYSTEM"));
  ASSERT_TRUE(files);
  EXPECT_THAT(*files, IsEmpty());
}

// Listing errors carry the folder's path. A missing folder gives NotFound, and a file in the
// folder's place gives NotADirectory.
TEST(ListFiles, AFolderThatCannotBeListedFailsWithItsPath) {
  TempDir dir;
  dir.write("SYSTEM", "a file, not a folder");
  struct Case {
    fs::path folder;
    ErrorKind kind;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {dir.path() / "missing", ErrorKind::NotFound, "No such file or directory (os error 2)"},
      {dir.path() / "SYSTEM", ErrorKind::NotADirectory, "Not a directory (os error 20)"},
  };
  for (const Case& c : cases) {
    const Expected<std::vector<std::string>> files = list_files(c.folder);
    ASSERT_FALSE(files) << c.folder;
    EXPECT_EQ(files.error().kind, c.kind);
    EXPECT_EQ(files.error().text, c.folder.string() + ": " + c.reason);
  }
}

TEST(ListFiles, UnreadableFolderFailsWithItsPath) {
  PermissionBitsApply permissions;
  if (!permissions.active()) {
    GTEST_SKIP() << "cannot make permission bits apply here";
  }
  TempDir dir;
  const fs::path system = dir.make_dir("SYSTEM");
  // Mode 0 takes away read leave on the folder, so listing it fails with PermissionDenied and the
  // path in front.
  chmod(system.c_str(), 0);
  const Expected<std::vector<std::string>> files = list_files(system);
  ASSERT_FALSE(files);
  EXPECT_EQ(files.error().kind, ErrorKind::PermissionDenied);
  EXPECT_EQ(files.error().text, system.string() + ": Permission denied (os error 13)");
}

}  // namespace
}  // namespace velmora
