#pragma once

#include <string>
#include <vector>

namespace velmora::testing {

struct ProgramResult {
  bool started = false;
  int exit_code = -1;  // -1 when killed by a signal
  std::string output;  // standard output
};

// Starts a program from an argument vector (never through a shell) and waits for it. Its
// standard input is /dev/null.
ProgramResult run_program(const std::vector<std::string>& argv);

}  // namespace velmora::testing
