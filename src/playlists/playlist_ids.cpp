/*
 * Hands out random 32-bit values from a generator each thread seeds once, and turns draws into
 * playlist ids, drawing again until the device_hex text is not yet in use.
 */
#include "playlists/playlist_ids.hpp"

#include <chrono>
#include <exception>
#include <random>

#include "playlists/device_names.hpp"

namespace velmora {
namespace {

std::uint32_t run_seed() {
  try {
    std::random_device device;
    return device();
  } catch (const std::exception&) {
    // No entropy source: the clock still differs from run to run.
    return static_cast<std::uint32_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
  }
}

}  // namespace

std::uint32_t random_u32() {
  // Seeded at this thread's first call, so threads never share generator state.
  thread_local std::mt19937 generator(run_seed());
  return static_cast<std::uint32_t>(generator());
}

std::string draw_playlist_id(std::unordered_set<std::string>& in_use,
                             const std::function<std::uint32_t()>& draw) {
  for (;;) {
    std::string id = device_hex(draw());
    // insert reports false for an id already taken, so the loop only ends when draw gives new
    // text.
    if (in_use.insert(id).second) {
      return id;
    }
  }
}

}  // namespace velmora
