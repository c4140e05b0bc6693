/*
 * Finds or builds generated headphones folders for the benchmarks in a cache directory, and reads
 * whole files. bench_device turns every DeviceShape field into a folder name and reuses an
 * existing folder of that name. Otherwise it runs the generator script through run, which uses
 * posix_spawnp and waitpid, into a folder named for this process, then renames it into place.
 * bench_cache picks the cache root from the environment, else the temp directory.
 */
#include "support/bench_devices.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

// Passed to posix_spawnp so that the generator inherits this process's environment.
extern char** environ;

namespace velmora::bench {

std::filesystem::path bench_cache() {
  // An empty variable counts as unset.
  if (const char* dir = std::getenv("VELMORA_BENCH_CACHE"); dir != nullptr && *dir != '\0') {
    return dir;
  }
  std::error_code ec;
  std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (ec) {
    tmp = "/tmp";
  }
  return tmp / "velmora-bench";
}

namespace {

// Runs a program with an argument vector and waits for it; true when it exited with 0.
bool run(const std::vector<std::string>& args) {
  // The pointers point into `args`, which outlives the spawn; the null entry ends the vector as
  // exec requires.
  std::vector<char*> argv;
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  int err = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (err != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(err));
    return false;
  }
  int status = 0;
  // waitpid is retried when a signal interrupts it; any other failure gives false without a
  // status.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  // A generator killed by a signal, or one exiting non-zero, counts as failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::optional<std::filesystem::path> bench_device(std::size_t songs, std::size_t big_folder,
                                                  bool long_names) {
  // folder_songs stays 0 and the seed stays 1 from DeviceShape's defaults.
  return bench_device(DeviceShape{songs, big_folder, long_names});
}

std::optional<std::filesystem::path> bench_device(const DeviceShape& shape) {
  // The same names as scripts/bench.sh gives them, so both share the cache.
  std::string name = "songs-" + std::to_string(shape.songs);
  if (shape.big_folder > 0) {
    name += "-big-" + std::to_string(shape.big_folder);
  }
  if (shape.long_names) {
    name += "-long";
  }
  if (shape.folder_songs > 0) {
    name += "-folders-of-" + std::to_string(shape.folder_songs);
  }
  // The seed is always part of the name; for example {50000, 0, false, 0, 1} gives
  // "songs-50000-seed-1".
  name += "-seed-" + std::to_string(shape.seed);
  const std::filesystem::path root = bench_cache();
  const std::filesystem::path device = root / name;
  std::error_code ec;
  // Any existing directory of that name is taken as complete; an error while checking counts as
  // absent.
  if (std::filesystem::is_directory(device, ec)) {
    return device;
  }
  // Generated under another name and renamed at the end, so an interrupted run never leaves
  // a half-written device that a later run would take for a whole one.
  const std::filesystem::path partial =
      root / (name + ".partial-" + std::to_string(static_cast<long>(::getpid())));
  // Clears anything left under this process id's partial name before generating into it.
  std::filesystem::remove_all(partial, ec);
  // Errors here are ignored; if the folder cannot be made, the generator's failure is what gets
  // reported.
  std::filesystem::create_directories(root, ec);
  std::vector<std::string> args = {"python3",        VELMORA_SOURCE_DIR "/scripts/make_device.py",
                                   partial.string(), std::to_string(shape.songs),
                                   "--seed",         std::to_string(shape.seed)};
  if (shape.big_folder > 0) {
    args.push_back("--big-folder");
    args.push_back(std::to_string(shape.big_folder));
  }
  if (shape.long_names) {
    args.push_back("--long-names");
  }
  if (shape.folder_songs > 0) {
    args.push_back("--folder-songs");
    args.push_back(std::to_string(shape.folder_songs));
  }
  if (!run(args)) {
    std::fprintf(stderr, "generating %s failed\n", device.c_str());
    return std::nullopt;
  }
  // A failed rename is checked again below instead of being taken as final.
  std::filesystem::rename(partial, device, ec);
  if (ec) {
    // The message is kept because is_directory overwrites ec.
    const std::string why = ec.message();
    if (std::filesystem::is_directory(device, ec)) {
      // Another run finished the same device first.
      std::filesystem::remove_all(partial, ec);
      return device;
    }
    std::fprintf(stderr, "%s: %s\n", device.c_str(), why.c_str());
    return std::nullopt;
  }
  return device;
}

// Reserves the file's size when fstat gives one, then reads in 64 KiB chunks until end of file.
// Interrupted reads are retried, and a read error discards everything read so far.
std::optional<std::string> read_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  std::string bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    bytes.reserve(static_cast<std::size_t>(st.st_size));
  }
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      ::close(fd);
      if (n < 0) {
        return std::nullopt;
      }
      return bytes;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace velmora::bench
