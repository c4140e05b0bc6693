#include "ui/text/readable_text.hpp"

namespace velmora {
namespace {

constexpr std::string_view kEllipsis = "\xe2\x80\xa6";  // "…"
constexpr std::size_t kLongestCharacter = 4;            // bytes of one UTF-8 character

bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string_view readable_text(std::string_view text, std::string& cut) {
  if (text.size() <= kReadableTextBytes) {
    return text;
  }
  const std::size_t limit = kReadableTextBytes - kEllipsis.size();
  // Back to the start of the character the cut falls in. Bytes that are no UTF-8 at all are
  // cut where they are: no character is longer than four bytes.
  std::size_t end = limit;
  while (end > limit + 1 - kLongestCharacter && is_continuation(text[end])) {
    --end;
  }
  if (is_continuation(text[end])) {
    end = limit;
  }
  cut.assign(text.substr(0, end));
  cut.append(kEllipsis);
  return cut;
}

}  // namespace velmora
