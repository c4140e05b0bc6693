/*
 * Moves the process into a folder for one scope, keeping a descriptor of the old working directory
 * so fchdir can return to it. Failures are reported to the running test rather than thrown.
 */
#include "support/working_directory.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace velmora::testing {

WorkingDirectory::WorkingDirectory(const std::filesystem::path& folder)
    : saved_(open(".", O_RDONLY | O_DIRECTORY)) {
  if (chdir(folder.c_str()) != 0) {
    ADD_FAILURE() << "cannot enter " << folder;
  }
}

WorkingDirectory::~WorkingDirectory() {
  if (fchdir(saved_) != 0) {
    ADD_FAILURE() << "cannot go back";
  }
  close(saved_);
}

}  // namespace velmora::testing
