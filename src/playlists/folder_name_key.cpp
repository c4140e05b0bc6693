#include "playlists/folder_name_key.hpp"

#include "playlists/song_order.hpp"
#include "playlists/unicode_lowercase.hpp"
#include "playlists/unicode_uppercase.hpp"
#include "playlists/utf8.hpp"

namespace velmora {

std::string folder_name_key(std::string_view name) {
  // ASCII stays one byte; any other character takes at least two bytes and maps to at most
  // three characters of at most four bytes each.
  std::string key(name.size() * 6, '\0');
  char* out = key.data();
  Utf8Cursor cursor(name);
  while (!cursor.at_end()) {
    const unsigned char byte = cursor.next_byte();
    if (byte < 0x80) {
      cursor.skip_ascii();
      *out++ = static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte);
      continue;
    }
    const LowercaseMapping mapping = lowercase_mapping(cursor.take());
    for (std::size_t i = 0; i < mapping.size; ++i) {
      out = write_utf8(simple_uppercase(mapping.chars[i]), out);
    }
  }
  key.resize(static_cast<std::size_t>(out - key.data()));
  return key;
}

}  // namespace velmora
