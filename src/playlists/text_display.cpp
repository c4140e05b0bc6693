/*
 * Turns arbitrary bytes, such as path names, into valid UTF-8 by replacing each ill-formed stretch
 * with U+FFFD; input that is already valid is copied whole.
 */
#include "playlists/text_display.hpp"

#include "playlists/utf8.hpp"

namespace velmora {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string to_display_text(std::string_view bytes) {
  std::string out;
  std::size_t run_start = 0;  // start of the valid bytes not yet copied
  std::size_t i = 0;
  while ((i = end_of_valid_utf8(bytes, i)) < bytes.size()) {
    if (out.empty()) {
      out.reserve(bytes.size() + 8);
    }
    out.append(bytes.substr(run_start, i - run_start));
    out.append(kReplacement);
    i += decode_utf8(bytes, i).ill_formed_length();
    run_start = i;
  }
  // A run_start of zero means nothing was replaced, so the bytes are already valid and are
  // returned unchanged.
  if (run_start == 0) {
    return std::string(bytes);
  }
  out.append(bytes.substr(run_start));
  return out;
}

std::string display_path(const std::filesystem::path& path) {
  return to_display_text(path.native());
}

}  // namespace velmora
