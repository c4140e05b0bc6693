/*
 * Arms libfiu failure points for one test at a time: the constructor registers on_call as the
 * external callback of each named point and keeps its counters in one heap state reached through a
 * global pointer. The accessors read those counters, and the destructor disables the points and
 * frees the state. on_call counts each call of any armed point and, from the plan's target on,
 * either kills the process or fails with the plan's errno.
 */
#include "faults/fiu_injection.hpp"

#include <signal.h>
#include <stdint.h>
#include <string.h>

#include <cstdio>
#include <cstdlib>

// The real declarations, not the no-op macros fiu.h gives without FIU_ENABLE.
#define FIU_ENABLE 1
#include <fiu-control.h>
#include <fiu.h>
#include <fmt/format.h>

namespace velmora::faults {
namespace {

struct ArmedState {
  FaultPlan plan;
  long calls = 0;
  long failures = 0;
  std::string first_failed_point;
};

// libfiu's callback carries no user data, and only one injection is armed at a time.
ArmedState* armed = nullptr;

int on_call(const char* name, int* /*failnum*/, void** failinfo, unsigned int* /*flags*/) {
  if (armed == nullptr) {
    return 0;
  }
  // Counted from 1 over all points: with target 3, Once fails only the third call; FromThenOn
  // fails the third and each later one.
  const long n = ++armed->calls;
  const bool fire =
      armed->plan.mode == FaultMode::Once ? n == armed->plan.target : n >= armed->plan.target;
  if (!fire) {
    return 0;
  }
  if (armed->plan.action == FaultAction::Kill) {
    // SIGKILL cannot be caught, so nothing after this runs.
    raise(SIGKILL);
  }
  // The post-increment means only the first firing records its point name.
  if (armed->failures++ == 0) {
    armed->first_failed_point = name;
  }
  // The wrappers set errno from the failure information.
  *failinfo = reinterpret_cast<void*>(static_cast<intptr_t>(armed->plan.errno_value));
  return 1;
}

}  // namespace

FaultInjection::FaultInjection(const FaultPlan& plan) {
  if (armed != nullptr) {
    std::fputs("fault injection armed twice\n", stderr);
    std::abort();
  }
  // fiu_init runs once per process, however many injections are armed in turn.
  static bool initialised = false;
  if (!initialised) {
    fiu_init(0);
    initialised = true;
  }
  armed = new ArmedState{plan, 0, 0, {}};
  for (const auto& point : plan.points) {
    if (fiu_enable_external(point.c_str(), 1, nullptr, 0, on_call) != 0) {
      std::fprintf(stderr, "cannot enable %s\n", point.c_str());
      std::abort();
    }
  }
}

FaultInjection::~FaultInjection() {
  // armed is non-null here because the constructor aborts rather than arm a second time.
  for (const auto& point : armed->plan.points) {
    fiu_disable(point.c_str());
  }
  delete armed;
  armed = nullptr;
}

long FaultInjection::calls() const {
  return armed->calls;
}
long FaultInjection::failures() const {
  return armed->failures;
}
const std::string& FaultInjection::first_failed_point() const {
  return armed->first_failed_point;
}

std::string describe(const FaultPlan& plan) {
  std::string points;
  for (const auto& point : plan.points) {
    points += (points.empty() ? "" : ",") + point;
  }
  return fmt::format(
      "{} {} call {}{} ({})", points, plan.action == FaultAction::Kill ? "killed at" : "failing",
      plan.target, plan.mode == FaultMode::FromThenOn ? " and on" : "",
      plan.action == FaultAction::Kill ? "SIGKILL" : strerrorname_np(plan.errno_value));
}

}  // namespace velmora::faults
