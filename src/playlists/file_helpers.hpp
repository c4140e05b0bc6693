#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "playlists/device_json.hpp"
#include "playlists/expected.hpp"

namespace velmora {

// Same kind, text "{path}: {error text}".
FileError io_error_with_path(FileError error, const std::filesystem::path& path);

// UnexpectedEof for the "EOF while parsing" failures, InvalidData otherwise; text
// "{path}: {message} at line {l} column {c}".
FileError json_error_with_path(JsonError error, const std::filesystem::path& path);

// Creates or truncates the file (never following a link in the last component), writes every
// byte, flushes it to the device and closes it. The only way the program writes a file.
Status write_file_synced(const std::filesystem::path& path, std::string_view bytes);

// The whole content of a file. Errors carry no path.
Expected<std::string> read_file(const std::filesystem::path& path);

// Names of the regular files directly in a folder (links and folders skipped, judged from the
// listing itself), raw bytes as the file system gives them, in listing order.
Expected<std::vector<std::string>> list_files(const std::filesystem::path& folder);

// Names of the folders (links to folders included) in root/PLAYLIST_BACKUPS, as display text,
// in descending byte order. Never fails: an unreadable folder gives what was found.
std::vector<std::string> list_backups(const std::filesystem::path& root);

}  // namespace velmora
