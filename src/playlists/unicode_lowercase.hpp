#pragma once

#include <array>
#include <cstdint>

// Lowercase forms from the case data of Unicode 17.0, kept as a table in
// unicode_lowercase.cpp (made by scripts/generate_lowercase_table.sh) because the system's
// Unicode libraries may be older. Unconditional: no language and no context rules.

namespace velmora {

// The full lowercase form of one character: one to three characters.
struct LowercaseMapping {
  std::array<char32_t, 3> chars{};
  std::uint8_t size = 0;
};

// The one-character lowercase form; a character without one (or a value that is not a
// character) maps to itself.
char32_t simple_lowercase(char32_t c);

// The full lowercase form: the simple one, or the longer one where Unicode gives one
// (U+0130 becomes U+0069 U+0307).
LowercaseMapping lowercase_mapping(char32_t c);

}  // namespace velmora
