#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace velmora::bench {

// What scripts/make_device.py is asked for: `songs` songs, of which `big_folder` lie in one
// folder; with `long_names`, song and album folder names of about 240 bytes; with
// `folder_songs`, every folder holds that many songs under a name no other folder has, so each
// is a playlist of its own.
struct DeviceShape {
  std::size_t songs = 0;
  std::size_t big_folder = 0;
  bool long_names = false;
  std::size_t folder_songs = 0;
  int seed = 1;
};

// A generated headphones folder of that shape. Generated once by scripts/make_device.py into
// the benchmark cache ($VELMORA_BENCH_CACHE, else <temp>/velmora-bench) and reused by later
// runs. Absent when the generator failed; the reason is written to standard error.
std::optional<std::filesystem::path> bench_device(const DeviceShape& shape);
// The same with seed 1.
std::optional<std::filesystem::path> bench_device(std::size_t songs, std::size_t big_folder = 0,
                                                  bool long_names = false);

// Where benchmarks keep their devices and scratch copies of them.
std::filesystem::path bench_cache();

// The whole content of a file, or nothing.
std::optional<std::string> read_file(const std::filesystem::path& path);

}  // namespace velmora::bench
