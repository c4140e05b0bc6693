/*
 * Checks the device playlist JSON readers and writers declared in device_json.hpp. Parameterized
 * tables feed inputs to read_all_songs and read_pl_txt. Failing inputs must give an exact message
 * with its line and column, plus a flag telling whether the input simply ran out. Valid inputs in
 * object form, array form or both must give the expected records, with unknown keys skipped. The
 * writers are pinned to exact bytes and read back through files in a temporary directory. The last
 * group moves single bytes across every offset of a string to check where the string scanner
 * reports its failures.
 */
#include "playlists/device_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace velmora {
namespace {

// Picks which reader failure_of calls: AllSongsFile goes to read_all_songs, PlTxtFile goes to
// read_pl_txt.
enum class Format { AllSongsFile, PlTxtFile };

// One row of the failure table. The expected message and end-of-input flag are compared exactly
// against the JsonError that the chosen reader returns.
struct FailureCase {
  // Turned into the gtest case name by case_name, so two labels that differ only in punctuation or
  // spaces would give the same name.
  const char* label;
  Format format;
  std::string input;
  // Compared with JsonError::text(), so it includes the " at line L column C" suffix. Columns
  // count the bytes read on the current line, and the column is 0 when no byte has been read yet.
  std::string text;  // the whole failure text, place included
  // True only for rows where the input stops before the value is complete; every "EOF while
  // parsing" row sets it.
  bool end_of_input = false;
};

// Gives the failure of reading `input`, or nothing when the read succeeded.
std::optional<JsonError> failure_of(Format format, std::string_view input) {
  // Only the error matters here: a successful read gives nullopt and its record is discarded. The
  // call site then fails with "accepted:" followed by the input.
  if (format == Format::AllSongsFile) {
    auto result = read_all_songs(input);
    if (result) {
      return std::nullopt;
    }
    return result.error();
  }
  auto result = read_pl_txt(input);
  if (result) {
    return std::nullopt;
  }
  return result.error();
}

// One-letter aliases keep each table row short; they are used only in the FailureCase rows.
constexpr Format A = Format::AllSongsFile;
constexpr Format P = Format::PlTxtFile;

// Prefixes that put the value under test where a text, a song list or a song is expected.
const std::string kNum = R"({"musicNum":)";                    // 12 bytes
// The value after "musicList": starts at column 29, which is where a wrong-typed song list is
// reported.
const std::string kList = R"({"musicNum":"1","musicList":)";   // 28 bytes
// The first song starts at column 30, so "null" put here ends at column 33, as in the "null for a
// song" row.
const std::string kSong = R"({"musicNum":"1","musicList":[)";  // 29 bytes
// Closes the list and the record after the song under test, so that any failure comes from the
// song itself.
const std::string kSongEnd = "]}";

const std::vector<FailureCase> kFailures = {
    // Where a value must begin.
    {"empty file", A, "", "EOF while parsing a value at line 1 column 0", true},
    {"whitespace only", A, " \n\t\r\n  ", "EOF while parsing a value at line 3 column 2", true},
    {"empty PL.TXT", P, "", "EOF while parsing a value at line 1 column 0", true},
    {"byte-order mark", A, "\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
    {"byte that starts no value", A, kNum + "+1}", "expected value at line 1 column 13"},
    {"value missing after a key", A, kNum + "}", "expected value at line 1 column 13"},

    // Wrong types, with the description of what was found.
    {"number for a text", A, kNum + "12}",
     "invalid type: integer `12`, expected a string at line 1 column 14"},
    {"negative integer", A, kNum + "-12}",
     "invalid type: integer `-12`, expected a string at line 1 column 15"},
    {"largest unsigned integer", A, kNum + "18446744073709551615}",
     "invalid type: integer `18446744073709551615`, expected a string at line 1 column 32"},
    {"integer above the unsigned range", A, kNum + "18446744073709551616}",
     "invalid type: floating point `1.8446744073709552e19`, expected a string at line 1 column "
     "32"},
    {"smallest signed integer", A, kNum + "-9223372036854775808}",
     "invalid type: integer `-9223372036854775808`, expected a string at line 1 column 32"},
    {"integer below the signed range", A, kNum + "-9223372036854775809}",
     "invalid type: floating point `-9.223372036854776e18`, expected a string at line 1 column "
     "32"},
    {"minus zero", A, kNum + "-0}",
     "invalid type: floating point `-0.0`, expected a string at line 1 column 14"},
    {"fraction", A, kNum + "1.5}",
     "invalid type: floating point `1.5`, expected a string at line 1 column 15"},
    {"exponent", A, kNum + "1E5}",
     "invalid type: floating point `100000.0`, expected a string at line 1 column 15"},
    {"small fraction", A, kNum + "0.00012}",
     "invalid type: floating point `0.00012`, expected a string at line 1 column 19"},
    {"large exponent", A, kNum + "2.5e+100}",
     "invalid type: floating point `2.5e100`, expected a string at line 1 column 20"},
    {"underflow to zero", A, kNum + "-1e-400}",
     "invalid type: floating point `-0.0`, expected a string at line 1 column 19"},
    {"number too large for a double", A, kNum + "1e400}",
     "number out of range at line 1 column 17"},
    {"long integer too large for a double", A, kNum + std::string(400, '9') + "}",
     "number out of range at line 1 column 412"},
    {"null for a text", A, kNum + "null}",
     "invalid type: null, expected a string at line 1 column 16"},
    {"true for a text", A, kNum + "true}",
     "invalid type: boolean `true`, expected a string at line 1 column 16"},
    {"false for a text", A, kNum + "false}",
     "invalid type: boolean `false`, expected a string at line 1 column 17"},
    {"array for a text", A, kNum + "[]}",
     "invalid type: sequence, expected a string at line 1 column 13"},
    {"object for a text", A, kNum + "{}}",
     "invalid type: map, expected a string at line 1 column 13"},
    {"string for a record", A, R"("a\"b\\c\td")",
     R"(invalid type: string "a\"b\\c\td", expected struct AllSongs at line 1 column 12)"},
    {"control character in a described string", A, R"("\u001b\u0000")",
     R"(invalid type: string "\u{1b}\0", expected struct AllSongs at line 1 column 14)"},
    {"number for a record", A, "7",
     "invalid type: integer `7`, expected struct AllSongs at line 1 "
     "column 1"},
    {"object for a song list", A, kList + "{}}",
     "invalid type: map, expected a sequence at line 1 column 29"},
    {"text for a song list", A, kList + R"("x"})",
     R"(invalid type: string "x", expected a sequence at line 1 column 31)"},
    {"null for a song", A, kSong + "null" + kSongEnd,
     "invalid type: null, expected struct SongRef at line 1 column 33"},
    {"object for PL.TXT", P, R"({"sortId":"1"})",
     "invalid type: map, expected a sequence at line 1 column 1"},
    {"null for an entry", P, "[null]",
     "invalid type: null, expected struct PlTxtEntry at line 1 column 5"},
    {"number for an entry text", P,
     R"([{"sortId":5,"playListId":"1","musicNum":"1","playListName":"a"}])",
     "invalid type: integer `5`, expected a string at line 1 column 12"},

    // Records in object form.
    {"no keys at all", A, "{}", "missing field `musicNum` at line 1 column 2"},
    {"no song count", A, R"({"musicList":[]})", "missing field `musicNum` at line 1 column 16"},
    {"no song list", A, R"({"musicNum":"1"})", "missing field `musicList` at line 1 column 16"},
    {"song without key", A, kSong + R"({"index":"a"})" + kSongEnd,
     "missing field `key` at line 1 column 42"},
    {"entry without name", P, R"([{"sortId":"1","playListId":"2","musicNum":"3"}])",
     "missing field `playListName` at line 1 column 47"},
    {"song with index twice, same value", A, kSong + R"({"index":"a","index":"a"})" + kSongEnd,
     "duplicate field `index` at line 1 column 49"},
    {"duplicate found before a missing key", A, R"({"musicNum":"1","musicNum":"2"})",
     "duplicate field `musicNum` at line 1 column 26"},
    {"escaped spelling of a key seen before", A,
     kSong + R"({"index":"a","\u0069ndex":"b"})" + kSongEnd,
     "duplicate field `index` at line 1 column 54"},
    {"key not followed by a colon", A, R"({"musicNum" "1"})", "expected `:` at line 1 column 13"},
    {"value not followed by comma or brace", A, R"({"musicNum":"1" "musicList":[]})",
     "expected `,` or `}` at line 1 column 17"},
    {"comma before closing brace", A, R"({"musicNum":"1",})", "trailing comma at line 1 column 17"},
    {"key without quotes", A, "{musicNum:1}", "key must be a string at line 1 column 2"},
    {"number as key after a comma", A, R"({"musicNum":"1",5:1})",
     "key must be a string at line 1 column 17"},

    // Records in array form.
    {"empty array for a record", A, "[]",
     "invalid length 0, expected struct AllSongs with 2 elements at line 1 column 2"},
    {"song count only", A, R"(["1"])",
     "invalid length 1, expected struct AllSongs with 2 elements at line 1 column 5"},
    {"song of one text", A, kSong + R"(["a"])" + kSongEnd,
     "invalid length 1, expected struct SongRef with 2 elements at line 1 column 34"},
    {"entry of three texts", P, R"([["a","b","c"]])",
     "invalid length 3, expected struct PlTxtEntry with 4 elements at line 1 column 14"},
    {"song of three texts", A, kSong + R"(["a","b","c"])" + kSongEnd,
     "trailing characters at line 1 column 39"},
    {"song with a comma after its last text", A, kSong + R"(["a","b",])" + kSongEnd,
     "trailing comma at line 1 column 39"},
    {"song with a further value without comma", A, kSong + R"(["a","b" "c"])" + kSongEnd,
     "trailing characters at line 1 column 39"},
    {"song texts without comma", A, kSong + R"(["a" "b"])" + kSongEnd,
     "expected `,` or `]` at line 1 column 35"},
    {"comma before the first text", A, kSong + R"([,"a","b"])" + kSongEnd,
     "expected value at line 1 column 31"},
    {"comma directly before closing bracket in a record", A, kSong + R"(["a",])" + kSongEnd,
     "trailing comma at line 1 column 35"},

    // Lists.
    {"comma before closing bracket in the song list", A,
     kSong + R"({"index":"a","key":"b"},)" + kSongEnd, "trailing comma at line 1 column 54"},
    {"songs without comma", A, kSong + R"(["a","b"] ["c","d"])" + kSongEnd,
     "expected `,` or `]` at line 1 column 40"},
    {"comma before closing bracket in PL.TXT", P, R"([["1","2","3","4"],])",
     "trailing comma at line 1 column 20"},

    // Literals.
    {"misspelled true", A, kNum + "tru}", "expected ident at line 1 column 16"},
    {"misspelled null where a record is expected", P, "[nil]", "expected ident at line 1 column 3"},
    {"misspelled false in a skipped value", A, R"({"x":fals})",
     "expected ident at line 1 column 10"},

    // Numbers.
    {"leading zero", A, kNum + "01}", "invalid number at line 1 column 14"},
    {"minus without digits", A, kNum + "-a}", "invalid number at line 1 column 14"},
    {"point without digits", A, kNum + "1.}", "invalid number at line 1 column 15"},
    {"exponent without digits", A, kNum + "1e+}", "invalid number at line 1 column 16"},
    {"bad number in a skipped value", A, R"({"x":[1.e5]})", "invalid number at line 1 column 9"},

    // Strings.
    {"unknown escape", A, kNum + R"("\x"})", "invalid escape at line 1 column 15"},
    {"\\u with a non-hexadecimal digit", A, kNum + R"("\u12G4"})",
     "invalid escape at line 1 column 18"},
    {"unknown escape in a skipped string", A, R"({"x":"\q"})", "invalid escape at line 1 column 8"},
    {"raw tab in a string", A, kNum + "\"a\tb\"}",
     "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 15"},
    {"raw line feed in a string", A, kNum + "\"a\nb\"}",
     "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 15"},
    {"raw control byte in a skipped string", A, "{\"x\":\"\x01\"}",
     "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 7"},
    {"invalid UTF-8 in a text", A, kNum + "\"\xFF\"}",
     "invalid unicode code point at line 1 column 15"},
    {"overlong UTF-8 in a text", A, kNum + "\"\xC0\xAF\"}",
     "invalid unicode code point at line 1 column 16"},
    {"UTF-8 of a surrogate in a text", A, kNum + "\"\xED\xA0\x80\"}",
     "invalid unicode code point at line 1 column 17"},
    {"truncated UTF-8 before an escape", A, kNum + "\"\xC3\\n\"}",
     "invalid unicode code point at line 1 column 17"},
    {"invalid UTF-8 in a key", A, "{\"\xFF\":1}", "invalid unicode code point at line 1 column 4"},
    {"invalid UTF-8 in a described string", A, "\"\xFF\"",
     "invalid unicode code point at line 1 column 3"},
    {"lone trailing surrogate", A, kNum + R"("\uDC00"})",
     "lone leading surrogate in hex escape at line 1 column 19"},
    {"leading surrogate followed by a non-trailing escape", A, kNum + R"("\uD800\u0041"})",
     "lone leading surrogate in hex escape at line 1 column 25"},
    {"leading surrogate followed by a letter", A, kNum + R"("\uD800x"})",
     "unexpected end of hex escape at line 1 column 20"},
    {"leading surrogate followed by another escape", A, kNum + R"("\uD800\n"})",
     "unexpected end of hex escape at line 1 column 21"},
    {"leading surrogate ending the string", A, kNum + R"("\uD83D"})",
     "unexpected end of hex escape at line 1 column 20"},

    // The input ends early.
    {"end after opening brace", A, "{", "EOF while parsing an object at line 1 column 1", true},
    {"end after a key", A, R"({"musicNum")", "EOF while parsing an object at line 1 column 11",
     true},
    {"end after a colon", A, kNum, "EOF while parsing a value at line 1 column 12", true},
    {"end after a value in an object", A, R"({"musicNum":"1")",
     "EOF while parsing an object at line 1 column 15", true},
    {"end after a comma in an object", A, R"({"musicNum":"1",)",
     "EOF while parsing a value at line 1 column 16", true},
    {"end inside a string", A, kNum + R"("abc)", "EOF while parsing a string at line 1 column 16",
     true},
    {"end inside an escape", A, kNum + R"("\u00)", "EOF while parsing a string at line 1 column 17",
     true},
    {"end after a leading surrogate", A, kNum + R"("\uD800)",
     "EOF while parsing a string at line 1 column 19", true},
    {"end inside a key", A, R"({"musi)", "EOF while parsing a string at line 1 column 6", true},
    {"end inside a literal", A, kNum + "nul", "EOF while parsing a value at line 1 column 15",
     true},
    {"end inside a number", A, kNum + "1.", "EOF while parsing a value at line 1 column 14", true},
    {"end after opening bracket", P, "[", "EOF while parsing a list at line 1 column 1", true},
    {"end after an item", A, kSong + R"({"index":"a","key":"b"})",
     "EOF while parsing a list at line 1 column 52", true},
    {"end after a comma in a list", A, kSong + R"({"index":"a","key":"b"},)",
     "EOF while parsing a value at line 1 column 53", true},
    {"end inside a record in array form", A, kSong + R"(["a")",
     "EOF while parsing a list at line 1 column 33", true},
    {"end after the last value of a record in array form", A, kSong + R"(["a","b")",
     "EOF while parsing a list at line 1 column 37", true},
    {"end after a comma after the last value of a record", A, kSong + R"(["a","b",)",
     "EOF while parsing a value at line 1 column 38", true},
    {"end inside a skipped array", A, R"({"x":[1,[)", "EOF while parsing a list at line 1 column 9",
     true},
    {"end inside a skipped object", A, R"({"x":{"a":1)",
     "EOF while parsing an object at line 1 column 11", true},
    {"end after a line break", A, "{\n", "EOF while parsing an object at line 2 column 0", true},

    // Unknown keys: any value, which must be well-formed.
    {"skipped array not closed properly", A, R"({"x":[1}})",
     "expected `,` or `]` at line 1 column 8"},
    {"skipped object not closed properly", A, R"({"x":{"a":1]})",
     "expected `,` or `}` at line 1 column 12"},
    {"comma before closing bracket in a skipped array", A, R"({"x":[1,]})",
     "trailing comma at line 1 column 9"},
    {"comma before closing brace in a skipped object", A, R"({"x":{"a":1,}})",
     "trailing comma at line 1 column 13"},
    {"skipped object with a number key", A, R"({"x":{1:2}})",
     "key must be a string at line 1 column 7"},
    {"skipped object key without colon", A, R"({"x":{"a" 2}})", "expected `:` at line 1 column 11"},

    // After the value.
    {"byte after the record", A, R"({"musicNum":"1","musicList":[]} x)",
     "trailing characters at line 1 column 33"},
    {"second PL.TXT array", P, "[],[]", "trailing characters at line 1 column 3"},
    {"line counting", A, "{\n  \"musicNum\": 12\n}",
     "invalid type: integer `12`, expected a string at line 2 column 16"},
    {"column after a carriage return and line feed", A, "{\r\n\"musicNum\":\r\n  x}",
     "expected value at line 3 column 3"},
};

// Empty fixture; each instance gets one FailureCase through GetParam().
class ReadFailure : public ::testing::TestWithParam<FailureCase> {};

// Runs every kFailures row through failure_of and checks both the message and the end-of-input
// flag.
TEST_P(ReadFailure, GivesTheExactTextAndKind) {
  const FailureCase& c = GetParam();
  const auto error = failure_of(c.format, c.input);
  // ASSERT rather than EXPECT, so an input that was wrongly accepted stops the case before error
  // is dereferenced.
  ASSERT_TRUE(error.has_value()) << "accepted: " << c.input;
  EXPECT_EQ(error->text(), c.text);
  // Separates input that is cut short from input that is malformed. Two rows can share a message
  // prefix but differ in this flag, for example "EOF while parsing a value" against "expected
  // value".
  EXPECT_EQ(error->end_of_input, c.end_of_input);
}

// gtest accepts only letters, digits and underscores in parameter names, so each other byte
// becomes '_'. For example, "empty PL.TXT" becomes "empty_PL_TXT".
std::string case_name(const ::testing::TestParamInfo<FailureCase>& info) {
  std::string name;
  for (const char ch : std::string_view(info.param.label)) {
    // The cast to unsigned char keeps bytes at or above 0x80 inside the range that std::isalnum is
    // defined for.
    name.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_');
  }
  return name;
}

// The prefix "Messages" together with case_name gives each row its own test name, such as
// Messages/ReadFailure.empty_file.
INSTANTIATE_TEST_SUITE_P(Messages, ReadFailure, ::testing::ValuesIn(kFailures), case_name);

// Reading valid files.

struct AllSongsCase {
  // Becomes the test name through all_songs_case_name, under the same rules as case_name.
  const char* label;
  std::string input;
  // Compared with the whole AllSongs record by operator==, covering the count text and every song
  // in order.
  AllSongs expected;
};

// The first braces hold the musicNum text and the second hold the songs in order, matching the
// fields music_num and music_list read later. Several rows in different spellings must all give
// this same record.
const AllSongs kTwoSongs = {"2", {{"I1", "K1"}, {"I2", "K2"}}};

const std::vector<AllSongsCase> kAllSongsCases = {
    {"objects",
     R"({"musicNum":"2","musicList":[{"index":"I1","key":"K1"},{"index":"I2","key":"K2"}]})",
     kTwoSongs},
    {"keys in another order with an unknown nested key",
     R"({"musicList":[{"key":"K1","index":"I1"},{"index":"I2","key":"K2"}],)"
     R"("extra":[{"a":[1,-2.5e3,{"b":null}]},true,false,"s\"\\\/\b\f\n\r\t\u00e9"],"musicNum":"2"})",
     kTwoSongs},
    {"array forms", R"(["2",[["I1","K1"],["I2","K2"]]])", kTwoSongs},
    {"array and object forms mixed",
     R"({"musicNum":"2","musicList":[["I1","K1"],{"index":"I2","key":"K2"}]})", kTwoSongs},
    {"whitespace around every token",
     " \r\n\t{ \"musicNum\" : \"2\" ,\n \"musicList\" : [ [ \"I1\" , "
     "\"K1\" ] , { \"index\" : \"I2\" , \"key\" : \"K2\" } ] } \n",
     kTwoSongs},
    {"escaped letters in keys",
     R"({"\u006dusicNum":"2","music\u004cist":[{"\u0069ndex":"I1","k\u0065y":"K1"},{"index":"I2","key":"K2"}]})",
     kTwoSongs},
    {"escapes in values",
     R"({"musicNum":"0","musicList":[{"index":"a\"b\\c\/d\te\u00e9\uD83D\uDE00","key":"\u0000\u001b"}]})",
     {"0", {{"a\"b\\c/d\te\xC3\xA9\xF0\x9F\x98\x80", std::string("\0\x1b", 2)}}}},
    {"raw UTF-8 in values",
     "{\"musicNum\":\"1\",\"musicList\":[{\"index\":\"Caf\xC3\xA9\",\"key\":"
     "\"\xE2\x82\xAC\xF0\x9F\x8E\xB5\"}]}",
     {"1", {{"Caf\xC3\xA9", "\xE2\x82\xAC\xF0\x9F\x8E\xB5"}}}},
    {"skipped strings need not be UTF-8 nor hold paired surrogates",
     "{\"x\":[\"\xFF\",\"\\uDC00\",{\"\xFE\":\"\\uD800\"}],\"musicNum\":\"0\",\"musicList\":[]}",
     {"0", {}}},
    {"unknown keys in songs",
     R"({"musicNum":"1","musicList":[{"index":"I","n":{"deep":[[[]]]},"key":"K"}]})",
     {"1", {{"I", "K"}}}},
    {"keys compared with case", R"({"musicNum":"1","MusicNum":5,"musicList":[]})", {"1", {}}},
    {"empty texts", R"({"musicNum":"","musicList":[{"index":"","key":""}]})", {"", {{"", ""}}}},
    {"song count that is not a number", R"({"musicNum":"zz","musicList":[]})", {"zz", {}}},
    {"song count larger than the list",
     R"({"musicNum":"ffffffff","musicList":[]})",
     {"ffffffff", {}}},
};

// Empty fixture; each instance gets one AllSongsCase.
class ReadAllSongs : public ::testing::TestWithParam<AllSongsCase> {};

TEST_P(ReadAllSongs, GivesTheRecord) {
  const auto result = read_all_songs(GetParam().input);
  // On failure, the reader's message is printed so the row that broke can be seen.
  ASSERT_TRUE(result.has_value()) << result.error().text();
  EXPECT_EQ(*result, GetParam().expected);
}

// Same mapping as case_name, for the AllSongsCase parameter type.
std::string all_songs_case_name(const ::testing::TestParamInfo<AllSongsCase>& info) {
  std::string name;
  for (const char ch : std::string_view(info.param.label)) {
    name.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_');
  }
  return name;
}

// The prefix "Valid" keeps these names apart from the "Messages" instantiation.
INSTANTIATE_TEST_SUITE_P(Valid, ReadAllSongs, ::testing::ValuesIn(kAllSongsCases),
                         all_songs_case_name);

// Whitespace is allowed before, inside and after an empty top-level array, and each of the three
// spellings must give an empty entry list.
TEST(ReadPlTxt, EmptyArraysGiveNoEntries) {
  // The second input places \r\n inside the brackets and "\n\t" after them, so trailing whitespace
  // is accepted.
  for (const std::string_view input : {"[]", "  \n[ \r\n ]\n\t", "[\n]"}) {
    const auto result = read_pl_txt(input);
    ASSERT_TRUE(result.has_value()) << input << ": " << result.error().text();
    EXPECT_TRUE(result->empty()) << input;
  }
}

// The three entries mix object form, array form and object form with its keys shuffled plus an
// unknown "other" key. They must come back in file order.
TEST(ReadPlTxt, ReadsEntriesInFileOrderInEitherForm) {
  const auto result = read_pl_txt(
      R"([{"sortId":"00000000","playListId":"ffffffff","musicNum":"2","playListName":"allsong.lst"},)"
      R"(["00000001","3fa85c21","00000002","Caf\u00e9.lst"],)"
      R"({"playListName":"b.lst","musicNum":"1","other":[],"playListId":"0a","sortId":"2"}])");
  ASSERT_TRUE(result.has_value()) << result.error().text();
  // In array form the positions map to sortId, playListId, musicNum, playListName. The object row
  // with shuffled keys comes back in that same field order.
  const std::vector<PlTxtEntry> expected = {
      {"00000000", "ffffffff", "2", "allsong.lst"},
      {"00000001", "3fa85c21", "00000002", "Caf\xC3\xA9.lst"},
      {"2", "0a", "1", "b.lst"},
  };
  EXPECT_EQ(*result, expected);
}

// An unknown key may hold a value nested far deeper than any call stack could follow.
TEST(ReadAllSongs, SkipsDeeplyNestedValuesWithoutRecursion) {
  // Ten million brackets of nesting under the unknown key "deep". The skipper has to keep up at
  // this depth, which is the point made by the comment above the test.
  constexpr std::size_t kDepth = 10'000'000;
  const std::string head = R"({"musicNum":"0","musicList":[],"deep":)";

  // Balanced nesting: all the brackets close and the record still gives its musicNum.
  std::string nested = head;
  nested.append(kDepth, '[');
  nested.append(kDepth, ']');
  nested += "}";
  const auto read = read_all_songs(nested);
  ASSERT_TRUE(read.has_value()) << read.error().text();
  EXPECT_EQ(read->music_num, "0");

  std::string unclosed = head;
  unclosed.append(kDepth, '[');
  const auto unclosed_read = read_all_songs(unclosed);
  ASSERT_FALSE(unclosed_read.has_value());
  EXPECT_EQ(unclosed_read.error().text(),
            "EOF while parsing a list at line 1 column " + std::to_string(unclosed.size()));
  EXPECT_TRUE(unclosed_read.error().end_of_input);

  // Each of kDepth / 8 steps opens `{"a":[`, so the innermost open bracket is '['. The final "1}"
  // then puts a brace where ']' or ',' is expected. The failure falls on the last byte, which
  // shows the skipper remembers the kind of every open bracket, not only their count.
  std::string mixed = head;
  for (std::size_t i = 0; i < kDepth / 8; ++i) {
    mixed += R"({"a":[)";
  }
  mixed += "1}";
  const auto mixed_read = read_all_songs(mixed);
  ASSERT_FALSE(mixed_read.has_value());
  EXPECT_EQ(mixed_read.error().text(),
            "expected `,` or `]` at line 1 column " + std::to_string(mixed.size()));
}

// Writing.

TEST(AppendJsonString, EscapesExactlyTheBytesOfTheTable) {
  const struct {
    std::string text;
    std::string written;
  } cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"\"", R"("\"")"},
      {"\\", R"("\\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\x01\x07\x0b\x0e\x1b\x1f", R"("\u0001\u0007\u000b\u000e\u001b\u001f")"},
      {"/\x7F ", "\"/\x7F \""},
      {"\xC3\xA9\xF0\x9F\x8E\xB5", "\"\xC3\xA9\xF0\x9F\x8E\xB5\""},
      // The example text: a, quote, b, backslash, c, slash, d, tab, é, 0x01.
      {"a\"b\\c/d\t\xC3\xA9\x01", "\"a\\\"b\\\\c/d\\t\xC3\xA9\\u0001\""},
  };
  // Each case starts from a fresh "prefix" buffer so one case cannot affect the next.
  for (const auto& c : cases) {
    std::string out = "prefix";
    append_json_string(out, c.text);
    EXPECT_EQ(out, "prefix" + c.written);
  }
}

// Covers all 32 bytes below 0x20, including those that are not listed in the table above.
TEST(AppendJsonString, EveryControlByteHasItsEscape) {
  for (int byte = 0; byte < 0x20; ++byte) {
    std::string out;
    append_json_string(out, std::string(1, static_cast<char>(byte)));
    // The shortest escaped form is a quote, a backslash, a letter and a quote, which is 4 bytes.
    // out[1] is then the byte just after the opening quote.
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[1], '\\') << byte;
    // Reading the written string back gives the byte again.
    const auto read = read_all_songs(R"({"musicNum":)" + out + R"(,"musicList":[]})");
    ASSERT_TRUE(read.has_value()) << byte << ": " << read.error().text();
    EXPECT_EQ(read->music_num, std::string(1, static_cast<char>(byte)));
  }
}

// The entry is appended after the existing "[" and no comma or closing bracket is added. Keys come
// in the fixed order sortId, playListId, musicNum, playListName, and quotes in values are escaped.
TEST(SerializePlTxtEntry, AppendsTheCompactObject) {
  std::string out = "[";
  serialize_pl_txt_entry({"00000001", "3fa85c21", "00000002", "a\"b.lst"}, out);
  EXPECT_EQ(out, R"([{"sortId":"00000001","playListId":"3fa85c21","musicNum":"00000002",)"
                 R"("playListName":"a\"b.lst"})");
}

TEST(PlTxtBytes, WritesTheArrayOfEntries) {
  // An empty entry list gives just the two bracket bytes, with no whitespace.
  EXPECT_EQ(pl_txt_bytes({}), "[]");
  EXPECT_EQ(pl_txt_bytes({{"00000000", "ffffffff", "0", "allsong.lst"}}),
            R"([{"sortId":"00000000","playListId":"ffffffff","musicNum":"0",)"
            R"("playListName":"allsong.lst"}])");
}

TEST(PlaylistFileBytes, WritesAnEmptySongListAsEmptyArray) {
  // The fields are given in the order sortId, playListId, musicNum, playListName and then the
  // songs. An empty song list is still written, as "musicList":[].
  EXPECT_EQ(playlist_file_bytes({"00000003", "0000abcd", "00000000", "Empty", {}}),
            R"({"sortId":"00000003","playListId":"0000abcd","musicNum":"00000000",)"
            R"("playListName":"Empty","musicList":[]})");
}

// Two songs I1/K1 and I2/K2 in a folder named Café, the second one put first.
TEST(Writers, CafeExampleComesOutByteForByte) {
  // The songs are given as I2 then I1, and the expected bytes keep that order, so the writer does
  // not sort them.
  const PlaylistFile cafe = {
      "00000001", "3fa85c21", "00000002", "Caf\xC3\xA9", {{"I2", "K2"}, {"I1", "K1"}}};
  EXPECT_EQ(playlist_file_bytes(cafe),
            "{\"sortId\":\"00000001\",\"playListId\":\"3fa85c21\",\"musicNum\":\"00000002\","
            "\"playListName\":\"Caf\xC3\xA9\",\"musicList\":[{\"index\":\"I2\",\"key\":\"K2\"},"
            "{\"index\":\"I1\",\"key\":\"K1\"}]}");

  // The second name holds a two-byte UTF-8 character, which pl_txt_bytes must copy raw rather than
  // escape.
  const std::vector<PlTxtEntry> entries = {
      {"00000000", "ffffffff", "2", "allsong.lst"},
      {"00000001", "3fa85c21", "00000002", "Caf\xC3\xA9.lst"},
  };
  EXPECT_EQ(pl_txt_bytes(entries),
            "[{\"sortId\":\"00000000\",\"playListId\":\"ffffffff\",\"musicNum\":\"2\","
            "\"playListName\":\"allsong.lst\"},{\"sortId\":\"00000001\",\"playListId\":"
            "\"3fa85c21\",\"musicNum\":\"00000002\",\"playListName\":\"Caf\xC3\xA9.lst\"}]");
}

// Texts with the characters that need care survive a trip through real files.
TEST(Writers, WrittenFilesReadBackToTheSameTexts) {
  // Holds a quote, a backslash, a tab, a slash, multi-byte UTF-8 and the control byte 0x01. Each
  // of these is written either escaped or raw.
  const std::string awkward = "say \"hi\" \\ tab\there / \xC3\xA9t\xC3\xA9 \x01 \xF0\x9F\x8E\xB5";
  const std::vector<PlTxtEntry> entries = {
      {"00000000", "ffffffff", awkward, "allsong.lst"},
      {"00000001", "00c0ffee", "00000001", awkward + ".lst"},
  };
  // The song key "/key\n" adds a line feed, which must come out escaped.
  const PlaylistFile playlist = {
      "00000001", "00c0ffee", "00000001", awkward, {{awkward, "/key\n"}}};

  testing::TempDir dir;
  // write returns the path of the created file, which read_whole_file then reads back as raw
  // bytes.
  const auto pl_txt = dir.write("SYSTEM/PL.TXT", pl_txt_bytes(entries));
  const auto playlist_path = dir.write("SYSTEM/x.temp", playlist_file_bytes(playlist));
  const std::string pl_txt_read = testing::read_whole_file(pl_txt);
  const std::string playlist_read = testing::read_whole_file(playlist_path);

  // Both writers produce one compact line. There is no trailing line feed, and no raw line feed,
  // carriage return or tab, because the ones in the texts are escaped.
  for (const std::string& bytes : {pl_txt_read, playlist_read}) {
    ASSERT_FALSE(bytes.empty());
    EXPECT_NE(bytes.back(), '\n');
    EXPECT_EQ(bytes.find_first_of("\n\r\t"), std::string::npos);
  }
  const auto entries_back = read_pl_txt(pl_txt_read);
  ASSERT_TRUE(entries_back.has_value()) << entries_back.error().text();
  // Every field, including the awkward musicNum and name, must survive the write and read exactly.
  EXPECT_EQ(*entries_back, entries);

  // A playlist file carries the song list the way the song index does; its other keys are
  // unknown to that reader and skipped.
  const auto songs_back = read_all_songs(playlist_read);
  ASSERT_TRUE(songs_back.has_value()) << songs_back.error().text();
  EXPECT_EQ(songs_back->music_num, "00000001");
  EXPECT_EQ(songs_back->music_list, playlist.music_list);
}

TEST(ReadAllSongs, ReadsALargeIndexFromAFile) {
  // Builds a 5000-song index with append_json_string, so writer and reader are checked against
  // each other. It goes through a real file to check that read_whole_file does not change the
  // bytes.
  constexpr int kSongs = 5000;
  std::string bytes = R"({"musicNum":"1388","musicList":[)";
  std::vector<SongRef> expected;
  for (int i = 0; i < kSongs; ++i) {
    expected.push_back(
        {"/MUSIC/Folder " + std::to_string(i % 7) + "/Song \xC3\xA9 " + std::to_string(i) + ".mp3",
         std::to_string(i * 7919)});
    // A comma goes only between songs, because a comma before the closing bracket would be
    // rejected as a trailing comma.
    if (i > 0) {
      bytes += ',';
    }
    bytes += R"({"index":)";
    append_json_string(bytes, expected.back().index);
    bytes += R"(,"key":)";
    append_json_string(bytes, expected.back().key);
    bytes += '}';
  }
  bytes += "]}";
  testing::TempDir dir;
  const auto path = dir.write("SYSTEM/allsong.lst", bytes);

  const auto read = read_all_songs(testing::read_whole_file(path));
  ASSERT_TRUE(read.has_value()) << read.error().text();
  // musicNum is compared as the text written in the file; it is not checked against the number of
  // songs.
  EXPECT_EQ(read->music_num, "1388");
  EXPECT_EQ(read->music_list, expected);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Strings are scanned many bytes a step, so the byte that ends a plain run is put at every
// place of strings longer than two steps, both with the rest of the file after the string and
// with the file ending inside it.
constexpr std::size_t kScanLengths = 40;
// 13 bytes, so a text byte at offset `at` sits at column 14 + at.
const std::string kTextStart = R"({"musicNum":")";  // the text's first byte is byte 14
// Closes the text and completes the record, so that a text which ends normally gives a valid file.
const std::string kTextEnd = R"(","musicList":[]})";

// Puts `before` 'a' bytes, then the stop bytes, then `after` 'a' bytes inside the musicNum text.
std::string text_file(std::size_t before, std::string_view stop, std::size_t after) {
  return kTextStart + std::string(before, 'a') + std::string(stop) + std::string(after, 'a') +
         kTextEnd;
}

// Builds the place suffix; every input in this group is a single line.
std::string place(std::size_t column) {
  return " at line 1 column " + std::to_string(column);
}

// For each string length from 1 to kScanLengths, the stop byte is moved across every offset `at`.
// The scanner must report each failure where a byte-by-byte scan would report it.
TEST(StringScan, FindsTheByteThatEndsAPlainRunAtEveryPlace) {
  for (std::size_t length = 1; length <= kScanLengths; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      // For example, length 5 and at 2 gives two 'a', the stop byte, then three 'a', so the text
      // holds length + 1 bytes.
      const std::size_t after = length - at;  // at least one plain byte follows
      // The column of the stop byte itself. For example, at 0 gives column 14, the first byte of
      // the text.
      const std::size_t column = kTextStart.size() + at + 1;
      SCOPED_TRACE("length " + std::to_string(length) + ", at " + std::to_string(at));

      // A quote ends the text early. The next byte is an 'a', where only ',' or '}' may follow, so
      // the failure falls one column after the quote.
      const auto quoted = read_all_songs(text_file(at, "\"", after));
      ASSERT_FALSE(quoted);
      EXPECT_EQ(quoted.error().text(), "expected `,` or `}`" + place(column + 1));

      // A backslash followed by 'a' is an unknown escape, reported at the 'a' just after the
      // backslash.
      const auto bad_escape = read_all_songs(text_file(at, "\\", after));
      ASSERT_FALSE(bad_escape);
      EXPECT_EQ(bad_escape.error().text(), "invalid escape" + place(column + 1));

      // Control bytes, including the first and last of the range, are reported at their own
      // column, not at the end of the run.
      for (const char control : {'\0', '\n', '\x1F'}) {
        const auto read = read_all_songs(text_file(at, std::string_view(&control, 1), after));
        ASSERT_FALSE(read);
        EXPECT_EQ(
            read.error().text(),
            "control character (\\u0000-\\u001F) found while parsing a string" + place(column));
      }

      // Bytes just outside the range that ends a run are plain.
      for (const char plain : {' ', '\x7F', '!', '#', '[', ']'}) {
        const auto read = read_all_songs(text_file(at, std::string_view(&plain, 1), after));
        ASSERT_TRUE(read) << read.error().text();
        EXPECT_EQ(read->music_num, std::string(at, 'a') + plain + std::string(after, 'a'));
      }

      // The two bytes backslash and 'n' decode to one line feed at the same offset.
      const auto escaped = read_all_songs(text_file(at, "\\n", after));
      ASSERT_TRUE(escaped) << escaped.error().text();
      EXPECT_EQ(escaped->music_num, std::string(at, 'a') + "\n" + std::string(after, 'a'));

      // A byte that is no UTF-8 is found wherever it stands; the failure is at the closing quote.
      const auto broken = read_all_songs(text_file(at, "\xFF", after));
      ASSERT_FALSE(broken);
      EXPECT_EQ(broken.error().text(),
                "invalid unicode code point" + place(kTextStart.size() + length + 2));

      // When the bad byte is the last one before the quote, the failure is at that quote, which is
      // column + 1.
      const auto broken_last = read_all_songs(text_file(at, "\xFF\"", after));
      ASSERT_FALSE(broken_last);
      EXPECT_EQ(broken_last.error().text(), "invalid unicode code point" + place(column + 1));

      const std::string two_bytes = "\xC3\xA9";
      // A valid two-byte sequence must be accepted wherever it falls inside the run.
      const auto accented = read_all_songs(text_file(at, two_bytes, after));
      ASSERT_TRUE(accented) << accented.error().text();
      EXPECT_EQ(accented->music_num, std::string(at, 'a') + two_bytes + std::string(after, 'a'));

      // The file ends inside the text.
      const std::string cut = kTextStart + std::string(at, 'a');
      // A control byte found before the input ends is reported as a control byte at its own
      // column, not as end of input.
      const auto control_last = read_all_songs(cut + "\x01");
      ASSERT_FALSE(control_last);
      EXPECT_EQ(control_last.error().text(),
                "control character (\\u0000-\\u001F) found while parsing a string" + place(column));
      // The last 'a' is byte 13 + at + after, which is 13 + length, and that is where the end of
      // input is reported.
      const auto unended = read_all_songs(cut + std::string(after, 'a'));
      ASSERT_FALSE(unended);
      EXPECT_EQ(unended.error().text(),
                "EOF while parsing a string" + place(kTextStart.size() + length));
    }
  }
}

// Starts at length 0, so the empty text is also covered.
TEST(StringScan, BytesAfterTheClosingQuoteDoNotCountForTheText) {
  // A skipped value need not be UTF-8; its bytes come right after the text's closing quote.
  for (std::size_t length = 0; length <= kScanLengths; ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    // The \xFF bytes sit in the value of the unknown key "x", right after the text's closing quote
    // and comma. The text is checked only over its own bytes, and skipped strings are not checked
    // for UTF-8.
    const std::string file =
        kTextStart + std::string(length, 'a') + "\",\"x\":\"\xFF\xFF\",\"musicList\":[]}";
    const auto read = read_all_songs(file);
    ASSERT_TRUE(read) << read.error().text();
    // The text must be exactly its 'a' bytes, with nothing from the bytes after the quote.
    EXPECT_EQ(read->music_num, std::string(length, 'a'));
  }
}

}  // namespace
}  // namespace velmora
