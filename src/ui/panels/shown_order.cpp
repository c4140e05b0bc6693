/*
 * Keeps a playlist's row order between frames: positions() builds a Source from what song_order
 * reads. It calls song_order again, and bumps the version, only when that Source differs from the
 * kept one or after forget().
 */
#include "ui/panels/shown_order.hpp"

#include <utility>

#include "playlists/song_order.hpp"

namespace velmora {

PlaylistSongs PlaylistSongs::of(const PlaylistPlan& playlist) {
  return PlaylistSongs{playlist.songs.data(), playlist.songs.size(), playlist.playlist_id};
}

ShownOrder::Source ShownOrder::source_of(const PlaylistPlan& playlist) {
  Source source;
  source.songs = PlaylistSongs::of(playlist);
  source.order = playlist.order;
  // Other orders leave custom null, so changes to an unused custom order never force a new sort.
  if (playlist.order == SortOrder::Custom && playlist.custom_order) {
    source.custom = playlist.custom_order->data();
    source.custom_count = playlist.custom_order->size();
  }
  return source;
}

std::span<const std::size_t> ShownOrder::positions(const PlaylistPlan& playlist) {
  Source now = source_of(playlist);
  if (!kept_ || now != source_) {
    positions_ = song_order(playlist);
    source_ = std::move(now);
    kept_ = true;
    ++version_;
  }
  return positions_;
}

}  // namespace velmora
