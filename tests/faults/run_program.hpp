#pragma once

#include "support/run_program.hpp"

namespace velmora::faults {

using velmora::testing::ProgramResult;
using velmora::testing::run_program;

}  // namespace velmora::faults
