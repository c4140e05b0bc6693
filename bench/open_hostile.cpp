// One open of a headphones folder in a fresh process, timed, with its peak memory; for
// bench/entry_floods.py.
//
//     open_hostile open FOLDER   builds the plan, then orders every playlist under every order
//                                but Custom, as a user clicking through them would
//     open_hostile read FOLDER   the floor: only reads SYSTEM/allsong.lst and SYSTEM/PL.TXT,
//                                each into one allocation of its size that is not cleared
//                                first, the least any open of them must do
//
// Prints one line of JSON: the outcome ("plan" or "error", with the start of the error text),
// the wall and CPU milliseconds of the open and of the orders, the peak resident memory and the
// peak address space.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <variant>

#include "playlists/device_json.hpp"
#include "playlists/file_helpers.hpp"
#include "playlists/opening.hpp"
#include "playlists/song_order.hpp"

namespace {

double seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Clock {
  double wall = seconds(CLOCK_MONOTONIC);
  double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID);
  double wall_ms() const { return (seconds(CLOCK_MONOTONIC) - wall) * 1000; }
  double cpu_ms() const { return (seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) * 1000; }
};

// Reads the whole file into memory that is not cleared first; gives the bytes read.
std::size_t bare_read(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) {
    return 0;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  const auto buffer = std::make_unique_for_overwrite<char[]>(size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, buffer.get() + got, size - got);
    if (n <= 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  return got;
}

// VmPeak of /proc/self/status, in KiB: the most address space the process ever held.
long vm_peak_kib() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) {
    return -1;
  }
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmPeak: %ld kB", &kib) == 1) {
      break;
    }
  }
  std::fclose(status);
  return kib;
}

// The text as a JSON string, cut to its first 160 bytes at a character boundary.
std::string json_text(const std::string& text) {
  std::size_t end = std::min<std::size_t>(text.size(), 160);
  while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  std::string out;
  velmora::append_json_string(out, std::string_view(text).substr(0, end));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "open") != 0 && std::strcmp(argv[1], "read") != 0)) {
    std::fprintf(stderr, "usage: open_hostile open|read FOLDER\n");
    return 2;
  }
  const std::filesystem::path root = argv[2];
  std::string outcome = "plan";
  std::string text;
  std::size_t songs = 0;
  double open_wall = 0;
  double open_cpu = 0;
  double order_wall = 0;
  double order_cpu = 0;
  if (std::strcmp(argv[1], "read") == 0) {
    const Clock clock;
    for (const char* name : {"allsong.lst", "PL.TXT"}) {
      songs += bare_read((root / "SYSTEM" / name).c_str());
    }
    open_wall = clock.wall_ms();
    open_cpu = clock.cpu_ms();
    outcome = "read";
  } else {
    const Clock clock;
    velmora::PlanOrError plan = velmora::build_plan(root);
    open_wall = clock.wall_ms();
    open_cpu = clock.cpu_ms();
    if (auto* error = std::get_if<velmora::FileError>(&plan)) {
      outcome = "error";
      text = error->text;
    } else {
      const Clock ordering;
      for (velmora::PlaylistPlan& playlist : std::get<velmora::Plan>(plan).playlists) {
        songs += playlist.songs.size();
        for (const velmora::SortOrder order :
             {velmora::SortOrder::NameAToZ, velmora::SortOrder::NameZToA,
              velmora::SortOrder::NewestFirst, velmora::SortOrder::OldestFirst}) {
          playlist.order = order;
          const std::vector<std::size_t> positions = velmora::song_order(playlist);
          if (positions.size() != playlist.songs.size()) {
            return 3;
          }
        }
      }
      order_wall = ordering.wall_ms();
      order_cpu = ordering.cpu_ms();
    }
  }
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "{\"outcome\": \"%s\", \"text\": %s, \"count\": %zu, \"open_wall_ms\": %.1f, "
      "\"open_cpu_ms\": %.1f, \"order_wall_ms\": %.1f, \"order_cpu_ms\": %.1f, "
      "\"max_rss_kib\": %ld, \"vm_peak_kib\": %ld}\n",
      outcome.c_str(), json_text(text).c_str(), songs, open_wall, open_cpu, order_wall, order_cpu,
      usage.ru_maxrss, vm_peak_kib());
  return 0;
}
