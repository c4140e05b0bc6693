#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora {

// The "musicNum" of allsong.lst: one optional "+", then one or more hexadecimal digits of
// either case (any number of leading zeros), fitting 64 bits. Nothing else is a count.
std::optional<std::uint64_t> parse_song_count(std::string_view text);

}  // namespace velmora
