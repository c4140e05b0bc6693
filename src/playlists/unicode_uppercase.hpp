#pragma once

// Simple uppercase forms from the case data of Unicode 17.0, kept as a table in
// unicode_uppercase.cpp (made by scripts/generate_lowercase_table.sh) beside the lowercase one.

namespace velmora {

// The one-character uppercase form; a character without one (or a value that is not a
// character) maps to itself.
char32_t simple_uppercase(char32_t c);

}  // namespace velmora
