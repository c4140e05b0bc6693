#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace velmora::bench {

// A generated headphones folder with `songs` songs (seed 1), of which `big_folder` lie in one
// folder; with `long_names`, song and album folder names of about 240 bytes. Generated once by
// scripts/make_device.py into the benchmark cache
// ($VELMORA_BENCH_CACHE, else <temp>/velmora-bench) and reused by later runs. Absent when the
// generator failed; the reason is written to standard error.
std::optional<std::filesystem::path> bench_device(std::size_t songs, std::size_t big_folder = 0,
                                                  bool long_names = false);

// The whole content of a file, or nothing.
std::optional<std::string> read_file(const std::filesystem::path& path);

}  // namespace velmora::bench
