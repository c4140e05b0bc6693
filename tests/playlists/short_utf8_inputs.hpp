#pragma once

#include <string>

namespace velmora::testing {

// Every input of two bytes, then every input of three bytes after a three-byte lead (E0 to EF),
// each with whether the Unicode standard's table of well-formed byte sequences takes it. Stops at
// the first input that `check` returns false for.
template <typename Check>
void for_each_short_utf8_input(Check check) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const bool valid =
          (a < 0x80 && b < 0x80) || (a >= 0xC2 && a <= 0xDF && b >= 0x80 && b <= 0xBF);
      if (!check(std::string{static_cast<char>(a), static_cast<char>(b)}, valid)) {
        return;
      }
    }
  }
  for (int a = 0xE0; a <= 0xEF; ++a) {
    const int low = a == 0xE0 ? 0xA0 : 0x80;
    const int high = a == 0xED ? 0x9F : 0xBF;
    for (int b = 0; b < 256; ++b) {
      for (int c = 0; c < 256; ++c) {
        const bool valid = b >= low && b <= high && c >= 0x80 && c <= 0xBF;
        if (!check(std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)},
                   valid)) {
          return;
        }
      }
    }
  }
}

}  // namespace velmora::testing
