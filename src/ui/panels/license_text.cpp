/*
 * Turns the built-in licence Markdown into typed blocks and draws them, and draws the third-party
 * notices as one monospace text through a kept layout. parse_license_text splits the text into
 * lines, drops bold markers and trims Unicode white space. It then sorts each line into heading,
 * sub-heading, bullet or paragraph, and joins a plain line to the bullet or paragraph directly
 * above it. license_text_ui parses anew on each call, and draw_block picks a font per kind.
 */
#include "ui/panels/license_text.hpp"

#include <cstddef>

#include <fmt/format.h>
#include <imgui.h>

#include "playlists/utf8.hpp"
#include "ui/embedded_assets.hpp"
#include "ui/text/text_styles.hpp"

namespace velmora {
namespace {

bool is_white_space(char32_t c) {
  // The set matches Unicode's White_Space property.
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

// The white-space character that starts `text`, as its length in bytes; 0 when there is none.
// Only the shape of the bytes is checked, so an overlong form counts as what it holds; four-byte
// characters and stray bytes are never white space.
std::size_t leading_space_length(std::string_view text) {
  if (text.empty()) {
    return 0;
  }
  const Utf8Char c = decode_utf8(text, 0);
  if (c.status == Utf8Status::Broken || c.length > 3) {
    return 0;
  }
  return is_white_space(c.code_point) ? c.length : 0;
}

// The white-space character that ends `text`, as its length in bytes; 0 when there is none.
std::size_t trailing_space_length(std::string_view text) {
  // Tries suffixes of one, two and three bytes and keeps the first that decodes, whole, to one
  // white-space character. For example, text ending in U+3000 (three bytes) fails at lengths 1 and
  // 2, since those tails start with continuation bytes, and gives 3.
  for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
    const std::string_view tail = text.substr(text.size() - length);
    if (leading_space_length(tail) == length) {
      return length;
    }
  }
  return 0;
}

std::string_view trim(std::string_view text) {
  while (std::size_t n = leading_space_length(text)) {
    text.remove_prefix(n);
  }
  while (std::size_t n = trailing_space_length(text)) {
    text.remove_suffix(n);
  }
  return text;
}

std::string without_bold_markers(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  std::size_t at = 0;
  while (at < line.size()) {
    // Each "**" is removed on its own, matched or not, so "**bold**" gives "bold" and "***" leaves
    // one '*'.
    const std::size_t marker = line.find("**", at);
    if (marker == std::string_view::npos) {
      out.append(line.substr(at));
      break;
    }
    out.append(line.substr(at, marker - at));
    at = marker + 2;
  }
  return out;
}

void wrapped_label(std::string_view text) {
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
}

void draw_block(const LicenseBlock& block) {
  const TextStyles& styles = text_styles();
  switch (block.kind) {
    case LicenseBlockKind::Heading:
      ImGui::PushFont(styles.heading);
      wrapped_label(block.text);
      ImGui::PopFont();
      break;
    case LicenseBlockKind::SubHeading:
      ImGui::Dummy(ImVec2(0.0f, 6.0f * ui_scale()));
      ImGui::PushFont(styles.strong);
      wrapped_label(block.text);
      ImGui::PopFont();
      break;
    case LicenseBlockKind::Bullet:
      wrapped_label(fmt::format("\u2022  {}", block.text));
      break;
    case LicenseBlockKind::Paragraph:
      wrapped_label(block.text);
      break;
  }
}

}  // namespace

std::vector<LicenseBlock> parse_license_text(std::string_view text) {
  std::vector<LicenseBlock> blocks;
  // A blank line ends a paragraph or bullet; starting true treats the start of the text the same
  // way.
  bool after_blank = true;
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    // Without a feed the line takes the rest of the text, which leaves text empty and ends the
    // loop.
    text.remove_prefix(feed == std::string_view::npos ? text.size() : feed + 1);
    // A '\r' is dropped only before a '\n'. A lone trailing '\r' on the last line stays here and
    // is trimmed later as white space, since U+000D is in the set.
    if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }

    // Markers go before trimming and the prefix checks, so "**# Title**" still reads as a heading
    // "Title".
    const std::string unmarked = without_bold_markers(line);
    const std::string_view s = trim(unmarked);
    if (s.empty()) {
      after_blank = true;
      continue;
    }
    if (s.starts_with("## ")) {
      blocks.push_back({LicenseBlockKind::SubHeading, std::string(s.substr(3))});
    } else if (s.starts_with("# ")) {
      blocks.push_back({LicenseBlockKind::Heading, std::string(s.substr(2))});
    } else if (s.starts_with("- ")) {
      blocks.push_back({LicenseBlockKind::Bullet, std::string(s.substr(2))});
    } else if (!after_blank && !blocks.empty() &&
               (blocks.back().kind == LicenseBlockKind::Bullet ||
                blocks.back().kind == LicenseBlockKind::Paragraph)) {
      // A continuation line joins the block above with one space, its indentation already trimmed.
      // For example, "- one" followed by "  two" gives the bullet "one two".
      blocks.back().text += ' ';
      blocks.back().text += s;
    } else {
      blocks.push_back({LicenseBlockKind::Paragraph, std::string(s)});
    }
    after_blank = false;
  }
  return blocks;
}

std::string_view license_text() {
  return embedded_text(velmora_license_md, velmora_license_md_end);
}

std::string_view third_party_notices_text() {
  return embedded_text(velmora_third_party_notices, velmora_third_party_notices_end);
}

void license_text_ui(std::string_view text) {
  for (const LicenseBlock& block : parse_license_text(text)) {
    draw_block(block);
  }
}

void license_text_ui() {
  license_text_ui(license_text());
}

void third_party_licenses_ui(WrappedTextLayout& layout) {
  ImGui::PushFont(text_styles().mono);
  wrapped_text_ui(third_party_notices_text(), layout);
  ImGui::PopFont();
}

}  // namespace velmora
