#include "ui/gtk_folder_picker.hpp"

#include <gtk/gtk.h>

namespace velmora {
namespace {

bool gtk_ready() {
  // GTK can be set up once per process; a failed attempt (no display) stays failed.
  static const bool ready = [] {
    g_set_prgname("velmora");
    gtk_disable_setlocale();
    return gtk_init_check(nullptr, nullptr) == TRUE;
  }();
  return ready;
}

void finish_pending_gtk_events() {
  // Without this the closed dialog stays on screen until GTK runs again.
  while (gtk_events_pending()) {
    gtk_main_iteration_do(FALSE);
  }
}

}  // namespace

std::optional<std::filesystem::path> gtk_pick_folder() {
  if (!gtk_ready()) {
    return std::nullopt;
  }
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  std::optional<std::filesystem::path> picked;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))) {
      if (char* path = g_file_get_path(file)) {
        picked = std::filesystem::path(path);
        g_free(path);
      }
      g_object_unref(file);
    }
  }
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
  g_object_unref(dialog);
  finish_pending_gtk_events();
  return picked;
}

}  // namespace velmora
