/*
 * Serializes a drag payload to bytes and back: a fixed eight-byte little-endian row number, then
 * the folder's raw bytes, so the folder needs no length or terminator.
 */
#include "ui/panels/drag_payload.hpp"

#include <cstdint>

namespace velmora {
namespace {

constexpr std::size_t kRowBytes = 8;

}  // namespace

// Layout: from_row as 8 little-endian bytes, then the folder's bytes.
std::string encode_drag_payload(const DragPayload& payload) {
  std::string bytes(kRowBytes, '\0');
  auto row = static_cast<std::uint64_t>(payload.from_row);
  for (std::size_t i = 0; i < kRowBytes; ++i) {
    bytes[i] = static_cast<char>((row >> (8 * i)) & 0xffu);
  }
  bytes += payload.folder;
  return bytes;
}

std::optional<DragPayload> decode_drag_payload(std::string_view bytes) {
  if (bytes.size() < kRowBytes) {
    return std::nullopt;
  }
  std::uint64_t row = 0;
  for (std::size_t i = 0; i < kRowBytes; ++i) {
    // Going through unsigned char keeps a byte such as 0x80 from sign-extending into the high
    // bits.
    row |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  return DragPayload{std::string(bytes.substr(kRowBytes)), static_cast<std::size_t>(row)};
}

}  // namespace velmora
