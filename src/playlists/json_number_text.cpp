/*
 * Turns numbers into text for JSON messages. shortest_double_text takes the shortest round-trip
 * digits that std::to_chars gives in scientific form and lays them out as a plain decimal while
 * the point falls within sixteen digits or at most four zeros after it, and in exponent form
 * otherwise. decimal_magnitude_at_least_one reads a number's digits and exponent without
 * converting it, so that a number too large or too small for a double can be told apart.
 */
#include "playlists/json_number_text.hpp"

#include <charconv>
#include <cstdint>
#include <cstdlib>

namespace velmora::json {

std::string shortest_double_text(double value) {
  char buffer[64];
  // With no precision, to_chars gives the shortest digits that read back as the same value, e.g.
  // 0.001 as "1e-03": digits "1", exponent -3.
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view scientific(buffer, static_cast<std::size_t>(written.ptr - buffer));

  // Take the scientific form apart: sign, significant digits, decimal exponent.
  std::string text;
  std::size_t i = 0;
  if (scientific[0] == '-') {
    text.push_back('-');
    i = 1;
  }
  const std::size_t e = scientific.find('e');
  std::string digits;
  for (; i < e; ++i) {
    if (scientific[i] != '.') {
      digits.push_back(scientific[i]);
    }
  }
  int exponent = 0;
  const char* exponent_begin = scientific.data() + e + 1;
  if (*exponent_begin == '+') {
    ++exponent_begin;
  }
  std::from_chars(exponent_begin, scientific.data() + scientific.size(), exponent);
  // Zero prints as "0e+00", so the sign pushed above still gives "-0.0".
  if (digits == "0") {
    return text + "0.0";
  }

  // `point` is where the decimal point falls after the first `point` digits.
  const int length = static_cast<int>(digits.size());
  const int point = exponent + 1;
  // For 12.0, "1.2e+01" gives digits "12" and point 2, so "12.0". For 0.001, point -2 gives "0."
  // then two zeros then "1". For 1e100, point 101 falls to the exponent form.
  if (point >= length && point <= 16) {
    text += digits;
    text.append(static_cast<std::size_t>(point - length), '0');
    text += ".0";
  } else if (point > 0 && point <= 16) {
    text += digits.substr(0, static_cast<std::size_t>(point));
    text.push_back('.');
    text += digits.substr(static_cast<std::size_t>(point));
  } else if (point > -5 && point <= 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-point), '0');
    text += digits;
  } else {
    text.push_back(digits[0]);
    if (length > 1) {
      text.push_back('.');
      text += digits.substr(1);
    }
    text.push_back('e');
    text += std::to_string(exponent);
  }
  return text;
}

bool decimal_magnitude_at_least_one(std::string_view number) {
  std::size_t i = number.starts_with('-') ? 1 : 0;
  // Position of the first non-zero digit relative to the decimal point: digits before the
  // point count up from 1, digits after it count down from 0.
  std::int64_t magnitude = 0;
  bool seen_nonzero = false;
  std::int64_t integer_digits = 0;
  for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
    if (seen_nonzero || number[i] != '0') {
      seen_nonzero = true;
      ++integer_digits;
    }
  }
  // "0.05" gives 0 here, then -1 for the zero after the point, so -1 + 0 < 1 and the result is
  // false.
  magnitude = integer_digits;
  if (i < number.size() && number[i] == '.') {
    ++i;
    for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
      if (!seen_nonzero) {
        if (number[i] != '0') {
          seen_nonzero = true;
        } else {
          --magnitude;
        }
      }
    }
  }
  // All digits zero: the value is zero whatever the exponent.
  if (!seen_nonzero) {
    return false;
  }
  std::int64_t exponent = 0;
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) {
      negative = number[i] == '-';
      ++i;
    }
    for (; i < number.size(); ++i) {
      // The cap keeps the exponent from overflowing however many digits follow.
      if (exponent < 1'000'000'000) {
        exponent = exponent * 10 + (number[i] - '0');
      }
    }
    if (negative) {
      exponent = -exponent;
    }
  }
  return magnitude + exponent >= 1;
}

}  // namespace velmora::json
