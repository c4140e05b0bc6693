// "Create playlists" timed: create_playlists on a scratch copy of a device, put back as it was
// between runs, against the least a pipeline writing the same playlists must do: one m3u file
// per playlist with the same songs in the same order, each written and flushed (fsync) before
// it is closed and the folder flushed at the end, as Create flushes the names of its new files.
// The same pipeline with no flush at all shows what the one flush per file costs.
//
// Times are wall times: a flush waits for the disk and uses little CPU. Every run starts with
// nothing of the file system left to write back (syncfs between runs, untimed), so no run pays
// for the one before it.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "playlists/create_playlists.hpp"
#include "playlists/opening.hpp"
#include "playlists/song_order.hpp"
#include "support/bench_devices.hpp"

namespace velmora::bench {
namespace {

namespace fs = std::filesystem;

// The generated device with these many playlists: the device of the system-call check for 126,
// else folders of 5 songs, each folder its own playlist.
DeviceShape shape_for(std::size_t playlists) {
  DeviceShape shape;
  if (playlists == 126) {
    shape.songs = 2000;
    shape.seed = 3;
  } else {
    shape.songs = playlists * 5;
    shape.folder_songs = 5;
  }
  return shape;
}

// A device's plan, opened once per process (the 100,000-song open is not what is measured).
const Plan* plan_for(std::size_t playlists, fs::path& device, std::string& why) {
  struct Opened {
    fs::path device;
    std::optional<Plan> plan;
    std::string why;
  };
  static std::map<std::size_t, Opened> opened;
  auto found = opened.find(playlists);
  if (found == opened.end()) {
    Opened fresh;
    const std::optional<fs::path> made = bench_device(shape_for(playlists));
    if (!made) {
      fresh.why = "no device";
    } else {
      fresh.device = *made;
      PlanOrError plan = build_plan(*made);
      if (auto* error = std::get_if<FileError>(&plan)) {
        fresh.why = error->text;
      } else if (std::get<Plan>(plan).playlists.size() != playlists) {
        fresh.why = "the device has " + std::to_string(std::get<Plan>(plan).playlists.size()) +
                    " playlists";
      } else {
        fresh.plan = std::move(std::get<Plan>(plan));
      }
    }
    found = opened.emplace(playlists, std::move(fresh)).first;
  }
  device = found->second.device;
  why = found->second.why;
  return found->second.plan ? &*found->second.plan : nullptr;
}

bool sync_file_system(const fs::path& inside) {
  const int fd = ::open(inside.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool synced = ::syncfs(fd) == 0;
  ::close(fd);
  return synced;
}

// A scratch headphones folder beside the benchmark cache (so on the same file system): the
// device's SYSTEM and PLAYLIST_BACKUPS, which are all that Create touches, an empty MUSIC, and
// a folder for the m3u floor. restore() puts it back as it was copied.
class Scratch {
 public:
  explicit Scratch(const fs::path& device)
      : root_(bench_cache() / ("create-scratch-" + std::to_string(::getpid()))) {
    std::error_code ec;
    fs::remove_all(root_, ec);
    fs::create_directories(root_ / "MUSIC", ec);
    fs::create_directories(root_ / "m3u", ec);
    fs::copy(device / "SYSTEM", root_ / "SYSTEM", fs::copy_options::recursive, ec);
    if (!ec) {
      fs::copy(device / "PLAYLIST_BACKUPS", root_ / "PLAYLIST_BACKUPS", fs::copy_options::recursive,
               ec);
    }
    if (ec) {
      return;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(root_ / "SYSTEM", ec)) {
      std::optional<std::string> bytes = read_file(entry.path());
      if (!bytes) {
        return;
      }
      system_[entry.path().filename()] = std::move(*bytes);
    }
    for (const fs::directory_entry& entry :
         fs::directory_iterator(root_ / "PLAYLIST_BACKUPS", ec)) {
      backups_.insert(entry.path().filename());
    }
    ready_ = !ec && !system_.empty() && sync_file_system(root_);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  bool ready() const { return ready_; }
  const fs::path& root() const { return root_; }
  fs::path m3u() const { return root_ / "m3u"; }

  // Removes what Create added, rewrites what it changed, then flushes the file system.
  bool restore() {
    std::error_code ec;
    std::vector<fs::path> added;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_ / "SYSTEM", ec)) {
      if (!system_.contains(entry.path().filename())) {
        added.push_back(entry.path());
      }
    }
    for (const fs::directory_entry& entry :
         fs::directory_iterator(root_ / "PLAYLIST_BACKUPS", ec)) {
      if (!backups_.contains(entry.path().filename())) {
        added.push_back(entry.path());
      }
    }
    for (const fs::path& path : added) {
      fs::remove_all(path, ec);
    }
    for (const auto& [name, bytes] : system_) {
      const fs::path path = root_ / "SYSTEM" / name;
      if (read_file(path) != bytes && !write_whole(path, bytes)) {
        return false;
      }
    }
    return !ec && sync_file_system(root_);
  }

  // Removes the m3u files and gives how many there were.
  std::size_t clear_m3u() {
    std::error_code ec;
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(m3u(), ec)) {
      files.push_back(entry.path());
    }
    for (const fs::path& path : files) {
      fs::remove(path, ec);
    }
    return ec || !sync_file_system(root_) ? 0 : files.size();
  }

 private:
  static bool write_whole(const fs::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && done == bytes.size();
  }

  fs::path root_;
  std::map<fs::path, std::string> system_;
  std::set<fs::path> backups_;
  bool ready_ = false;
};

// One playlist as the floor writes it: its file name and its songs in the playlist's order.
struct M3uList {
  std::string name;
  std::vector<const Song*> songs;
};

// The order is the plan's, found before timing: the floor writes lists it is given.
std::vector<M3uList> m3u_lists(const Plan& plan) {
  std::vector<M3uList> lists;
  lists.reserve(plan.playlists.size());
  for (const PlaylistPlan& playlist : plan.playlists) {
    M3uList list{playlist.folder + ".m3u", {}};
    for (const std::size_t position : song_order(playlist)) {
      list.songs.push_back(&playlist.songs[position]);
    }
    lists.push_back(std::move(list));
  }
  return lists;
}

enum class Flush { EveryFile, None };

// "#EXTM3U", then each song's path on the headphones (the index's key) on a line of its own;
// one write per file, then the file's fsync before its close.
bool write_m3u_files(const fs::path& folder, const std::vector<M3uList>& lists, Flush flush) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    return false;
  }
  std::string text;
  bool ok = true;
  for (const M3uList& list : lists) {
    text.assign("#EXTM3U\n");
    for (const Song* song : list.songs) {
      text.append(song->key).push_back('\n');
    }
    const int fd = ::openat(dir, list.name.c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      ok = false;
      break;
    }
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    ok = done == text.size() && (flush == Flush::None || ::fsync(fd) == 0);
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
      break;
    }
  }
  if (ok && flush == Flush::EveryFile) {
    ok = ::fsync(dir) == 0;
  }
  ::close(dir);
  return ok;
}

void BM_CreatePlaylists(benchmark::State& state) {
  const auto playlists = static_cast<std::size_t>(state.range(0));
  fs::path device;
  std::string why;
  const Plan* plan = plan_for(playlists, device, why);
  if (plan == nullptr) {
    state.SkipWithError(why.c_str());
    return;
  }
  Scratch scratch(device);
  if (!scratch.ready()) {
    state.SkipWithError("cannot make the scratch device");
    return;
  }
  for (auto _ : state) {
    Expected<std::string> backup = create_playlists(scratch.root(), *plan);
    state.PauseTiming();
    if (!backup) {
      state.SkipWithError(backup.error().text.c_str());
      break;
    }
    if (!scratch.restore()) {
      state.SkipWithError("cannot put the scratch device back");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["playlists"] = static_cast<double>(playlists);
}

void m3u_bench(benchmark::State& state, Flush flush) {
  const auto playlists = static_cast<std::size_t>(state.range(0));
  fs::path device;
  std::string why;
  const Plan* plan = plan_for(playlists, device, why);
  if (plan == nullptr) {
    state.SkipWithError(why.c_str());
    return;
  }
  Scratch scratch(device);
  if (!scratch.ready()) {
    state.SkipWithError("cannot make the scratch device");
    return;
  }
  const std::vector<M3uList> lists = m3u_lists(*plan);
  for (auto _ : state) {
    const bool written = write_m3u_files(scratch.m3u(), lists, flush);
    state.PauseTiming();
    // Names that fold to one file on this file system would write fewer files than Create.
    if (!written || scratch.clear_m3u() != lists.size()) {
      state.SkipWithError("the m3u files were not all written");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["playlists"] = static_cast<double>(playlists);
}

void BM_M3uFlushedFloor(benchmark::State& state) {
  m3u_bench(state, Flush::EveryFile);
}

void BM_M3uUnflushed(benchmark::State& state) {
  m3u_bench(state, Flush::None);
}

// A run of 126 flushed files takes about a second, so each repetition runs a few.
void playlists_126(benchmark::internal::Benchmark* bench) {
  bench->Arg(126)->MinTime(3.0)->UseRealTime()->Unit(benchmark::kMillisecond);
}
// One run of 20,000 flushed files takes a minute or more on a virtual disk, and is enough.
void playlists_20000(benchmark::internal::Benchmark* bench) {
  bench->Arg(20000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_M3uFlushedFloor)->Apply(playlists_126);
BENCHMARK(BM_CreatePlaylists)->Apply(playlists_126);
BENCHMARK(BM_M3uUnflushed)->Apply(playlists_126);
BENCHMARK(BM_M3uFlushedFloor)->Apply(playlists_20000);
BENCHMARK(BM_CreatePlaylists)->Apply(playlists_20000);
BENCHMARK(BM_M3uUnflushed)->Apply(playlists_20000);

}  // namespace
}  // namespace velmora::bench

BENCHMARK_MAIN();
