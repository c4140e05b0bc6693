#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "playlists/device_json.hpp"
#include "playlists/utf8.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora::json {

// The reader's own failure texts. Users see them inside plan errors, so they never change.
inline constexpr std::string_view kEofList = "EOF while parsing a list";
inline constexpr std::string_view kEofObject = "EOF while parsing an object";
inline constexpr std::string_view kEofString = "EOF while parsing a string";
inline constexpr std::string_view kEofValue = "EOF while parsing a value";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr std::string_view kExpectedIdent = "expected ident";
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kKeyMustBeAString = "key must be a string";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kInvalidUnicode = "invalid unicode code point";
inline constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kLoneLeadingSurrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";

// Scans JSON text held in memory with a byte index. Every reading function returns false
// after a failure, which it records once; callers only pass the false upwards.
//
// A failure's place is the byte that could not be accepted (for a value of the wrong type and
// for a string that is not UTF-8, its last byte), or the end of the input for the "EOF while
// parsing" failures.
class Reader {
 public:
  static constexpr int kEnd = -1;

  explicit Reader(std::string_view input) : data_(input.data()), size_(input.size()) {}

  // Skips whitespace and gives the next byte without taking it, or kEnd.
  int peek() {
    while (pos_ < size_) {
      const auto c = static_cast<unsigned char>(data_[pos_]);
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
        return c;
      }
      ++pos_;
    }
    return kEnd;
  }
  void take() { ++pos_; }
  std::size_t place() const { return pos_; }
  std::size_t remaining() const { return size_ - pos_; }

  // At an opening quote: reads the string, decoding escapes; the result must be UTF-8.
  bool read_string(std::string& out) {
    const std::size_t start = ++pos_;
    bool non_ascii = false;
    const std::size_t stop = scan_plain(start, non_ascii);
    if (stop < size_ && data_[stop] == '"') {
      // No escape: the bytes are checked where they stand, before they are copied.
      const std::string_view plain(data_ + start, stop - start);
      if (non_ascii && !is_valid_utf8(plain)) {
        return fail_at(stop, kInvalidUnicode);
      }
      out.assign(plain);
      pos_ = stop + 1;
      return true;
    }
    return read_string_rest(out, start, stop, non_ascii);
  }

  // At an opening quote: reads an object key. The view lives until the next key is read.
  bool read_key(std::string_view& out) {
    const std::size_t start = ++pos_;
    bool non_ascii = false;
    const std::size_t stop = scan_plain(start, non_ascii);
    if (stop < size_ && data_[stop] == '"' && !non_ascii) {
      out = std::string_view(data_ + start, stop - start);
      pos_ = stop + 1;
      return true;
    }
    if (!read_string_rest(key_scratch_, start, stop, non_ascii)) {
      return false;
    }
    out = key_scratch_;
    return true;
  }

  // A value that must be a string.
  bool read_text(std::string& out) {
    const int next = peek();
    if (next == '"') {
      return read_string(out);
    }
    if (next == kEnd) {
      return fail_end(kEofValue);
    }
    return fail_invalid_type("a string");
  }

  // Skips any well-formed value, nested to any depth, without recursion.
  bool skip_value();
  // After an object key.
  bool expect_colon();
  // Only whitespace may follow the value.
  bool finish();
  // At the first byte of a value of the wrong type: fails with "invalid type: {found},
  // expected {expected}", or with the syntax failure met while reading that value.
  bool fail_invalid_type(std::string_view expected);

  bool fail_at(std::size_t index, std::string_view message);
  bool fail_at_with(std::size_t index, std::string message);
  bool fail_end(std::string_view message);
  // At the byte at the current place, or at the end when none is left.
  bool fail_here(std::string_view message);

  JsonError& error() { return error_; }

 private:
  // The first index from `i` on that holds '"', '\\' or a control byte (or the end). Sets
  // `non_ascii` when a byte above 0x7F lies before it.
  std::size_t scan_plain(std::size_t i, bool& non_ascii) const {
#if defined(__SSE2__)
    // Sixteen bytes a step; what is left goes on to the word and the byte steps below.
    {
      const __m128i quote = _mm_set1_epi8('"');
      const __m128i backslash = _mm_set1_epi8('\\');
      const __m128i below_space = _mm_set1_epi8(0x1F);
      while (size_ - i >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data_ + i));
        // A byte is below 0x20 when the unsigned minimum with 0x1F leaves it as it is.
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)),
            _mm_cmpeq_epi8(_mm_min_epu8(chunk, below_space), chunk));
        const auto special_bits = static_cast<unsigned>(_mm_movemask_epi8(special));
        const auto high_bits = static_cast<unsigned>(_mm_movemask_epi8(chunk));
        if (special_bits != 0) {
          const int bytes_before = std::countr_zero(special_bits);
          non_ascii = non_ascii || (high_bits & ((1u << bytes_before) - 1)) != 0;
          return i + static_cast<std::size_t>(bytes_before);
        }
        non_ascii = non_ascii || high_bits != 0;
        i += 16;
      }
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
      constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
      constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
      std::uint64_t high = 0;
      while (size_ - i >= 8) {
        std::uint64_t word;
        std::memcpy(&word, data_ + i, 8);
        const std::uint64_t quote = word ^ (kOnes * '"');
        const std::uint64_t backslash = word ^ (kOnes * '\\');
        // Each term flags the bytes that are zero (below 0x20), exactly up to its lowest flag.
        const std::uint64_t special = ((quote - kOnes) & ~quote & kHighs) |
                                      ((backslash - kOnes) & ~backslash & kHighs) |
                                      ((word - kOnes * 0x20) & ~word & kHighs);
        if (special != 0) {
          const int bytes_before = std::countr_zero(special) / 8;
          if (bytes_before > 0) {
            high |= word & (~std::uint64_t{0} >> (64 - 8 * bytes_before));
          }
          non_ascii = non_ascii || (high & kHighs) != 0;
          return i + static_cast<std::size_t>(bytes_before);
        }
        high |= word;
        i += 8;
      }
      non_ascii = non_ascii || (high & kHighs) != 0;
    }
    for (; i < size_; ++i) {
      const auto c = static_cast<unsigned char>(data_[i]);
      if (c == '"' || c == '\\' || c < 0x20) {
        break;
      }
      if (c >= 0x80) {
        non_ascii = true;
      }
    }
    return i;
  }

  bool read_string_rest(std::string& out, std::size_t start, std::size_t stop, bool non_ascii);
  bool decode_escape(std::string& out);
  bool decode_unicode_escape(std::string& out);
  bool read_hex4(std::uint32_t& value);
  bool skip_string();
  bool skip_ident(std::string_view rest);
  bool skip_number(bool& integer);
  bool skip_digits();
  bool skip_scalar();
  bool describe_number(std::size_t start, bool integer, std::string& found);

  const char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::string key_scratch_;
  std::string skip_stack_;
  JsonError error_;
};

}  // namespace velmora::json
