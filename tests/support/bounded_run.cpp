/*
 * Runs a test's work in a forked child with a time limit and collects the text the work returns
 * through a pipe. It also hands folder trees to the unprivileged user id. In run_bounded the child
 * may drop to that user, writes its text and exits. The parent reads until end of file or the
 * deadline, kills a child that is late, reaps it and classifies the run as finished, timed out or
 * died.
 */
#include "support/bounded_run.hpp"

#include <errno.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace velmora::testing {
namespace {

// Loops over short writes and retries on EINTR. Any other failure stops quietly, so the parent
// just receives shorter text.
void write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

// A monotonic clock, so changes to the wall clock cannot move the deadline.
long long now_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

constexpr uid_t kNobody = 65534;

}  // namespace

// If the top folder cannot be changed, nothing below it is touched. lchown acts on a symlink
// itself, not its target, and failures on single entries are ignored.
void give_to_unprivileged_user(const std::filesystem::path& folder) {
  if (lchown(folder.c_str(), kNobody, kNobody) != 0) {
    return;
  }
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    (void)lchown(it->path().c_str(), kNobody, kNobody);
  }
}

BoundedResult run_bounded(const std::function<std::string()>& work, int limit_seconds,
                          RunAs run_as) {
  BoundedResult result;
  int fds[2];
  // Without a pipe or a child, the default result is returned: Died with empty text.
  if (pipe(fds) != 0) {
    return result;
  }
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return result;
  }
  if (child == 0) {
    close(fds[0]);
    // Groups are dropped before the user id, since after setresuid the process could no longer
    // change them. A failure exits with 3 before work runs, which the parent reports as Died.
    if (run_as == RunAs::Unprivileged &&
        (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
         setresuid(kNobody, kNobody, kNobody) != 0)) {
      _exit(3);
    }
    write_all(fds[1], work());
    close(fds[1]);
    _exit(0);
  }
  // The parent closes its write end, so read sees end of file once the child closes its own end or
  // exits.
  close(fds[1]);
  const long long deadline = now_ms() + static_cast<long long>(limit_seconds) * 1000;
  bool timed_out = false;
  char buffer[4096];
  while (true) {
    // The time left is recomputed on each pass, so many small reads cannot stretch the run past
    // limit_seconds.
    const long long left = deadline - now_ms();
    if (left <= 0) {
      timed_out = true;
      break;
    }
    pollfd wait_for{fds[0], POLLIN, 0};
    const int ready = poll(&wait_for, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    // A poll error other than EINTR ends reading without counting as a timeout.
    if (ready <= 0) {
      timed_out = ready == 0;
      break;
    }
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // A read of 0 means end of file, which the child causes by closing the pipe just before
    // _exit(0).
    if (n <= 0) {
      break;
    }
    result.text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (timed_out) {
    // SIGKILL cannot be caught, so the waitpid below returns even for a hung child.
    kill(child, SIGKILL);
  }
  int status = 0;
  // The child is reaped in every case, retrying on EINTR, so no zombie remains.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (timed_out) {
    result.end = BoundedResult::End::TimedOut;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    result.end = BoundedResult::End::Finished;
  } else {
    result.end = BoundedResult::End::Died;
  }
  return result;
}

}  // namespace velmora::testing
