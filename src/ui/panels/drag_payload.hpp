#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// What a dragged song row carries: its playlist and the row it was dragged from.
struct DragPayload {
  std::string folder;
  std::size_t from_row = 0;
};

// The toolkit's payload slot holds copied bytes, so the payload travels serialized under this
// one type name.
inline constexpr const char* kDragPayloadType = "velmora.song_row";

std::string encode_drag_payload(const DragPayload& payload);

// Nothing when the bytes are not an encoded payload.
std::optional<DragPayload> decode_drag_payload(std::string_view bytes);

}  // namespace velmora
