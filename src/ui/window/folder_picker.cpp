/*
 * Holds one installed FolderPicker; pick_folder calls it, or gives nothing while none is set.
 */
#include "ui/window/folder_picker.hpp"

#include <utility>

namespace velmora {
namespace {

FolderPicker installed_picker;

}  // namespace

void set_folder_picker(FolderPicker picker) {
  installed_picker = std::move(picker);
}

std::optional<std::filesystem::path> pick_folder() {
  if (!installed_picker) {
    return std::nullopt;
  }
  return installed_picker();
}

}  // namespace velmora
