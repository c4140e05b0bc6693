#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/text/wrapped_text.hpp"

namespace velmora {

enum class LicenseBlockKind : std::uint8_t { Heading, SubHeading, Bullet, Paragraph };

struct LicenseBlock {
  LicenseBlockKind kind = LicenseBlockKind::Paragraph;
  std::string text;

  friend bool operator==(const LicenseBlock&, const LicenseBlock&) = default;
};

// Reads the licence's small Markdown subset: "# " title, "## " headings, "- " bullets with
// indented continuation lines, paragraphs, and "**" bold markers (dropped).
std::vector<LicenseBlock> parse_license_text(std::string_view text);

// The built-in texts.
std::string_view license_text();
std::string_view third_party_notices_text();

// Parses and draws the licence text, one wrapped label per block.
void license_text_ui(std::string_view text);
void license_text_ui();

// The notices, whole, in one monospace label wrapped at the available width; `layout` keeps
// their lines between frames, as wrapping all of them costs more than a frame should.
void third_party_licenses_ui(WrappedTextLayout& layout);

}  // namespace velmora
