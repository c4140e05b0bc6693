#pragma once

#include <string>
#include <string_view>

namespace velmora::json {

// A double in its shortest round-trip digits: "12.0", "0.001", "1e100", "-1.5e-7", "-0.0".
std::string shortest_double_text(double value);

// For a well-formed JSON number: whether its absolute value is at least 1. Tells an overflow
// from an underflow when the number does not fit a double.
bool decimal_magnitude_at_least_one(std::string_view number);

}  // namespace velmora::json
