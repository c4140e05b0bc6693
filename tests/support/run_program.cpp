/*
 * Runs an external program with posix_spawn, collects its standard output through a pipe, then
 * waits for its exit status. Standard error goes wherever the test's own goes.
 */
#include "support/run_program.hpp"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmora::testing {

ProgramResult run_program(const std::vector<std::string>& argv) {
  ProgramResult result;
  int pipe_fds[2];
  // O_CLOEXEC keeps both pipe ends out of the child, except where dup2 places the write end on its
  // standard output.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  // Nothing is ever typed in; a program that forks a daemon must not hold the test's input.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const auto& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  pid_t pid = 0;
  // args[0] is taken as the path with no PATH search, so argv has to begin with a full path such
  // as find_tool returns.
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must be closed, or read would never reach end of file.
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    return result;
  }
  result.started = true;
  char buffer[4096];
  ssize_t got = 0;
  // Reads until end of file, retrying after EINTR and stopping at any other error.
  while ((got = read(pipe_fds[0], buffer, sizeof buffer)) != 0) {
    if (got > 0) {
      result.output.append(buffer, static_cast<std::size_t>(got));
    } else if (errno != EINTR) {
      break;
    }
  }
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // WIFEXITED is false when a signal ended the program, which gives -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace velmora::testing
