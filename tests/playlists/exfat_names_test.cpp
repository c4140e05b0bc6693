// Which names a real exFAT file system takes for one, asked of the file system itself, against
// the key under which folders make one playlist. Every character of the Basic Multilingual Plane
// that has a case mapping, or is one, names a file of one folder, created in code point order;
// a name that the file system already holds as another fails to be created, and the time stamp
// of the file it meets tells which one it is.

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "playlists/folder_name_key.hpp"
#include "playlists/unicode_lowercase.hpp"
#include "playlists/unicode_uppercase.hpp"
#include "playlists/utf8.hpp"
#include "support/exfat_mount.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The test's own characters: a file named "x" and the character.
std::string name_of(char32_t c) {
  char bytes[4];
  return "x" + std::string(bytes, write_utf8(c, bytes));
}

bool allowed_in_exfat_names(char32_t c) {
  if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF)) {
    return false;
  }
  for (const char forbidden : std::string_view("\"*/:<>?\\|")) {
    if (c == static_cast<char32_t>(forbidden)) {
      return false;
    }
  }
  return true;
}

// Every character below U+10000 with a simple uppercase or a full lowercase form other than
// itself, together with those forms.
std::set<char32_t> cased_characters() {
  std::set<char32_t> chars;
  for (char32_t c = 0; c < 0x10000; ++c) {
    const char32_t upper = simple_uppercase(c);
    const LowercaseMapping lower = lowercase_mapping(c);
    if (!allowed_in_exfat_names(c) || (upper == c && lower.size == 1 && lower.chars[0] == c)) {
      continue;
    }
    chars.insert(c);
    chars.insert(upper);
    for (std::size_t i = 0; i < lower.size; ++i) {
      chars.insert(lower.chars[i]);
    }
  }
  return chars;
}

// Even seconds, which every exFAT time stamp keeps exactly.
constexpr time_t kFirstStamp = 1'000'000'000;

TEST(ExfatNames, EveryTwoNamesTheFileSystemTakesForOneShareTheFolderKey) {
  testing::ExfatMount mount;
  if (!mount.ready()) {
    GTEST_SKIP() << "no exFAT through FUSE here: " << mount.why_not();
  }
  const fs::path folder = mount.path() / "names";
  fs::create_directory(folder);

  // Each character and the first character created whose file its name reaches.
  std::map<char32_t, char32_t> same_file_as;
  for (const char32_t c : cased_characters()) {
    const std::string path = (folder / name_of(c)).string();
    if (mknod(path.c_str(), S_IFREG | 0644, 0) == 0) {
      const time_t stamp = kFirstStamp + 2 * static_cast<time_t>(c);
      const struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << std::hex << +c;
      same_file_as[c] = c;
      continue;
    }
    ASSERT_EQ(errno, EEXIST) << std::hex << +c;
    struct stat met;
    ASSERT_EQ(stat(path.c_str(), &met), 0) << std::hex << +c;
    const time_t offset = met.st_mtim.tv_sec - kFirstStamp;
    const auto owner = same_file_as.find(static_cast<char32_t>(offset / 2));
    ASSERT_TRUE(offset >= 0 && offset % 2 == 0 && owner != same_file_as.end() &&
                owner->second == owner->first)
        << std::hex << +c;
    same_file_as[c] = owner->first;
  }

  // The premises: the file system does fold case, every sigma included.
  EXPECT_EQ(same_file_as.at(U'a'), U'A');
  EXPECT_EQ(same_file_as.at(0x03C2), 0x03A3);
  EXPECT_EQ(same_file_as.at(0x03C3), 0x03A3);

  std::map<char32_t, std::size_t> file_sizes;
  std::map<std::string, std::size_t> key_sizes;
  for (const auto& [c, owner] : same_file_as) {
    ++file_sizes[owner];
    const std::string key = folder_name_key(name_of(c));
    ++key_sizes[key];
    // The key is an equivalence, so one key per file gives one key to every pair of its names.
    EXPECT_EQ(key, folder_name_key(name_of(owner)))
        << std::hex << "U+" << +c << " and U+" << +owner << " are one name on exFAT";
  }
  const auto pairs = [](const auto& sizes) {
    std::size_t count = 0;
    for (const auto& [group, size] : sizes) {
      count += size * (size - 1) / 2;
    }
    return count;
  };
  const std::size_t exfat_pairs = pairs(file_sizes);
  const std::size_t key_pairs = pairs(key_sizes);
  ASSERT_GE(key_pairs, exfat_pairs);
  std::printf(
      "%zu characters, %zu files: exFAT takes %zu pairs for one name; the key merges %zu "
      "pairs more\n",
      same_file_as.size(), file_sizes.size(), exfat_pairs, key_pairs - exfat_pairs);
}

}  // namespace
}  // namespace velmora
