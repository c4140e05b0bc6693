/*
 * One flag: set by blocking work, read and cleared once per frame by the window loop.
 */
#include "ui/window/blocking_work.hpp"

namespace velmora {
namespace {

bool work_ran = false;

}  // namespace

void blocking_work_ran() {
  work_ran = true;
}

bool take_blocking_work() {
  const bool ran = work_ran;
  work_ran = false;
  return ran;
}

}  // namespace velmora
