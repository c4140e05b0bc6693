#pragma once

#include <string>
#include <vector>

namespace velmora {

// The records the headphones keep as JSON in SYSTEM. Texts hold UTF-8. Field order is the
// order of the keys when written and of the values in the array form the reader accepts.

// One song: an item of "musicList" ("index", "key"). Both texts are the device's own and
// are copied unchanged.
struct SongRef {
  std::string index;
  std::string key;
  bool operator==(const SongRef&) const = default;
};

// SYSTEM/allsong.lst ("musicNum", "musicList"). Written by the device only.
struct AllSongs {
  std::string music_num;
  std::vector<SongRef> music_list;
  bool operator==(const AllSongs&) const = default;
};

// One entry of PL.TXT ("sortId", "playListId", "musicNum", "playListName").
struct PlTxtEntry {
  std::string sort_id;
  std::string play_list_id;
  std::string music_num;
  std::string play_list_name;
  bool operator==(const PlTxtEntry&) const = default;
};

// One playlist file, SYSTEM/<folder>.temp
// ("sortId", "playListId", "musicNum", "playListName", "musicList").
struct PlaylistFile {
  std::string sort_id;
  std::string play_list_id;
  std::string music_num;
  std::string play_list_name;
  std::vector<SongRef> music_list;
  bool operator==(const PlaylistFile&) const = default;
};

}  // namespace velmora
