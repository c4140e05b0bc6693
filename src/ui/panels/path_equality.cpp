#include "ui/panels/path_equality.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace velmora {
namespace {

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The components of a path: an optional drive ("c:", lowercased), an optional root ("/"),
// an optional leading ".", then the names. Empty names and later "." are dropped.
std::vector<std::string_view> components(std::string_view path, std::string& drive) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') {
    drive = {static_cast<char>(path[0] | 0x20), ':'};
    parts.push_back(drive);
    i = 2;
  }
  if (i < path.size() && is_separator(path[i])) {
    parts.push_back("/");
  }
  const bool relative = parts.empty();
  bool first = true;
  while (i < path.size()) {
    while (i < path.size() && is_separator(path[i])) {
      ++i;
    }
    const std::size_t start = i;
    while (i < path.size() && !is_separator(path[i])) {
      ++i;
    }
    const std::string_view name = path.substr(start, i - start);
    if (!name.empty() && (name != "." || (relative && first && start == 0))) {
      parts.push_back(name);
    }
    first = false;
  }
  return parts;
}

}  // namespace

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::string drive_a;
  std::string drive_b;
  return components(a.native(), drive_a) == components(b.native(), drive_b);
}

}  // namespace velmora
