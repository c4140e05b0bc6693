#pragma once

#include <filesystem>

namespace velmora {

// Whether two paths name the same folder by their components: either slash separates,
// repeated and trailing separators and "." components (but one at the very start) are
// ignored, a drive letter matches in either case, everything else must match exactly.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace velmora
