/*
 * Creates a uniquely named folder with mkdtemp and deletes it recursively in the destructor, after
 * giving write access back. write and make_dir build paths inside that folder and create the
 * folders above them. read_whole_file reads a file's bytes back.
 */
#include "support/temp_dir.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace velmora::testing {

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX in place, so the string's buffer ends up holding the new
  // folder's name.
  std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // Errors are collected and ignored here, because a destructor must not throw.
  std::error_code ignored;
  // Tests may leave read-only folders behind; give the owner write access back first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Symlinks are skipped so that chmod, which follows links, never touches a folder outside the
    // tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      chmod(it->path().c_str(), 0700);
    }
  }
  // The root needs its own chmod, because the iterator does not list the folder itself.
  chmod(path_.c_str(), 0700);
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::filesystem::path& relative,
                                     std::string_view bytes) const {
  const auto full = path_ / relative;
  std::filesystem::create_directories(full.parent_path());
  // trunc replaces any earlier content, and an empty bytes view gives an empty file.
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + full.string());
  }
  return full;
}

std::filesystem::path TempDir::make_dir(const std::filesystem::path& relative) const {
  const auto full = path_ / relative;
  std::filesystem::create_directories(full);
  return full;
}

std::string read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace velmora::testing
