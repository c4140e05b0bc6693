/*
 * Checks that ShownOrder::positions always matches song_order for the current playlist, and that
 * version() moves only when the positions were recomputed. The steps run in sequence on one
 * playlist that the lambdas capture by reference, so each step's expected outcome depends on the
 * state the earlier steps left.
 */
#include "ui/panels/shown_order.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "playlists/song_order.hpp"

namespace velmora {
namespace {

// Builds a four-song plan with fixed ids. Each song's time is lower than the one before, so the
// first name is the newest.
PlaylistPlan make_playlist(const std::vector<std::string>& names) {
  PlaylistPlan playlist;
  playlist.sort_id = "00000002";
  playlist.playlist_id = "0badf00d";
  playlist.folder = "Rock";
  FileTime time = 130000000000000000;
  for (const std::string& name : names) {
    playlist.songs.push_back(Song{name, "idx", "key", time});
    time -= 10000000;  // newest first is the walk order
  }
  return playlist;
}

TEST(ShownOrder, IsTheSongOrderAfterEveryChangeAndSortsOnlyWhenSomethingChanged) {
  PlaylistPlan playlist = make_playlist({"c.mp3", "a.mp3", "d.mp3", "b.mp3"});
  ShownOrder shown;
  struct Step {
    const char* name;
    std::function<void()> change;
    bool made_anew;
  };
  // Each step's made_anew flag says whether version() must advance after the change and the next
  // positions() call.
  const Step steps[] = {
      {"the first look", [] {}, true},
      {"nothing changed", [] {}, false},
      {"another order chosen", [&] { playlist.order = SortOrder::NameZToA; }, true},
      {"a custom order stored while another is shown",
       [&] {
         // The playlist still shows NameZToA here, so storing a custom order leaves the shown
         // order as it was and must not trigger a new sort.
         playlist.custom_order = std::vector<std::size_t>{3, 2, 1, 0};
       },
       false},
      {"the custom order chosen", [&] { playlist.order = SortOrder::Custom; }, true},
      {"a drop", [&] { move_song(playlist, 0, 3); }, true},
      {"a drop onto its own place", [&] { move_song(playlist, 1, 2); }, false},
      {"a drop while a date order is shown",
       [&] {
         // Changing the order and moving a song in the same step still counts as a single change.
         playlist.order = SortOrder::NewestFirst;
         move_song(playlist, 3, 0);
       },
       true},
      {"a date order chosen", [&] { playlist.order = SortOrder::OldestFirst; }, true},
      {"the first order again", [&] { playlist.order = SortOrder::NameAToZ; }, true},
      // A new plan starts at that order too, so only its songs tell it apart.
      {"the plan replaced: as many songs, the same ids, other names",
       [&] {
         // Same count and same ids but other names, so the cache has to notice the songs
         // themselves and not only the plan's identity.
         playlist = make_playlist({"z.mp3", "x.mp3", "y.mp3", "w.mp3"});
       },
       true},
      {"forgotten", [&] { shown.forget(); }, true},
  };
  for (const Step& step : steps) {
    // Read before the change, so it can be compared after positions() has had a chance to sort
    // again.
    const std::uint64_t before = shown.version();
    step.change();
    const std::span<const std::size_t> got = shown.positions(playlist);
    EXPECT_EQ(std::vector<std::size_t>(got.begin(), got.end()), song_order(playlist)) << step.name;
    // Comparing with != rather than by an exact step only requires the version to move, not by how
    // much.
    EXPECT_EQ(shown.version() != before, step.made_anew) << step.name;
  }
}

}  // namespace
}  // namespace velmora
