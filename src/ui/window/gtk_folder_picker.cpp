#include "ui/window/gtk_folder_picker.hpp"

#include <dlfcn.h>
#include <gtk/gtk.h>

namespace velmora {
namespace {

// GTK and the some forty libraries it pulls in are loaded the first time the picker opens,
// not at every start of the program: most starts never browse.
struct Gtk {
  decltype(&g_set_prgname) set_prgname = nullptr;
  decltype(&gtk_disable_setlocale) disable_setlocale = nullptr;
  decltype(&gtk_init_check) init_check = nullptr;
  decltype(&gtk_events_pending) events_pending = nullptr;
  decltype(&gtk_main_iteration_do) main_iteration_do = nullptr;
  decltype(&gtk_file_chooser_native_new) file_chooser_native_new = nullptr;
  decltype(&gtk_native_dialog_run) native_dialog_run = nullptr;
  decltype(&gtk_native_dialog_destroy) native_dialog_destroy = nullptr;
  decltype(&gtk_file_chooser_get_file) file_chooser_get_file = nullptr;
  decltype(&g_file_get_path) file_get_path = nullptr;
  decltype(&g_free) free = nullptr;
  decltype(&g_object_unref) object_unref = nullptr;
  decltype(&gtk_settings_get_default) settings_get_default = nullptr;
  decltype(&g_object_class_find_property) object_class_find_property = nullptr;
  decltype(&g_object_set) object_set = nullptr;
  decltype(&g_type_class_ref) type_class_ref = nullptr;
  decltype(&gtk_recent_manager_get_type) recent_manager_get_type = nullptr;
};

template <typename F>
bool find(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(library, name));
  return function != nullptr;
}

void ignore_recent_files_change(GtkRecentManager* /*manager*/) {}

// GTK's file chooser records every folder picked in a file of the user's (recently-used.xbel)
// and opens in its list of those by default, where a typed path leads nowhere. The program
// keeps nothing on the computer. With the record turned off in the settings the chooser
// opens in a folder, but it still hands each pick to the recent-files manager, which then
// writes the user's file emptied; so the manager's handler of a change, the one step that
// reads or writes that file after start, does nothing in this process.
void turn_off_recent_files(const Gtk& g) {
  GtkSettings* settings = g.settings_get_default();
  if (settings == nullptr) {
    return;
  }
  constexpr const char* kRecentFilesEnabled = "gtk-recent-files-enabled";
  if (g.object_class_find_property(G_OBJECT_GET_CLASS(settings), kRecentFilesEnabled) != nullptr) {
    g.object_set(settings, kRecentFilesEnabled, FALSE, nullptr);
  }
  // Referenced for good: the class must outlive every manager.
  auto* recent = static_cast<GtkRecentManagerClass*>(g.type_class_ref(g.recent_manager_get_type()));
  if (recent != nullptr) {
    recent->changed = ignore_recent_files_change;
  }
}

// GTK can be set up once per process; a failed attempt (no library, no display) stays failed.
const Gtk* gtk() {
  static const Gtk* const ready = []() -> const Gtk* {
    void* library = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      return nullptr;
    }
    static Gtk g;
    const bool found =
        find(library, "g_set_prgname", g.set_prgname) &&
        find(library, "gtk_disable_setlocale", g.disable_setlocale) &&
        find(library, "gtk_init_check", g.init_check) &&
        find(library, "gtk_events_pending", g.events_pending) &&
        find(library, "gtk_main_iteration_do", g.main_iteration_do) &&
        find(library, "gtk_file_chooser_native_new", g.file_chooser_native_new) &&
        find(library, "gtk_native_dialog_run", g.native_dialog_run) &&
        find(library, "gtk_native_dialog_destroy", g.native_dialog_destroy) &&
        find(library, "gtk_file_chooser_get_file", g.file_chooser_get_file) &&
        find(library, "g_file_get_path", g.file_get_path) && find(library, "g_free", g.free) &&
        find(library, "g_object_unref", g.object_unref) &&
        find(library, "gtk_settings_get_default", g.settings_get_default) &&
        find(library, "g_object_class_find_property", g.object_class_find_property) &&
        find(library, "g_object_set", g.object_set) &&
        find(library, "g_type_class_ref", g.type_class_ref) &&
        find(library, "gtk_recent_manager_get_type", g.recent_manager_get_type);
    if (!found) {
      return nullptr;
    }
    g.set_prgname("velmora");
    g.disable_setlocale();
    if (g.init_check(nullptr, nullptr) != TRUE) {
      return nullptr;
    }
    turn_off_recent_files(g);
    return &g;
  }();
  return ready;
}

void finish_pending_gtk_events(const Gtk& g) {
  // Without this the closed dialog stays on screen until GTK runs again.
  while (g.events_pending()) {
    g.main_iteration_do(FALSE);
  }
}

}  // namespace

std::optional<std::filesystem::path> gtk_pick_folder() {
  const Gtk* g = gtk();
  if (g == nullptr) {
    return std::nullopt;
  }
  GtkFileChooserNative* dialog = g->file_chooser_native_new(
      nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  // The plain casts stand for GTK's checked ones, which would need its type functions too.
  auto* native = reinterpret_cast<GtkNativeDialog*>(dialog);
  std::optional<std::filesystem::path> picked;
  if (g->native_dialog_run(native) == GTK_RESPONSE_ACCEPT) {
    if (GFile* file = g->file_chooser_get_file(reinterpret_cast<GtkFileChooser*>(dialog))) {
      if (char* path = g->file_get_path(file)) {
        picked = std::filesystem::path(path);
        g->free(path);
      }
      g->object_unref(file);
    }
  }
  g->native_dialog_destroy(native);
  g->object_unref(dialog);
  finish_pending_gtk_events(*g);
  return picked;
}

}  // namespace velmora
