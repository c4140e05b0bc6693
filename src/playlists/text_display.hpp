#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora {

// Bytes as valid UTF-8: every maximal invalid subsequence becomes one U+FFFD.
std::string to_display_text(std::string_view bytes);

// A path as text for messages, names and the window, invalid parts shown as U+FFFD.
std::string display_path(const std::filesystem::path& path);

}  // namespace velmora
