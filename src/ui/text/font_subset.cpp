/*
 * Cuts one face of a font file down to a font that holds only the requested characters, using
 * HarfBuzz's subsetter. The file is loaded as a blob and the face index is checked. The characters
 * go into a subset input, hinting and the layout tables are dropped, and the bytes of the subset
 * face are copied out. Each failure returns a FileError that names the file.
 */
#include "ui/text/font_subset.hpp"

#include <hb-subset.h>
#include <hb.h>

#include <cerrno>
#include <memory>

#include "playlists/file_helpers.hpp"
#include "ui/text/library_handle.hpp"

namespace velmora {
namespace {

using Blob = LibraryHandle<hb_blob_t, hb_blob_destroy>;
using Face = LibraryHandle<hb_face_t, hb_face_destroy>;

FileError invalid(const std::filesystem::path& file, const char* why) {
  return io_error_with_path(FileError{ErrorKind::InvalidData, why}, file);
}

}  // namespace

Expected<std::string> subset_font(const std::filesystem::path& file, int face_index,
                                  const std::vector<ImWchar>& characters) {
  // errno is cleared first, so a nonzero value after a failed load comes from that load and not
  // from an earlier call.
  errno = 0;
  const Blob blob(hb_blob_create_from_file_or_fail(file.c_str()));
  if (!blob) {
    return io_error_with_path(
        errno != 0 ? os_error(errno) : FileError{ErrorKind::Other, "cannot read"}, file);
  }
  // A negative index, or one at or past the face count, is rejected here. For example, index 2 in
  // a two-face collection fails.
  if (face_index < 0 || static_cast<unsigned int>(face_index) >= hb_face_count(blob.get())) {
    return invalid(file, "no such face in the font file");
  }
  const Face face(hb_face_create(blob.get(), static_cast<unsigned int>(face_index)));
  const LibraryHandle<hb_subset_input_t, hb_subset_input_destroy> input(
      hb_subset_input_create_or_fail());
  if (!input) {
    return FileError{ErrorKind::OutOfMemory, "out of memory"};
  }
  hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
  for (const ImWchar c : characters) {
    hb_set_add(unicodes, c);
  }
  // The atlas builder reads outlines, character map and metrics only: hinting and the layout
  // tables (whose closure would pull in glyphs for forms the toolkit never draws) can go.
  hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_NO_HINTING);
  hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "vhea", "vmtx", "VORG"}) {
    hb_set_add(dropped, hb_tag_from_string(tag, 4));
  }
  const Face subset(hb_subset_or_fail(face.get(), input.get()));
  if (!subset) {
    return invalid(file, "the font cannot be cut down");
  }
  const Blob bytes(hb_face_reference_blob(subset.get()));
  unsigned int length = 0;
  const char* data = hb_blob_get_data(bytes.get(), &length);
  // An empty blob counts as failure too, so the caller never gets a zero-length font.
  if (data == nullptr || length == 0) {
    return invalid(file, "the font cannot be cut down");
  }
  // The string holds its own copy, because the blob is released when this function returns.
  return std::string(data, length);
}

}  // namespace velmora
