#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

namespace velmora {

// A uniformly spread 32-bit value from this thread's generator, seeded differently on every
// run at the thread's first draw.
std::uint32_t random_u32();

// Draws 8 lowercase hexadecimal digits until the text is not in `in_use` (exact,
// case-sensitive), then adds it there and returns it.
std::string draw_playlist_id(std::unordered_set<std::string>& in_use,
                             const std::function<std::uint32_t()>& draw = random_u32);

}  // namespace velmora
