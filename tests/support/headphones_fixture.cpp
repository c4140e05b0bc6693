/*
 * Builds fake headphones folders for tests: song files under MUSIC, a SYSTEM/allsong.lst JSON
 * index whose count is written in hexadecimal, and empty backup folders.
 */
#include "support/headphones_fixture.hpp"

#include <cstdio>

namespace velmora::testing {

std::string hex_count(std::size_t value) {
  char text[17];
  // Sixteen hex digits plus the terminator hold any 64-bit size; for example, 26 gives "1a".
  std::snprintf(text, sizeof text, "%zx", value);
  return text;
}

std::string all_songs_json(const std::string& music_num, std::size_t items) {
  std::string json = "{\"musicNum\":\"" + music_num + "\",\"musicList\":[";
  for (std::size_t i = 0; i < items; ++i) {
    if (i > 0) {
      json += ",";
    }
    json += "{\"index\":\"I" + std::to_string(i) + "\",\"key\":\"K" + std::to_string(i) + "\"}";
  }
  return json + "]}";
}

std::filesystem::path make_headphones(const TempDir& temp, const std::filesystem::path& relative,
                                      const std::vector<std::string>& songs,
                                      const std::vector<std::string>& backups) {
  temp.make_dir(relative / "MUSIC");
  for (const std::string& song : songs) {
    temp.write(relative / "MUSIC" / song, "song");
  }
  // The index lists one placeholder item per song, so three songs give musicNum "3" and items I0
  // to I2.
  temp.write(relative / "SYSTEM/allsong.lst",
             all_songs_json(hex_count(songs.size()), songs.size()));
  for (const std::string& backup : backups) {
    temp.make_dir(relative / "PLAYLIST_BACKUPS" / backup);
  }
  return temp.path() / relative;
}

}  // namespace velmora::testing
