#pragma once

#include <string>
#include <vector>

namespace velmora::faults {

// Fail only the Nth call, or the Nth and every later one.
enum class FaultMode { Once, FromThenOn };

// What the Nth call does: fail with the chosen errno, or kill the process on the spot (a
// pulled cable or a crash in the middle of the procedure).
enum class FaultAction { Fail, Kill };

struct FaultPlan {
  std::vector<std::string> points;  // exact libfiu point names, no wildcards
  int errno_value = 0;
  long target = 1;  // counted over all calls of all the points, from 1
  FaultMode mode = FaultMode::Once;
  FaultAction action = FaultAction::Fail;
};

// Arms the points while it lives. The calls are counted by libfiu's POSIX wrappers, so they only
// reach here when the test runs with libfiu's preload library; a test that never sees a call
// must treat that as a failure, not as a pass.
class FaultInjection {
 public:
  explicit FaultInjection(const FaultPlan& plan);
  ~FaultInjection();
  FaultInjection(const FaultInjection&) = delete;
  FaultInjection& operator=(const FaultInjection&) = delete;

  long calls() const;
  long failures() const;
  const std::string& first_failed_point() const;
};

std::string describe(const FaultPlan& plan);

}  // namespace velmora::faults
