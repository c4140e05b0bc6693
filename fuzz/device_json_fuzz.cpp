// libFuzzer target for both readers of the device's JSON files. Beyond not crashing or hanging,
// every input must keep these promises:
//  - a failure's place lies inside the input, an "EOF while parsing" failure sits at its very
//    end, and only those failures are flagged as an early end of input;
//  - every text of an accepted record is valid UTF-8;
//  - what is accepted reads back the same after writing it and reading it again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "playlists/device_json.hpp"

namespace {

using velmora::JsonError;

// Prints the broken promise with its detail and aborts, which libFuzzer records as a crash for
// this input. The detail is printed with an explicit length because a string_view need not end in
// a null byte.
[[noreturn]] void broken(const char* promise, std::string_view detail) {
  std::fprintf(stderr, "broken promise: %s: %.*s\n", promise, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

// Written apart from the reader's own check on purpose: decode every code point.
bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    std::uint32_t code_point;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code_point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code_point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code_point = lead & 0x07;
    } else {
      return false;
    }
    // A lead byte whose sequence runs past the end of the text is invalid, for example a lone 0xE2
    // at the very end.
    if (text.size() - i < length) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        return false;
      }
      code_point = (code_point << 6) | (next & 0x3F);
    }
    // The smallest code point each length may hold rejects overlong forms: C0 80 decodes to 0,
    // which is below 0x80, so it fails.
    const std::uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    // Code points past U+10FFFF and the surrogates D800 to DFFF are refused, even when their bytes
    // are well formed.
    if (code_point < smallest || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

void check_text(std::string_view text) {
  if (!valid_utf8(text)) {
    broken("accepted text is valid UTF-8", text);
  }
}

void check_failure(const JsonError& error, std::string_view input) {
  const std::string text = error.text();
  if (error.message.empty()) {
    broken("a failure has a message", text);
  }
  std::size_t lines = 1;
  std::size_t last_line_start = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '\n') {
      ++lines;
      last_line_start = i + 1;
    }
  }
  if (error.line < 1 || error.line > lines) {
    broken("the failure's line lies inside the input", text);
  }
  const bool eof_message = error.message.starts_with("EOF while parsing");
  if (error.end_of_input != eof_message) {
    broken("only the EOF failures are flagged as an early end", text);
  }
  if (eof_message && (error.line != lines || error.column != input.size() - last_line_start)) {
    broken("an EOF failure sits at the end of the input", text);
  }
  // This only checks that the column does not pass the input's size; it is not checked against the
  // length of its own line.
  if (error.column > input.size()) {
    broken("the failure's column lies inside the input", text);
  }
}

void check_all_songs(std::string_view input) {
  const auto read = velmora::read_all_songs(input);
  if (!read) {
    check_failure(read.error(), input);
    return;
  }
  check_text(read->music_num);
  for (const auto& song : read->music_list) {
    check_text(song.index);
    check_text(song.key);
  }

  // The record is rebuilt by hand in object form, with keys in declaration order and every text
  // escaped by append_json_string. Reading it back must give a record equal to the first.
  std::string written = "{\"musicNum\":";
  velmora::append_json_string(written, read->music_num);
  written += ",\"musicList\":[";
  for (std::size_t i = 0; i < read->music_list.size(); ++i) {
    written += i == 0 ? "{\"index\":" : ",{\"index\":";
    velmora::append_json_string(written, read->music_list[i].index);
    written += ",\"key\":";
    velmora::append_json_string(written, read->music_list[i].key);
    written += '}';
  }
  written += "]}";
  const auto again = velmora::read_all_songs(written);
  if (!again) {
    broken("written AllSongs reads back", again.error().text());
  }
  if (!(*again == *read)) {
    broken("written AllSongs reads back the same", written);
  }
}

void check_pl_txt(std::string_view input) {
  const auto read = velmora::read_pl_txt(input);
  if (!read) {
    check_failure(read.error(), input);
    return;
  }
  for (const auto& entry : *read) {
    check_text(entry.sort_id);
    check_text(entry.play_list_id);
    check_text(entry.music_num);
    check_text(entry.play_list_name);
  }
  // PL.TXT is written with the program's own serializer, so this round trip also tests
  // pl_txt_bytes against read_pl_txt.
  const std::string written = velmora::pl_txt_bytes(*read);
  const auto again = velmora::read_pl_txt(written);
  if (!again) {
    broken("written PL.TXT reads back", again.error().text());
  }
  if (!(*again == *read)) {
    broken("written PL.TXT reads back the same", written);
  }
}

}  // namespace

// Every input goes to both readers, whatever it looks like. Returning 0 keeps the input eligible
// for the corpus.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_all_songs(input);
  check_pl_txt(input);
  return 0;
}
