/*
 * Tests the license panel: parse_license_text turning a small markdown subset into heading,
 * sub-heading, bullet and paragraph blocks, the built-in license and third-party notice texts, and
 * the functions that draw them. Parsing is checked against a table of input texts with their
 * expected blocks, and CR-LF input is checked to parse the same as LF input. The drawing tests run
 * each body in a window covering the whole display through the ImGui harness. They log the drawn
 * text to a buffer and measure how far the cursor moved, then compare the order of labels and the
 * vertical space between inputs.
 */
#include "ui/panels/license_text.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "support/imgui_harness.hpp"

namespace velmora {

// Readable blocks in failure messages; found by argument-dependent lookup.
void PrintTo(const LicenseBlock& block, std::ostream* out) {
  // The table is indexed by the kind's integer value, so it relies on the kinds being numbered 0
  // to 3 in this order.
  static const char* const kinds[] = {"Heading", "SubHeading", "Bullet", "Paragraph"};
  *out << kinds[static_cast<int>(block.kind)] << "(\"" << block.text << "\")";
}

namespace {

using ::testing::HasSubstr;
using testing::ImGuiHarness;
using ::testing::Not;
using Kind = LicenseBlockKind;

struct ParseCase {
  const char* name;
  std::string text;
  std::vector<LicenseBlock> blocks;
};

TEST(ParseLicenseText, Cases) {
  // Markers are stripped before a line is classified, and a heading needs exactly one or two
  // number signs followed by a blank. An unmarked line joins the block above with one space unless
  // it follows a blank line, a heading or the start of the text; e.g. "- item\ntext\n" gives the
  // single bullet "item text".
  const ParseCase cases[] = {
      {"empty text", "", {}},
      {"only blank lines", "\n  \n\t\n", {}},
      {"bold span inside a bullet", "- a **bold** word\n", {{Kind::Bullet, "a bold word"}}},
      {"bullet continued by an indented line",
       "- first part\n  second part\n",
       {{Kind::Bullet, "first part second part"}}},
      {"two paragraph lines join", "one\ntwo\n", {{Kind::Paragraph, "one two"}}},
      {"blank line splits paragraphs",
       "one\n\ntwo\n",
       {{Kind::Paragraph, "one"}, {Kind::Paragraph, "two"}}},
      {"text after a heading starts a paragraph",
       "# Title\ntext\nmore\n",
       {{Kind::Heading, "Title"}, {Kind::Paragraph, "text more"}}},
      {"text after a sub-heading starts a paragraph",
       "## 1. Terms\ntext\n",
       {{Kind::SubHeading, "1. Terms"}, {Kind::Paragraph, "text"}}},
      {"text after a bullet continues it", "- item\ntext\n", {{Kind::Bullet, "item text"}}},
      {"text after a blank line following a bullet is a paragraph",
       "- item\n\ntext\n",
       {{Kind::Bullet, "item"}, {Kind::Paragraph, "text"}}},
      {"bullets in a row stay apart",
       "- one\n- two\n",
       {{Kind::Bullet, "one"}, {Kind::Bullet, "two"}}},
      {"three number signs keep their marks", "### Title\n", {{Kind::Paragraph, "### Title"}}},
      {"markers are removed before the heading test",
       "**# Title**\n**## Sub**\n",
       {{Kind::Heading, "Title"}, {Kind::SubHeading, "Sub"}}},
      {"three asterisks leave one", "***x\n", {{Kind::Paragraph, "*x"}}},
      {"a line of markers and blanks is blank",
       "one\n** ** **\ntwo\n",
       {{Kind::Paragraph, "one"}, {Kind::Paragraph, "two"}}},
      {"text after a marker is not trimmed again",
       "##  two blanks\n#  one more\n-  three\n",
       {{Kind::SubHeading, " two blanks"}, {Kind::Heading, " one more"}, {Kind::Bullet, " three"}}},
      {"lone marks are text lines", "# \n- \n", {{Kind::Paragraph, "# -"}}},
      {"marks without a blank are text", "#x\n-y\n", {{Kind::Paragraph, "#x -y"}}},
      {"heading marker needs its blank", "##\n", {{Kind::Paragraph, "##"}}},
      {"unicode white space is trimmed",
       "\xc2\xa0\xe3\x80\x80 text \xe2\x80\x83\t\n",
       {{Kind::Paragraph, "text"}}},
      {"inner carriage return stays", "a\rb\n", {{Kind::Paragraph, "a\rb"}}},
      {"last line without a line feed", "one\ntwo", {{Kind::Paragraph, "one two"}}},
      {"the first line follows a blank line", "text\n", {{Kind::Paragraph, "text"}}},
      {"non-ASCII text is kept",
       "- caf\xc3\xa9 \xe2\x99\xab\n",
       {{Kind::Bullet, "caf\xc3\xa9 \xe2\x99\xab"}}},
  };
  // Each case is an EXPECT and is tagged with its name, so one failing case still lets the rest
  // report.
  for (const ParseCase& c : cases) {
    EXPECT_EQ(parse_license_text(c.text), c.blocks) << c.name;
  }
}

TEST(ParseLicenseText, CarriageReturnLineEndsParseLikeLineFeeds) {
  const std::string lf = "# Title\n\n## 1. Part\ntext\nmore\n- item\n  continued\n";
  std::string crlf;
  // Puts a carriage return before every line feed, giving the same text with CR-LF endings. Unlike
  // the lone inner carriage return that the table keeps in the text, these endings must leave the
  // parse unchanged.
  for (char c : lf) {
    if (c == '\n') {
      crlf += '\r';
    }
    crlf += c;
  }
  EXPECT_EQ(parse_license_text(crlf), parse_license_text(lf));
}

TEST(BuiltInTexts, LicenceIsTheProgramsOwnInTheMarkdownSubset) {
  const std::string_view text = license_text();
  EXPECT_TRUE(text.starts_with("# "));
  EXPECT_THAT(std::string(text), HasSubstr("The Velmora developers"));
  EXPECT_EQ(text.find('\0'), std::string_view::npos);
  const std::vector<LicenseBlock> blocks = parse_license_text(text);
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.front().kind, Kind::Heading);
  int sub_headings = 0;
  int bullets = 0;
  for (const LicenseBlock& block : blocks) {
    // No block may keep a bold marker, so the built-in license may use only markup that the parser
    // removes.
    EXPECT_THAT(block.text, Not(HasSubstr("**")));
    sub_headings += block.kind == Kind::SubHeading;
    bullets += block.kind == Kind::Bullet;
  }
  // Needing more than one sub-heading and more than one bullet shows the text uses the subset's
  // structure, not only plain paragraphs.
  EXPECT_GT(sub_headings, 1);
  EXPECT_GT(bullets, 1);
}

TEST(BuiltInTexts, NoticesNameEveryComponent) {
  const std::string notices(third_party_notices_text());
  // The size floor checks that the text is large, and the final line feed that it ends on a whole
  // line; each name below must appear somewhere in it.
  EXPECT_GT(notices.size(), 100000u);
  EXPECT_EQ(notices.find('\0'), std::string::npos);
  EXPECT_EQ(notices.back(), '\n');
  for (const char* component :
       {"Dear ImGui", "stb", "GLFW", "GTK", "GLib", "Pango", "cairo", "HarfBuzz", "libpng", "zlib",
        "{fmt}", "Fontconfig", "FreeType", "DejaVu", "GNU LESSER GENERAL PUBLIC LICENSE"}) {
    EXPECT_THAT(notices, HasSubstr(component));
  }
}

// ---- Drawing -----------------------------------------------------------------------------

class LicenseDrawingTest : public ::testing::Test {
 protected:
  // Draws `body` in a window and returns the text it logged and how far it moved the cursor.
  std::pair<std::string, float> draw(const std::function<void()>& body) {
    std::string logged;
    float advance = 0.0f;
    harness_.frame([&] {
      ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
      ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
      ImGui::Begin("About");
      // Logging starts after Begin, so only what body draws is captured; the buffer is copied out
      // of the context before LogFinish ends the capture.
      ImGui::LogToBuffer(0);
      // The cursor height is read relative to the window, so advance is the vertical space body
      // used, 0 if it drew nothing.
      const float top = ImGui::GetCursorPosY();
      body();
      advance = ImGui::GetCursorPosY() - top;
      logged = GImGui->LogBuffer.c_str();
      ImGui::LogFinish();
      ImGui::End();
    });
    return {logged, advance};
  }

  ImGuiHarness harness_;
};

TEST_F(LicenseDrawingTest, EmptyTextDrawsNothing) {
  const auto [logged, advance] = draw([] { license_text_ui(""); });
  EXPECT_EQ(advance, 0.0f);
  // The log may hold blanks and line feeds but no text.
  EXPECT_EQ(logged.find_first_not_of(" \n"), std::string::npos) << logged;
}

TEST_F(LicenseDrawingTest, BlocksAreDrawnAsTheirLabels) {
  const auto [logged, advance] = draw([] {
    license_text_ui("# Title\n\n## 1. Part\nSome **bold** text.\n- an item\n  continued\n");
  });
  // Each label is searched for after the one before it, so the test also checks the order of the
  // blocks. The bullet is expected with a fixed prefix ahead of its joined text.
  const std::size_t title = logged.find("Title");
  const std::size_t part = logged.find("1. Part", title);
  const std::size_t text = logged.find("Some bold text.", part);
  const std::size_t item = logged.find("\xe2\x80\xa2  an item continued", text);
  EXPECT_NE(title, std::string::npos);
  EXPECT_NE(part, std::string::npos);
  EXPECT_NE(text, std::string::npos);
  EXPECT_NE(item, std::string::npos) << logged;
  EXPECT_GT(advance, 0.0f);
}

TEST_F(LicenseDrawingTest, SubHeadingHasSixPointsOfSpaceBefore) {
  // The same word is drawn with and without the marker, so the difference in advance is the space
  // the sub-heading adds, at least 6.
  const float plain = draw([] { license_text_ui("Part\n"); }).second;
  const float sub_heading = draw([] { license_text_ui("## Part\n"); }).second;
  EXPECT_GE(sub_heading - plain, 6.0f);
}

TEST(LicenseDrawingScale, SpaceBeforeASubHeadingIsSixPointsAtEveryScale) {
  for (const float scale : {1.0f, 2.0f}) {
    // Display size and scale grow together; at scale 2 the window is 1280 by 1440, and the
    // expected space is 12.
    ImGuiHarness harness(640.0f * scale, 720.0f * scale, scale);
    float space = 0.0f;
    harness.frame([&] {
      ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
      ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
      ImGui::Begin("About");
      const float top = ImGui::GetCursorScreenPos().y;
      license_text_ui("## Part\n");
      // The gap from the content start to the top of the first item, minus one item spacing,
      // leaves only the extra space drawn before the sub-heading.
      space = ImGui::GetItemRectMin().y - top - ImGui::GetStyle().ItemSpacing.y;
      ImGui::End();
    });
    EXPECT_FLOAT_EQ(space, 6.0f * scale) << "scale " << scale;
  }
}

TEST_F(LicenseDrawingTest, LongParagraphsWrapInsideTheWindow) {
  std::string words;
  // 100 copies of "word " with no line feed form one paragraph of 500 characters, much wider than
  // the window, so it must wrap to more than twice the height of one line.
  for (int i = 0; i < 100; ++i) {
    words += "word ";
  }
  const float one_line = draw([] { license_text_ui("word\n"); }).second;
  const float wrapped = draw([&] { license_text_ui(words); }).second;
  EXPECT_GT(wrapped, one_line * 2.0f);
}

TEST_F(LicenseDrawingTest, NoticesAreShownWhole) {
  const std::string notices(third_party_notices_text());
  WrappedTextLayout layout;
  const auto [logged, advance] = draw([&] { third_party_licenses_ui(layout); });
  // Finds the line feed before the final one, so tail is the last line without its line feed; for
  // "a\nb\n", rfind gives 1 and substr(2, 1) is "b". Seeing it in the log shows the text was drawn
  // to its end.
  const std::size_t last_line = notices.rfind('\n', notices.size() - 2);
  const std::string tail = notices.substr(last_line + 1, notices.size() - last_line - 2);
  ASSERT_FALSE(tail.empty());
  EXPECT_THAT(logged, HasSubstr(tail));
  EXPECT_THAT(logged, HasSubstr("Dear ImGui"));
  const int lines = static_cast<int>(std::count(notices.begin(), notices.end(), '\n'));
  // Every line takes its own height (the font is at least a few points tall).
  EXPECT_GE(advance, static_cast<float>(lines) * 5.0f);
}

}  // namespace
}  // namespace velmora
