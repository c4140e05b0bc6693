/*
 * Tests the folder picker hook: with nothing installed, pick_folder yields no path; an installed
 * function is called once per pick and its path is returned; and the GTK picker with no display
 * yields nothing, even on a second try.
 */
#include <stdlib.h>

#include <gtest/gtest.h>

#include "ui/window/folder_picker.hpp"
#include "ui/window/gtk_folder_picker.hpp"

namespace velmora {
namespace {

TEST(FolderPicker, NothingInstalledPicksNothing) {
  set_folder_picker(nullptr);
  EXPECT_FALSE(pick_folder());
}

TEST(FolderPicker, CallsTheInstalledDialog) {
  int calls = 0;
  set_folder_picker([&] {
    ++calls;
    return std::optional<std::filesystem::path>("/picked");
  });
  EXPECT_EQ(pick_folder(), std::filesystem::path("/picked"));
  EXPECT_EQ(calls, 1);
  // Uninstalls the lambda, which holds a reference to the local calls, before the test returns.
  set_folder_picker(nullptr);
}

TEST(GtkFolderPicker, WithoutADisplayGivesNothingAndDoesNotBlock) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_FALSE(gtk_pick_folder());
  EXPECT_FALSE(gtk_pick_folder());  // and again, once GTK has refused to start
}

}  // namespace
}  // namespace velmora
