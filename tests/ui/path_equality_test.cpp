#include "ui/panels/path_equality.hpp"

#include <ostream>

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct PathCase {
  const char* a;
  const char* b;
  bool same;
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.a << " vs " << c.b; }
};

class PathEquality : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathEquality, ComparesComponentByComponent) {
  const PathCase& c = GetParam();
  EXPECT_EQ(same_path(std::filesystem::path(c.a), std::filesystem::path(c.b)), c.same)
      << '"' << c.a << "\" vs \"" << c.b << '"';
  EXPECT_EQ(same_path(std::filesystem::path(c.b), std::filesystem::path(c.a)), c.same)
      << "not symmetric";
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathEquality,
    ::testing::Values(PathCase{"/media/user/SUUNTO", "/media/user/SUUNTO", true},
                      PathCase{"/media/user/SUUNTO", "/media/user/SUUNTO/", true},
                      PathCase{"/media//user///SUUNTO", "/media/user/SUUNTO", true},
                      PathCase{"/media/./user/.", "/media/user", true},
                      PathCase{"/media/user/SUUNTO", "/media/user/suunto", false},  // case counts
                      PathCase{"/media/user/../user", "/media/user", false},  // ".." is a component
                      PathCase{"/media/user", "media/user", false},           // the root counts
                      PathCase{"./music", "music", false},  // a leading "." is kept
                      PathCase{"./music", ".//music/", true}, PathCase{"music/.", "music", true},
                      PathCase{"H:\\", "H:/", true},   // either slash separates
                      PathCase{"H:\\", "h:\\", true},  // the drive letter in either case
                      PathCase{"H:\\MUSIC", "h:/MUSIC", true},
                      PathCase{"H:\\MUSIC", "H:\\music", false},
                      PathCase{"H:\\", "H:", false},  // a drive's root differs from the drive
                      PathCase{"H:\\", "I:\\", false},
                      PathCase{"1:\\", "1:", true},  // not a drive letter, so no root
                      PathCase{"", "", true}, PathCase{"", ".", false}, PathCase{"/", "//", true},
                      PathCase{"Caf\xc3\xa9", "Cafe\xcc\x81", false},  // no Unicode normalisation
                      PathCase{"\xff/a", "\xff/a/", true}));           // bytes that are not UTF-8

}  // namespace
}  // namespace velmora
