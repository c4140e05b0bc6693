#include "playlists/json_reader.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

#include "playlists/hex_digit.hpp"
#include "playlists/json_number_text.hpp"
#include "playlists/utf8.hpp"

namespace velmora::json {

namespace {

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

// Appends the found text quoted for a message: quotes, backslashes and control characters
// escaped. A found text may be as long as the file, so plain runs go in whole.
void append_quoted_for_message(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto is_plain = [](unsigned char c) {
    return c >= 0x20 && c != 0x7F && c != '"' && c != '\\';
  };
  // Room for the text, its quotes, the rest of the message and the path and place that
  // json_error_with_path adds, so that a long text is not copied again when the string grows.
  out.reserve(out.size() + text.size() + 512);
  out.push_back('"');
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (is_plain(c)) {
      continue;
    }
    out.append(text.data() + run_start, i - run_start);
    run_start = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        out += "\\u{";
        if (c >= 0x10) {
          out.push_back(kHex[c >> 4]);
        }
        out.push_back(kHex[c & 0xF]);
        out.push_back('}');
    }
  }
  out.append(text.data() + run_start, text.size() - run_start);
  out.push_back('"');
}

}  // namespace

bool Reader::fail_at(std::size_t index, std::string_view message) {
  return fail_at_with(index, std::string(message));
}

bool Reader::fail_at_with(std::size_t index, std::string message) {
  const std::string_view before(data_, std::min(index, size_));
  const std::size_t last_break = before.rfind('\n');
  const std::size_t line_start = last_break == std::string_view::npos ? 0 : last_break + 1;
  error_.message = std::move(message);
  error_.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  // Columns count from 1 for the byte itself; the end of the input sits after the last byte.
  error_.column = index < size_ ? index - line_start + 1 : size_ - line_start;
  error_.end_of_input = error_.message.starts_with("EOF while parsing");
  return false;
}

bool Reader::fail_end(std::string_view message) {
  return fail_at(size_, message);
}

bool Reader::fail_here(std::string_view message) {
  return fail_at(pos_, message);
}

bool Reader::read_string_rest(std::string& out, std::size_t start, std::size_t stop,
                              bool non_ascii) {
  out.assign(data_ + start, stop - start);
  pos_ = stop;
  for (;;) {
    if (pos_ == size_) {
      return fail_end(kEofString);
    }
    const auto c = static_cast<unsigned char>(data_[pos_]);
    if (c == '"') {
      ++pos_;
      break;
    }
    if (c != '\\') {
      return fail_at(pos_, kControlCharacter);
    }
    ++pos_;
    if (!decode_escape(out)) {
      return false;
    }
    const std::size_t run_start = pos_;
    pos_ = scan_plain(run_start, non_ascii);
    out.append(data_ + run_start, pos_ - run_start);
  }
  // Escapes always give whole UTF-8 sequences, so checking the result checks the raw bytes.
  if (non_ascii && !is_valid_utf8(out)) {
    return fail_at(pos_ - 1, kInvalidUnicode);
  }
  return true;
}

bool Reader::decode_escape(std::string& out) {
  if (pos_ == size_) {
    return fail_end(kEofString);
  }
  const char c = data_[pos_];
  switch (c) {
    case '"':
    case '\\':
    case '/':
      out.push_back(c);
      break;
    case 'b':
      out.push_back('\b');
      break;
    case 'f':
      out.push_back('\f');
      break;
    case 'n':
      out.push_back('\n');
      break;
    case 'r':
      out.push_back('\r');
      break;
    case 't':
      out.push_back('\t');
      break;
    case 'u':
      ++pos_;
      return decode_unicode_escape(out);
    default:
      return fail_at(pos_, kInvalidEscape);
  }
  ++pos_;
  return true;
}

bool Reader::read_hex4(std::uint32_t& value) {
  if (size_ - pos_ < 4) {
    return fail_end(kEofString);
  }
  value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_digit_value(static_cast<unsigned char>(data_[pos_]));
    if (digit < 0) {
      return fail_at(pos_, kInvalidEscape);
    }
    value = value * 16 + static_cast<std::uint32_t>(digit);
    ++pos_;
  }
  return true;
}

bool Reader::decode_unicode_escape(std::string& out) {
  std::uint32_t first;
  if (!read_hex4(first)) {
    return false;
  }
  if (first >= 0xDC00 && first <= 0xDFFF) {
    return fail_at(pos_ - 1, kLoneLeadingSurrogate);
  }
  if (first < 0xD800 || first > 0xDBFF) {
    append_utf8(out, first);
    return true;
  }
  // A leading surrogate must be followed at once by the escape of a trailing one.
  for (const char expected : {'\\', 'u'}) {
    if (pos_ == size_) {
      return fail_end(kEofString);
    }
    if (data_[pos_] != expected) {
      return fail_at(pos_, kUnexpectedEndOfHexEscape);
    }
    ++pos_;
  }
  std::uint32_t second;
  if (!read_hex4(second)) {
    return false;
  }
  if (second < 0xDC00 || second > 0xDFFF) {
    return fail_at(pos_ - 1, kLoneLeadingSurrogate);
  }
  append_utf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
  return true;
}

bool Reader::skip_string() {
  ++pos_;
  bool non_ascii = false;  // skipped strings need not be UTF-8
  for (;;) {
    pos_ = scan_plain(pos_, non_ascii);
    if (pos_ == size_) {
      return fail_end(kEofString);
    }
    const char c = data_[pos_];
    if (c == '"') {
      ++pos_;
      return true;
    }
    if (c != '\\') {
      return fail_at(pos_, kControlCharacter);
    }
    ++pos_;
    if (pos_ == size_) {
      return fail_end(kEofString);
    }
    switch (data_[pos_]) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        ++pos_;
        break;
      case 'u': {
        ++pos_;
        std::uint32_t ignored;
        if (!read_hex4(ignored)) {
          return false;
        }
        break;
      }
      default:
        return fail_at(pos_, kInvalidEscape);
    }
  }
}

bool Reader::skip_ident(std::string_view rest) {
  ++pos_;
  for (const char expected : rest) {
    if (pos_ == size_) {
      return fail_end(kEofValue);
    }
    if (data_[pos_] != expected) {
      return fail_at(pos_, kExpectedIdent);
    }
    ++pos_;
  }
  return true;
}

// The digits a fraction or an exponent must have at least one of.
bool Reader::skip_digits() {
  if (pos_ == size_) {
    return fail_end(kEofValue);
  }
  if (!is_digit(data_[pos_])) {
    return fail_at(pos_, kInvalidNumber);
  }
  while (pos_ < size_ && is_digit(data_[pos_])) {
    ++pos_;
  }
  return true;
}

bool Reader::skip_number(bool& integer) {
  integer = true;
  if (data_[pos_] == '-') {
    ++pos_;
  }
  if (pos_ == size_) {
    return fail_end(kEofValue);
  }
  if (data_[pos_] == '0') {
    ++pos_;
    if (pos_ < size_ && is_digit(data_[pos_])) {
      return fail_at(pos_, kInvalidNumber);
    }
  } else if (is_digit(data_[pos_])) {
    while (pos_ < size_ && is_digit(data_[pos_])) {
      ++pos_;
    }
  } else {
    return fail_at(pos_, kInvalidNumber);
  }
  if (pos_ < size_ && data_[pos_] == '.') {
    integer = false;
    ++pos_;
    if (!skip_digits()) {
      return false;
    }
  }
  if (pos_ < size_ && (data_[pos_] == 'e' || data_[pos_] == 'E')) {
    integer = false;
    ++pos_;
    if (pos_ < size_ && (data_[pos_] == '+' || data_[pos_] == '-')) {
      ++pos_;
    }
    if (!skip_digits()) {
      return false;
    }
  }
  return true;
}

// Any value that is not an array or an object; the caller has seen its first byte.
bool Reader::skip_scalar() {
  switch (data_[pos_]) {
    case '"':
      return skip_string();
    case 't':
      return skip_ident("rue");
    case 'f':
      return skip_ident("alse");
    case 'n':
      return skip_ident("ull");
    default:
      if (data_[pos_] == '-' || is_digit(data_[pos_])) {
        bool integer;
        return skip_number(integer);
      }
      return fail_here(kExpectedValue);
  }
}

bool Reader::expect_colon() {
  const int next = peek();
  if (next == ':') {
    ++pos_;
    return true;
  }
  if (next == kEnd) {
    return fail_end(kEofObject);
  }
  return fail_here(kExpectedColon);
}

bool Reader::finish() {
  if (peek() != kEnd) {
    return fail_here(kTrailingCharacters);
  }
  return true;
}

bool Reader::skip_value() {
  // One byte per open array or object, so depth costs memory, not stack.
  std::string& open = skip_stack_;
  open.clear();
  for (;;) {
    // A value begins here.
    int next = peek();
    if (next == kEnd) {
      return fail_end(kEofValue);
    }
    if (next == '[') {
      ++pos_;
      next = peek();
      if (next == kEnd) {
        return fail_end(kEofList);
      }
      if (next != ']') {
        open.push_back('[');
        continue;
      }
      ++pos_;
    } else if (next == '{') {
      ++pos_;
      next = peek();
      if (next == kEnd) {
        return fail_end(kEofObject);
      }
      if (next != '}') {
        if (next != '"') {
          return fail_here(kKeyMustBeAString);
        }
        if (!skip_string() || !expect_colon()) {
          return false;
        }
        open.push_back('{');
        continue;
      }
      ++pos_;
    } else if (!skip_scalar()) {
      return false;
    }

    // A value ended: close finished containers until one expects another item.
    for (;;) {
      if (open.empty()) {
        return true;
      }
      const bool in_array = open.back() == '[';
      next = peek();
      if (next == (in_array ? ']' : '}')) {
        ++pos_;
        open.pop_back();
        continue;
      }
      if (next == kEnd) {
        return fail_end(in_array ? kEofList : kEofObject);
      }
      if (next != ',') {
        return fail_here(in_array ? kExpectedListCommaOrEnd : kExpectedObjectCommaOrEnd);
      }
      ++pos_;
      next = peek();
      if (next == (in_array ? ']' : '}')) {
        return fail_here(kTrailingComma);
      }
      if (next == kEnd) {
        return fail_end(kEofValue);
      }
      if (!in_array) {
        if (next != '"') {
          return fail_here(kKeyMustBeAString);
        }
        if (!skip_string() || !expect_colon()) {
          return false;
        }
      }
      break;
    }
  }
}

bool Reader::describe_number(std::size_t start, bool integer, std::string& found) {
  const char* const first = data_ + start;
  const char* const last = data_ + pos_;
  if (integer) {
    if (*first != '-') {
      std::uint64_t value;
      if (std::from_chars(first, last, value).ec == std::errc{}) {
        found = "integer `" + std::to_string(value) + "`";
        return true;
      }
    } else {
      std::int64_t value;
      // Minus zero is no integer: it is told as the floating point value it reads as.
      if (std::from_chars(first, last, value).ec == std::errc{} && value != 0) {
        found = "integer `" + std::to_string(value) + "`";
        return true;
      }
    }
  }
  double value = 0;
  const auto result = std::from_chars(first, last, value);
  if (result.ec == std::errc::result_out_of_range) {
    if (decimal_magnitude_at_least_one(std::string_view(first, pos_ - start))) {
      return fail_at(pos_ - 1, kNumberOutOfRange);
    }
    value = *first == '-' ? -0.0 : 0.0;
  }
  found = "floating point `" + shortest_double_text(value) + "`";
  return true;
}

bool Reader::fail_invalid_type(std::string_view expected) {
  // The message is built in place: a found string may be as long as the file, and every copy of
  // it would be memory the size of the file.
  std::string message = "invalid type: ";
  std::string found;
  const std::size_t start = pos_;
  switch (data_[pos_]) {
    case 'n':
      if (!skip_ident("ull")) {
        return false;
      }
      found = "null";
      break;
    case 't':
      if (!skip_ident("rue")) {
        return false;
      }
      found = "boolean `true`";
      break;
    case 'f':
      if (!skip_ident("alse")) {
        return false;
      }
      found = "boolean `false`";
      break;
    case '"': {
      message += "string ";
      // A string without escapes is quoted straight from the input, which saves decoding a
      // copy of it; its bytes must still be UTF-8, as read_string would have them.
      bool non_ascii = false;
      const std::size_t stop = scan_plain(pos_ + 1, non_ascii);
      const std::string_view plain(data_ + pos_ + 1, stop - pos_ - 1);
      if (stop < size_ && data_[stop] == '"' && (!non_ascii || is_valid_utf8(plain))) {
        pos_ = stop + 1;
        append_quoted_for_message(message, plain);
        break;
      }
      std::string text;
      if (!read_string(text)) {
        return false;
      }
      append_quoted_for_message(message, text);
      break;
    }
    case '[':
      ++pos_;
      found = "sequence";
      break;
    case '{':
      ++pos_;
      found = "map";
      break;
    default: {
      if (data_[pos_] != '-' && !is_digit(data_[pos_])) {
        return fail_here(kExpectedValue);
      }
      bool integer;
      if (!skip_number(integer) || !describe_number(start, integer, found)) {
        return false;
      }
    }
  }
  message += found;
  message += ", expected ";
  message += expected;
  return fail_at_with(pos_ - 1, std::move(message));
}

}  // namespace velmora::json
