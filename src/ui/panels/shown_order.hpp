#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "playlists/plan.hpp"

namespace velmora {

// Which songs a playlist holds, told apart without looking at them: songs never change during
// a plan's life, and every plan draws new random playlist ids.
struct PlaylistSongs {
  const Song* songs = nullptr;
  std::size_t count = 0;
  std::string playlist_id;

  static PlaylistSongs of(const PlaylistPlan& playlist);

  friend bool operator==(const PlaylistSongs&, const PlaylistSongs&) = default;
};

// The order a playlist's rows are shown in, kept from one frame to the next so that a long
// playlist is sorted when its order changes, not in every frame. A playlist's songs never
// change during its plan's life, so a sorted order holds until the plan is replaced (other
// songs, new random playlist ids) or the order choice changes; a custom order is replaced
// whole whenever it changes, and is copied again then.
class ShownOrder {
 public:
  // song_order(playlist): kept from the last call when nothing it depends on changed. Valid
  // until the next call.
  std::span<const std::size_t> positions(const PlaylistPlan& playlist);

  // Changes whenever positions() made its order anew, so that what is laid out from it knows
  // when to be laid out again.
  std::uint64_t version() const { return version_; }

  // The next call of positions() makes the order anew.
  void forget() { kept_ = false; }

 private:
  // What the kept order was made from.
  struct Source {
    PlaylistSongs songs;
    SortOrder order = SortOrder::NameAToZ;
    const std::size_t* custom = nullptr;  // only for the custom order, which shows it
    std::size_t custom_count = 0;

    friend bool operator==(const Source&, const Source&) = default;
  };
  static Source source_of(const PlaylistPlan& playlist);

  Source source_;
  std::vector<std::size_t> positions_;
  std::uint64_t version_ = 0;
  bool kept_ = false;
};

}  // namespace velmora
