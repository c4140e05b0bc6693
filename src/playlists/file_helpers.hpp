#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "playlists/device_json.hpp"
#include "playlists/expected.hpp"
#include "playlists/sandbox_folders.hpp"

namespace velmora {

// Same kind, text "{path}: {error text}".
FileError io_error_with_path(FileError error, const std::filesystem::path& path);

// OutOfMemory for a read that ran out of memory, UnexpectedEof for the "EOF while parsing"
// failures, InvalidData otherwise; text
// "{path}: {message} at line {l} column {c}".
FileError json_error_with_path(JsonError error, const std::filesystem::path& path);

// The largest file the program reads: far above any song index or playlist table, far below
// what would strain the computer's memory.
inline constexpr std::size_t kMaxReadBytes = std::size_t{256} << 20;

// Creates or truncates the file, writes every byte, flushes it to the device and closes it.
// Only a regular file is ever written: a link in the last component, a FIFO or a device node
// is refused with the path in front, before anything is cut or written. A file with other names
// (hard links) is not written through them: this name gets a new file and they keep their bytes.
// The only way the program writes a file.
Status write_file_synced(const std::filesystem::path& path, std::string_view bytes);
// The same for the file `name` directly in an open folder.
Status write_file_synced(const OpenFolder& folder, const std::string& name, std::string_view bytes);

// The whole content of a regular file of at most kMaxReadBytes, in one allocation. Errors
// carry no path; anything but a regular file is refused without being read ("Is a directory"
// for a folder), and so is a larger file.
Expected<std::string> read_file(const std::filesystem::path& path);

// Which errors of read_file_at get the file's path in front.
enum class PathInFront { OnlyRefusals, Always };

// The file `name` directly in an open folder, never through a link. The refusals (not a regular
// file, too large, a link) always name the file; the system's read errors do so only when asked.
Expected<std::string> read_file_at(const OpenFolder& folder, const std::string& name,
                                   PathInFront path_in_front);

// Names of the regular files directly in a folder (links and folders skipped, judged from the
// listing itself), raw bytes as the file system gives them, in listing order.
Expected<std::vector<std::string>> list_files(const std::filesystem::path& folder);
Expected<std::vector<std::string>> list_files(const OpenFolder& folder);

// Flushes a folder's own entries (the names in it) to the device. Errors come back unchanged.
Status sync_folder(const OpenFolder& folder);

// Whether `name` is "allsong.lst" in any mix of ASCII case, as a FAT device may show it.
bool is_song_index_name(std::string_view name);

}  // namespace velmora
