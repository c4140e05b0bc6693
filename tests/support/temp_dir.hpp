#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::testing {

// A fresh folder under the system's temporary directory, removed with everything in it when
// the object goes away. Tests build real headphones folders inside it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes a file at a path relative to the folder, creating the folders above it.
  std::filesystem::path write(const std::filesystem::path& relative, std::string_view bytes) const;
  // Creates a folder (and those above it) at a path relative to the folder.
  std::filesystem::path make_dir(const std::filesystem::path& relative) const;

 private:
  std::filesystem::path path_;
};

// The whole content of a file; throws when it cannot be read (tests only).
std::string read_whole_file(const std::filesystem::path& path);

}  // namespace velmora::testing
