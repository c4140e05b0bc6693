#include "ui/text/bidi_text.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "support/imgui_harness.hpp"
#include "ui/panels/plan_list.hpp"
#include "ui/text/text_styles.hpp"

namespace velmora {
namespace {

using testing::ImGuiHarness;

struct OrderCase {
  const char* name;
  const char* logical;
  const char* visual;
  friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
};

class VisualOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(VisualOrder, GivesTheTextAsItIsDrawn) {
  EXPECT_EQ(visual_order(GetParam().logical), GetParam().visual);
  EXPECT_EQ(visual_text(GetParam().logical), GetParam().visual);
}

INSTANTIATE_TEST_SUITE_P(
    Names, VisualOrder,
    ::testing::Values(
        OrderCase{"latin", "01 Sunrise.mp3", "01 Sunrise.mp3"},
        OrderCase{"cjk", "夜の曲.mp3", "夜の曲.mp3"}, OrderCase{"hebrew", "שלום", "םולש"},
        // Right to left from its first strong character: the number ends up on the right.
        OrderCase{"number_then_hebrew", "01 שלום", "םולש 01"},
        // Left to right from its first strong character: only the Hebrew run turns.
        OrderCase{"latin_then_hebrew", "07 Song שלום עולם.mp3", "07 Song םלוע םולש.mp3"},
        // سلام: seen initial, lam-alef final ligature, meem isolated, right to left.
        OrderCase{"arabic_joined", "سلام", "\uFEE1\uFEFC\uFEB3"},
        // بيت: beh initial, yeh medial, teh final.
        OrderCase{"arabic_forms", "بيت", "\uFE96\uFEF4\uFE91"},
        OrderCase{"brackets_mirror", "שיר (1)", "(1) ריש"},
        // A family sequence is drawn as its parts; joiners and variation selectors draw
        // nothing.
        OrderCase{"emoji_sequence", "\U0001F468\u200D\U0001F469\u200D\U0001F467 \u2764\uFE0F",
                  "\U0001F468\U0001F469\U0001F467 \u2764"},
        OrderCase{"each_line_its_own", "Saved to שלום\nשלום 2", "Saved to םולש\n2 םולש"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VisualText, GivesTheTextItselfWhenNothingChanges) {
  const std::string name = "Morning Run - Ελλάδα Москва 夜";
  EXPECT_EQ(visual_text(name).data(), name.data());
}

// ---- Names drawn by the plan list, over the program's real fonts -------------------------

struct DrawnGlyph {
  ImWchar character;
  float x;
  float y;
};

// The glyphs of `characters` that the last frame drew, found by their place in the atlas, in
// reading order of the lines: top to bottom, each left to right.
std::vector<DrawnGlyph> drawn_glyphs(const std::vector<ImWchar>& characters) {
  std::vector<DrawnGlyph> drawn;
  const ImFont* font = text_styles().body;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int i = 0; i < data->CmdListsCount; ++i) {
    const ImVector<ImDrawVert>& vertices = data->CmdLists[i]->VtxBuffer;
    for (int v = 0; v + 1 < vertices.Size; ++v) {
      for (const ImWchar c : characters) {
        const ImFontGlyph* glyph = font->FindGlyphNoFallback(c);
        if (glyph != nullptr && vertices[v].uv.x == glyph->U0 && vertices[v].uv.y == glyph->V0 &&
            vertices[v + 1].uv.x == glyph->U1 && vertices[v + 1].uv.y == glyph->V0) {
          drawn.push_back(DrawnGlyph{c, vertices[v].pos.x, vertices[v].pos.y});
        }
      }
    }
  }
  std::sort(drawn.begin(), drawn.end(), [](const DrawnGlyph& a, const DrawnGlyph& b) {
    const float line = text_styles().body->FontSize / 2.0f;
    return std::abs(a.y - b.y) > line ? a.y < b.y : a.x < b.x;
  });
  return drawn;
}

std::vector<ImWchar> characters_of(const std::vector<DrawnGlyph>& drawn) {
  std::vector<ImWchar> characters;
  for (const DrawnGlyph& glyph : drawn) {
    characters.push_back(glyph.character);
  }
  return characters;
}

// One open playlist holding one song, drawn as the central panel draws the plan list, until
// the atlas holds every glyph asked for.
void draw_song(ImGuiHarness& harness, const std::string& folder, const std::string& name) {
  std::vector<PlaylistPlan> playlists(1);
  playlists[0].sort_id = "00000002";
  playlists[0].playlist_id = "0badf00d";
  playlists[0].folder = folder;
  playlists[0].songs.push_back(Song{name, "idx", "key", 0});
  want_glyphs(folder);
  want_glyphs(name);
  PlanListCache cache;
  const auto body = [&] {
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("Velmora", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::SetNextItemOpen(true, ImGuiCond_Always);
    playlist_plans_ui(playlists, cache);
    ImGui::End();
  };
  harness.frame(body);
  harness.frame(body);
}

TEST(PlanListNames, AnEmojiIsDrawnAsItsOwnGlyphNotAsTheReplacementCharacter) {
  constexpr ImWchar kMusicalNote = 0x1F3B5;
  ImGuiHarness harness;
  draw_song(harness, "Mix \U0001F525", "\U0001F3B5 Intro.mp3");
  const std::vector<DrawnGlyph> drawn = drawn_glyphs({kMusicalNote, 0x1F525, 0xFFFD});
  EXPECT_EQ(characters_of(drawn), (std::vector<ImWchar>{0x1F525, kMusicalNote}))
      << "the folder's fire in the header above, then the song's note";
  ASSERT_NE(text_styles().body->FindGlyphNoFallback(kMusicalNote), nullptr);
  EXPECT_TRUE(text_styles().body->FindGlyphNoFallback(kMusicalNote)->Colored);
}

TEST(PlanListNames, AHebrewNameIsDrawnInVisualOrderAfterItsRowNumber) {
  ImGuiHarness harness;
  // Alef, bet, gimel: drawn gimel, bet, alef from the left, after the row's "1.".
  draw_song(harness, "Songs", "\u05D0\u05D1\u05D2");
  const std::vector<DrawnGlyph> drawn = drawn_glyphs({'.', 0x05D0, 0x05D1, 0x05D2});
  EXPECT_EQ(characters_of(drawn), (std::vector<ImWchar>{'.', 0x05D2, 0x05D1, 0x05D0}));
}

TEST(PlanListNames, AMixedNameKeepsItsNumberOnTheLeftOfItsHebrew) {
  ImGuiHarness harness;
  draw_song(harness, "Songs", "Track 7 \u05D0\u05D1");
  const std::vector<DrawnGlyph> drawn = drawn_glyphs({'.', '7', 0x05D0, 0x05D1});
  EXPECT_EQ(characters_of(drawn), (std::vector<ImWchar>{'.', '7', 0x05D1, 0x05D0}));
}

TEST(PlanListNames, AnArabicNameIsDrawnInItsJoinedForms) {
  ImGuiHarness harness;
  // بيت in a folder's title: beh initial, yeh medial, teh final, from the right.
  draw_song(harness, "\u0628\u064A\u062A", "a.mp3");
  const std::vector<DrawnGlyph> drawn =
      drawn_glyphs({0x0628, 0x064A, 0x062A, 0xFE91, 0xFEF4, 0xFE96});
  EXPECT_EQ(characters_of(drawn), (std::vector<ImWchar>{0xFE96, 0xFEF4, 0xFE91}));
}

}  // namespace
}  // namespace velmora
