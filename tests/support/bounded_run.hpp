#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace velmora::testing {

// What a bounded run gave back: the text the child wrote, or that it hung or died.
struct BoundedResult {
  enum class End { Finished, TimedOut, Died };
  End end = End::Died;
  std::string text;
};

// Who the child runs as. Unprivileged: the user and group 65534 (nobody) with no extra
// groups, so that permission bits are obeyed even when the tests run as root, as CI does.
enum class RunAs { Caller, Unprivileged };

// Runs `work` in a forked child and takes the text it returns. A child that has not finished
// after `limit_seconds` is killed and the run counts as hung, so a test of something that may
// block (a FIFO, an endless file) fails instead of stalling the suite. The bound is a safety
// net, never a measurement.
BoundedResult run_bounded(const std::function<std::string()>& work, int limit_seconds = 60,
                          RunAs run_as = RunAs::Caller);

// Hands a folder tree to the unprivileged user, so that only the permission bits the test sets
// keep that user out.
void give_to_unprivileged_user(const std::filesystem::path& folder);

}  // namespace velmora::testing
