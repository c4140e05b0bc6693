#pragma once

#include <cstddef>
#include <string_view>

// The fonts and licence texts the build compiles into the window (cmake/window_assets.cmake,
// cmake/about_assets.cmake): each runs from its name to its name with "_end".
extern "C" {
extern const unsigned char velmora_font_sans[];
extern const unsigned char velmora_font_sans_end[];
extern const unsigned char velmora_font_sans_bold[];
extern const unsigned char velmora_font_sans_bold_end[];
extern const unsigned char velmora_font_mono[];
extern const unsigned char velmora_font_mono_end[];
extern const unsigned char velmora_license_md[];
extern const unsigned char velmora_license_md_end[];
extern const unsigned char velmora_third_party_notices[];
extern const unsigned char velmora_third_party_notices_end[];
}

namespace velmora {

inline std::string_view embedded_text(const unsigned char* begin, const unsigned char* end) {
  return std::string_view(reinterpret_cast<const char*>(begin),
                          static_cast<std::size_t>(end - begin));
}

}  // namespace velmora
