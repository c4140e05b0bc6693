/*
 * Checks the program's font setup: every text style must cover the program's own strings,
 * want_glyphs must ask for a rebuild only for characters the atlas lacks, and rebuild_fonts must
 * merge cut-down system fonts into the body and strong styles, including colour emoji past U+FFFF.
 * Further tests cover the monospace notices, the choice of fallback fonts, and each way new text
 * enters an App reaching the atlas without an explicit request. The calls follow the order
 * want_glyphs, then fonts_need_rebuild, then rebuild_fonts; each test builds an ImGuiHarness
 * first, since the font calls use the toolkit's IO.
 */
#include "ui/text/text_styles.hpp"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/headphones_fixture.hpp"
#include "support/imgui_harness.hpp"
#include "support/temp_dir.hpp"
#include "support/working_directory.hpp"
#include "ui/create_app.hpp"
#include "ui/frame.hpp"
#include "ui/panels/backups_list.hpp"
#include "ui/panels/central_panel.hpp"
#include "ui/panels/footer_panel.hpp"
#include "ui/panels/headphones_row.hpp"
#include "ui/panels/license_text.hpp"
#include "ui/text/font_fallback.hpp"
#include "ui/window/folder_picker.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ImGuiHarness;
using testing::make_headphones;
using testing::TempDir;
using testing::WorkingDirectory;

// An ideograph that DejaVu lacks (FontFallback confirms this), used as the character that forces a
// fallback.
constexpr ImWchar kNight = 0x591C;  // 夜

// All five styles in a fixed order; a null entry fails the ASSERT_NE in the first test.
std::vector<ImFont*> all_fonts() {
  const TextStyles& s = text_styles();
  return {s.body, s.small, s.heading, s.strong, s.mono};
}

TEST(TextStyles, EveryStyleDrawsTheProgramsOwnTexts) {
  ImGuiHarness harness;
  // The program's fixed strings plus two extra characters, joined into one buffer so a single
  // decode loop covers them all.
  const std::string texts = std::string(kChooseText) + kBrowseButtonText + kNoHeadphonesHint +
                            kDisclaimerText + "•" + "\xEF\xBF\xBD";
  for (ImFont* font : all_fonts()) {
    ASSERT_NE(font, nullptr);
    // ImTextCharFromUtf8 returns the number of bytes it consumed; with a null end it stops at the
    // terminating zero.
    for (const char* p = texts.c_str(); *p != '\0';) {
      unsigned int c = 0;
      p += ImTextCharFromUtf8(&c, p, nullptr);
      // FindGlyphNoFallback returns null rather than a substitute glyph, so a missing character
      // cannot pass.
      EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
          << "U+" << std::hex << c << " in " << font->GetDebugName();
    }
  }
  EXPECT_EQ(ImGui::GetIO().FontDefault, text_styles().body);
  EXPECT_GT(text_styles().heading->FontSize, text_styles().body->FontSize);
  EXPECT_LT(text_styles().small->FontSize, text_styles().body->FontSize);
}

struct GlyphCase {
  const char* name;
  const char* text;
  bool rebuild;
  friend void PrintTo(const GlyphCase& c, std::ostream* os) { *os << c.name; }
};

class WantGlyphs : public ::testing::TestWithParam<GlyphCase> {};

// Cases with rebuild set to false show that characters the atlas already holds, and bytes that are
// not UTF-8, do not ask for a rebuild.
TEST_P(WantGlyphs, AsksForARebuildOnlyForCharactersTheAtlasLacks) {
  ImGuiHarness harness;
  want_glyphs(GetParam().text);
  EXPECT_EQ(fonts_need_rebuild(), GetParam().rebuild);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WantGlyphs,
    ::testing::Values(GlyphCase{"ascii", "Morning Run/01 Sunrise.mp3", false},
                      GlyphCase{"latin_greek_cyrillic", "Café Ελλάδα Москва Łódź", false},
                      GlyphCase{"cjk", "夜の曲", true}, GlyphCase{"hebrew", "שלום", true},
                      GlyphCase{"emoji", "\xF0\x9F\x8E\xB5 song", true},
                      GlyphCase{"cjk_extension_b", "\xF0\xA0\x80\x8B", true},
                      GlyphCase{"not_utf8", "bad \xff\xfe bytes", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextStyles, RebuildAddsMissingCharactersFromASystemFontAtDejaVusSize) {
  ImGuiHarness harness;
  want_glyphs("夜");
  ASSERT_TRUE(fonts_need_rebuild());
  // After the rebuild the pending request must be cleared, or each frame would rebuild again.
  rebuild_fonts();
  EXPECT_FALSE(fonts_need_rebuild());
  for (ImFont* font : {text_styles().body, text_styles().strong}) {
    const ImFontGlyph* glyph = font->FindGlyphNoFallback(kNight);
    ASSERT_NE(glyph, nullptr) << font->GetDebugName();
    // An ideograph is about one em wide; DejaVu's em is its size over 1.164.
    EXPECT_NEAR(glyph->AdvanceX, kBodyTextSize / 1.164f, 1.5f);
  }
  // The toolkit keeps a copy of every font it merges, once per style: a cut-down one, never
  // the whole system font of some 20 MB.
  int merged = 0;
  // ConfigData lists every font source in the atlas; only merged sources are counted and checked
  // for size.
  for (const ImFontConfig& config : ImGui::GetIO().Fonts->ConfigData) {
    if (config.MergeMode) {
      ++merged;
      EXPECT_LT(config.FontDataSize, 64 * 1024) << config.Name;
    }
  }
  EXPECT_EQ(merged, 2);  // body and strong text
  // Asked for once, the character does not ask again.
  want_glyphs("夜");
  // The character is now in the atlas, so asking for it again must not mark the fonts stale.
  EXPECT_FALSE(fonts_need_rebuild());
}

// Characters past U+FFFF reach the atlas: an emoji from the colour emoji font, in colour
// and at about one em, an ideograph of CJK Extension B from a CJK font.
TEST(TextStyles, RebuildAddsCharactersPastTheBasicPlane) {
  constexpr ImWchar kMusicalNote = 0x1F3B5;  // 🎵
  constexpr ImWchar kFire = 0x1F525;         // 🔥
  constexpr ImWchar kExtensionB = 0x2000B;   // 𠀋
  ImGuiHarness harness;
  want_glyphs("\xF0\x9F\x8E\xB5\xF0\x9F\x94\xA5 \xF0\xA0\x80\x8B");
  ASSERT_TRUE(fonts_need_rebuild());
  rebuild_fonts();
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  // The RGBA atlas is read back so the emoji's pixels can be inspected directly.
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  ASSERT_NE(pixels, nullptr);
  for (ImFont* font : {text_styles().body, text_styles().strong}) {
    for (const ImWchar c : {kMusicalNote, kFire}) {
      const ImFontGlyph* glyph = font->FindGlyphNoFallback(c);
      ASSERT_NE(glyph, nullptr) << std::hex << c << " in " << font->GetDebugName();
      EXPECT_TRUE(glyph->Colored);
      // Noto's emoji are 1.25 em wide.
      EXPECT_NEAR(glyph->AdvanceX, 1.25f * kBodyTextSize / 1.164f, 2.0f);
      // As tall as the line, and within it.
      EXPECT_NEAR(glyph->Y1 - glyph->Y0, font->FontSize, 1.0f);
      EXPECT_GE(glyph->Y0, -1.0f);
      EXPECT_LE(glyph->Y1, font->FontSize + 1.0f);
      // The glyph's place in the atlas holds coloured pixels; the toolkit's own glyphs are
      // white there, with only their alpha drawn.
      int coloured = 0;
      // Texture coordinates run from 0 to 1, so multiplying by the atlas size gives the glyph's
      // pixel rectangle.
      const int x0 = static_cast<int>(glyph->U0 * width);
      const int x1 = static_cast<int>(glyph->U1 * width);
      const int y0 = static_cast<int>(glyph->V0 * height);
      const int y1 = static_cast<int>(glyph->V1 * height);
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          const unsigned char* p = pixels + (static_cast<std::size_t>(y) * width + x) * 4;
          // Counts opaque pixels whose darkest channel is below 200. An opaque white pixel (255,
          // 255, 255) is skipped, while an opaque red one such as (220, 30, 30) counts.
          coloured += p[3] > 128 && std::min({p[0], p[1], p[2]}) < 200 ? 1 : 0;
        }
      }
      EXPECT_GT(coloured, 10) << std::hex << c;
    }
    const ImFontGlyph* ideograph = font->FindGlyphNoFallback(kExtensionB);
    ASSERT_NE(ideograph, nullptr) << font->GetDebugName();
    // The ideograph comes from an outline font, so it is drawn as alpha only and is not coloured.
    EXPECT_FALSE(ideograph->Colored);
  }
}

// Opens the About window through the footer's button, then checks that the monospace style now
// covers every printable character of the notices.
TEST(TextStyles, MonospaceDrawsEveryCharacterOfTheNoticesOnceTheAboutWindowOpens) {
  ImGuiHarness harness;
  App app;
  harness.settle([&] { update(app); });
  const auto button = harness.find_item(
      ImGuiHarness::window(kFooterPanelName)->GetID(kAboutButtonText), [&] { update(app); });
  ASSERT_TRUE(button);
  harness.click(button->GetCenter(), [&] { update(app); });
  harness.settle([&] { update(app); });
  ASSERT_TRUE(app.show_about);

  const std::string_view notices = third_party_notices_text();
  std::set<unsigned int> missing;
  for (const char* p = notices.data(); p < notices.data() + notices.size();) {
    unsigned int c = 0;
    p += ImTextCharFromUtf8(&c, p, notices.data() + notices.size());
    // Codes below 0x20, such as line breaks, are control characters and are not drawn, so they are
    // skipped.
    if (c >= 0x20 && text_styles().mono->FindGlyphNoFallback(static_cast<ImWchar>(c)) == nullptr) {
      missing.insert(c);
    }
  }
  // The message is built only on failure, when the set has at least one entry for begin() to point
  // at.
  EXPECT_TRUE(missing.empty()) << missing.size() << " missing, the first U+" << std::hex
                               << *missing.begin();
}

TEST(FontFallback, FindsSystemFontsOnlyForWhatDejaVuLacks) {
  // Each result pairs a font file with the requested characters it covers; one CJK character gives
  // exactly one file.
  const auto cjk = find_fallback_fonts({kNight});
  ASSERT_EQ(cjk.size(), 1u);
  EXPECT_EQ(cjk[0].characters, std::vector<ImWchar>{kNight});
  EXPECT_TRUE(fs::is_regular_file(cjk[0].file)) << cjk[0].file;
  EXPECT_TRUE(find_fallback_fonts({0x0416}).empty());  // Cyrillic: DejaVu has it
  EXPECT_TRUE(find_fallback_fonts({}).empty());
  // Georgian: DejaVu Sans Mono has it too.
  EXPECT_TRUE(find_fallback_fonts({0x10D0}, "DejaVu Sans Mono", "monospace").empty());
}

enum class AtStart { NoHeadphones, LatinNames, NightInNames };

// Each way a new text enters the App: the window's start, or what a user does in the central
// panel. Its characters reach the atlas without the caller asking for them.
struct NewTextCase {
  const char* name;
  AtStart start;  // headphones H:\ with a backup, found by the first scan
  // What brings a text holding 夜 after the start, with the headphones' folder.
  std::function<void(const TempDir& temp, App& app, ImGuiHarness& harness)> step;
  friend void PrintTo(const NewTextCase& c, std::ostream* os) { *os << c.name; }
};

class NewTexts : public ::testing::TestWithParam<NewTextCase> {
 protected:
  // Clears any picker stub that browse_to installed, so it cannot reach later tests.
  void TearDown() override { set_folder_picker(nullptr); }
};

// ActivateItem presses the widget directly, without pointer events; settle then runs update frames
// so the press takes effect.
void click(ImGuiID id, ImGuiHarness& harness, App& app) {
  ImGui::ActivateItem(id);
  harness.settle([&] { update(app); });
}

ImGuiID central_id(const char* label) {
  return ImGuiHarness::window(kCentralPanelName)->GetID(label);
}

// Stubs the folder picker to return folder, then presses Browse, so no dialog opens.
void browse_to(const fs::path& folder, ImGuiHarness& harness, App& app) {
  set_folder_picker([folder] { return std::optional<fs::path>(folder); });
  click(central_id(kBrowseButtonText), harness, app);
}

TEST_P(NewTexts, ReachTheAtlas) {
  const NewTextCase& c = GetParam();
  TempDir temp;
  WorkingDirectory in(temp.path());
  if (c.start != AtStart::NoHeadphones) {
    make_headphones(temp, "H:\\",
                    {c.start == AtStart::NightInNames ? "夜の曲/a.mp3" : "Rock/a.mp3"},
                    {"2024-01-01T00-00-00Z"});
  }
  ImGuiHarness harness;  // the window sets up its look before it creates the state
  App app = create_app();
  harness.settle([&] { update(app); });
  if (c.step) {
    // For cases with a step, the glyph must be missing before the step, so finding it afterwards
    // proves the step itself brought it in; names_opened_at_start has no step and is checked right
    // after the start.
    ASSERT_EQ(text_styles().body->FindGlyphNoFallback(kNight), nullptr);
    c.step(temp, app, harness);
  }
  ASSERT_TRUE(app.headphones);
  EXPECT_NE(text_styles().body->FindGlyphNoFallback(kNight), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Events, NewTexts,
    ::testing::Values(
        NewTextCase{"names_opened_at_start", AtStart::NightInNames, nullptr},
        NewTextCase{"names_opened_by_refresh", AtStart::NoHeadphones,
                    [](const TempDir& temp, App& app, ImGuiHarness& harness) {
                      // Headphones that appear only after the start, picked up when Refresh is
                      // pressed.
                      make_headphones(temp, "H:\\", {"夜の曲/a.mp3"});
                      click(central_id(kRefreshButtonText), harness, app);
                    }},
        NewTextCase{"folder_found_by_a_scan_while_others_are_open", AtStart::LatinNames,
                    [](const TempDir& temp, App& app, ImGuiHarness& harness) {
                      make_headphones(temp, "mounts/夜", {"Rock/a.mp3"});
                      // Scans only the temporary mounts folder, whose headphones folder has the
                      // ideograph in its name.
                      refresh_headphones(app, {temp.path() / "mounts"}, {});
                      harness.settle([&] { update(app); });
                      ASSERT_EQ(app.candidates.size(), 1u);
                    }},
        NewTextCase{"headphones_path_picked_with_browse", AtStart::LatinNames,
                    [](const TempDir& temp, App& app, ImGuiHarness& harness) {
                      browse_to(make_headphones(temp, "夜/SUUNTO", {"Rock/a.mp3"}), harness, app);
                    }},
        NewTextCase{"status_of_a_picked_folder_that_is_not_headphones", AtStart::LatinNames,
                    [](const TempDir& temp, App& app, ImGuiHarness& harness) {
                      browse_to(temp.make_dir("夜"), harness, app);
                      ASSERT_FALSE(app.status.empty());
                    }},
        NewTextCase{"backup_listed_after_create", AtStart::LatinNames,
                    [](const TempDir& temp, App& app, ImGuiHarness& harness) {
                      // Adds a backup folder named with the ideograph, which the list shows once
                      // Create refreshes it.
                      temp.write("H:\\/PLAYLIST_BACKUPS/夜/PL.TXT", "[]");
                      click(central_id(kCreateButtonText), harness, app);
                    }},
        NewTextCase{"backup_listed_after_restore", AtStart::LatinNames,
                    [](const TempDir& temp, App& app, ImGuiHarness& harness) {
                      temp.write("H:\\/PLAYLIST_BACKUPS/夜/PL.TXT", "[]");
                      const ImGuiWindow* list = ImGuiHarness::child_window(
                          ImGuiHarness::window(kCentralPanelName), kBackupsAreaName);
                      ASSERT_NE(list, nullptr);
                      const std::string backup = "2024-01-01T00-00-00Z";
                      // Rebuilds the Restore button's ID by hashing its label inside the scope of
                      // the backup's name, under the backups area's window ID.
                      click(ImHashStr(kRestoreButtonText, 0,
                                      ImHashStr(backup.data(), backup.size(), list->ID)),
                            harness, app);
                      ASSERT_EQ(app.backups.size(), 3u);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora
