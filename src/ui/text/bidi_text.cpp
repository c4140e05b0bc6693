#include "ui/text/bidi_text.hpp"

#include <fribidi.h>

#include <map>
#include <vector>

#include "playlists/utf8.hpp"

namespace velmora {
namespace {

bool is_right_to_left_script(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFC) || (c >= 0x10800 && c <= 0x10FFF) ||
         (c >= 0x1E800 && c <= 0x1EFFF);
}

// Characters that draw nothing; the atlas would show them as U+FFFD. U+FEFF is also what
// the Arabic shaper leaves where two letters became one ligature.
bool draws_nothing(char32_t c) {
  return c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
         (c >= 0xE0100 && c <= 0xE01EF);
}

// The code point of a well-formed sequence at s (the text is valid UTF-8 already: names
// pass through the display conversion first); `length` is set to its bytes. Only the shape of
// the bytes is read: a sequence that breaks off reads as U+FFFD for its first byte.
char32_t decode(const unsigned char* s, std::size_t n, std::size_t& length) {
  const Utf8Char c = decode_utf8({reinterpret_cast<const char*>(s), n}, 0);
  if (c.status == Utf8Status::Broken) {
    length = 1;
    return 0xFFFD;
  }
  length = c.length;
  return c.code_point;
}

// Whether a text holds anything visual_order would change. Most names hold only scripts
// written left to right, whose lead bytes are skipped without decoding.
bool needs_visual_order(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char lead = s[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // Up to U+057F (Latin, Greek, Cyrillic, Armenian), and U+3000 to U+EFFF (CJK, Hangul).
    if (lead < 0xD6 || (lead >= 0xE3 && lead <= 0xEE)) {
      i += lead < 0xE0 ? 2 : 3;
      continue;
    }
    std::size_t length = 1;
    const char32_t c = decode(s + i, n - i, length);
    if (is_right_to_left_script(c) || draws_nothing(c)) {
      return true;
    }
    i += length;
  }
  return false;
}

// One line (no line feed in it) in visual order.
void append_visual_line(std::string& out, std::string_view line) {
  if (!needs_visual_order(line)) {
    out.append(line);
    return;
  }
  const auto* s = reinterpret_cast<const unsigned char*>(line.data());
  std::vector<FriBidiChar> text;
  text.reserve(line.size());
  for (std::size_t i = 0; i < line.size();) {
    std::size_t length = 1;
    text.push_back(s[i] < 0x80 ? s[i] : decode(s + i, line.size() - i, length));
    i += length;
  }
  const auto n = static_cast<FriBidiStrIndex>(text.size());
  std::vector<FriBidiCharType> types(text.size());
  std::vector<FriBidiBracketType> brackets(text.size());
  std::vector<FriBidiLevel> levels(text.size());
  std::vector<FriBidiArabicProp> joining(text.size());
  fribidi_get_bidi_types(text.data(), n, types.data());
  fribidi_get_bracket_types(text.data(), n, types.data(), brackets.data());
  FriBidiParType base = FRIBIDI_PAR_ON;  // the first strong character decides
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()) ==
      0) {
    out.append(line);
    return;
  }
  fribidi_get_joining_types(text.data(), n, joining.data());
  fribidi_join_arabic(types.data(), n, levels.data(), joining.data());
  const FriBidiFlags flags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;
  fribidi_shape(flags, levels.data(), n, joining.data(), text.data());
  if (fribidi_reorder_line(flags, types.data(), n, 0, base, levels.data(), text.data(), nullptr) ==
      0) {
    out.append(line);
    return;
  }
  char bytes[4];
  for (const FriBidiChar c : text) {
    if (!draws_nothing(c)) {
      out.append(bytes, write_utf8(c, bytes));
    }
  }
}

}  // namespace

std::string visual_order(std::string_view logical) {
  std::string out;
  out.reserve(logical.size());
  // Each line is a paragraph of its own, as the bidi algorithm takes a line feed.
  while (true) {
    const std::size_t feed = logical.find('\n');
    append_visual_line(out, logical.substr(0, feed));
    if (feed == std::string_view::npos) {
      break;
    }
    out.push_back('\n');
    logical.remove_prefix(feed + 1);
  }
  return out;
}

std::string_view visual_text(std::string_view logical) {
  if (!needs_visual_order(logical)) {
    return logical;
  }
  // Keyed by the text itself: names are drawn again in every frame, from wherever they are.
  static std::map<std::string, std::string, std::less<>> kept;
  auto found = kept.find(logical);
  if (found == kept.end()) {
    constexpr std::size_t kMaxKept = 1 << 16;
    if (kept.size() >= kMaxKept) {
      kept.clear();
    }
    found = kept.emplace(std::string(logical), visual_order(logical)).first;
  }
  return found->second;
}

}  // namespace velmora
