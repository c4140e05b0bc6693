#include "support/bare_open.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/bench_devices.hpp"

namespace velmora::bench {
namespace {

constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

// A directory is known from the listing alone; every other entry is lstat'ed for its time.
void walk(const std::string& folder, WalkedFiles& files) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    return;
  }
  std::vector<std::string> subfolders;
  std::string path = folder + "/";
  const std::size_t prefix = path.size();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    path.resize(prefix);
    path.append(name);
    if (entry->d_type == DT_DIR) {
      subfolders.push_back(path);
      continue;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      subfolders.push_back(path);
    } else {
      files.emplace_back(
          path,
          (static_cast<std::int64_t>(st.st_mtim.tv_sec) + kSecondsFrom1601To1970) * 10'000'000 +
              st.st_mtim.tv_nsec / 100);
    }
  }
  ::closedir(dir);
  for (const std::string& sub : subfolders) {
    walk(sub, files);
  }
}

}  // namespace

WalkedFiles walk_music(const std::filesystem::path& folder) {
  WalkedFiles files;
  walk(folder.string(), files);
  return files;
}

std::size_t bare_open(const std::filesystem::path& root) {
  WalkedFiles files;
  walk((root / "MUSIC").string(), files);
  std::size_t work = files.size();
  if (auto bytes = read_file(root / "SYSTEM" / "allsong.lst")) {
    work += bytes->size();
  }
  struct stat st {};
  const std::filesystem::path pl_txt = root / "SYSTEM" / "PL.TXT";
  if (::stat(pl_txt.c_str(), &st) == 0) {
    if (auto bytes = read_file(pl_txt)) {
      work += bytes->size();
    }
  }
  return work;
}

}  // namespace velmora::bench
