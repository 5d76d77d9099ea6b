#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "exchange/contact_sheet.h"
#include "exchange/pixel_font.h"
#include "support/image_helpers.h"

namespace quibor::testing {
namespace {

constexpr Rgba RED{255, 0, 0, 255};
constexpr Rgba CLEAR{0, 0, 0, 0};

// The ink and the sheet colours carry no alpha, while pixels read from an image do; this makes the
// two comparable.
Rgba opaque(RgbTriple c) {
  return {c.r, c.g, c.b, 255};
}

TEST(PixelFont, EveryPrintableCharacterHasItsOwnGlyph) {
  std::set<std::vector<std::uint8_t>> seen;
  // Runs over 94 characters, 0x21 to 0x7E, and leaves out the space. The counter ends at 0x7F,
  // which still fits a signed char, so the loop finishes.
  for (char c = '!'; c <= '~'; ++c) {
    const std::uint8_t* rows = glyph_rows(c);
    std::vector<std::uint8_t> glyph(rows, rows + GLYPH_HEIGHT);
    EXPECT_NE(glyph, std::vector<std::uint8_t>(GLYPH_HEIGHT, 0)) << c;
    // insert reports false when an equal glyph is already in the set, which catches two characters
    // drawn alike.
    EXPECT_TRUE(seen.insert(glyph).second) << "'" << c << "' looks like another character";
  }
  // Compares addresses, not rows: a character without a glyph has to return the very entry of '?'.
  EXPECT_EQ(glyph_rows('\x01'), glyph_rows('?'));
}

TEST(PixelFont, WidthCountsGlyphsWithOneColumnBetween) {
  // The gap stands between glyphs only, so n glyphs need n - 1 columns more. Empty text has to
  // give 0 and must not count minus one gap.
  EXPECT_EQ(text_width(""), 0u);
  EXPECT_EQ(text_width("A"), GLYPH_WIDTH);
  EXPECT_EQ(text_width("AB"), 2 * GLYPH_WIDTH + 1);
  EXPECT_EQ(glyph_count("caf\xC3\xA9"), 4u);  // "café": one glyph for the two-byte sequence
}

TEST(PixelFont, DrawsTheGlyphAndClipsAtTheEdges) {
  RgbaImage img = RgbaImage::blank(8, 9);
  const RgbTriple ink{1, 2, 3};
  draw_text(img, 1, 1, "L", ink);
  for (std::uint32_t y = 0; y < img.height; ++y) {
    for (std::uint32_t x = 0; x < img.width; ++x) {
      // Drawn at 1, 1, the L covers columns 1 to 5 and rows 1 to 7: the stem in column 1, the foot
      // in row 7. The 8 x 9 image leaves a free border all round, so stray ink would show.
      const bool inked = (x == 1 && y >= 1 && y <= 7) || (y == 7 && x >= 1 && x <= 5);
      EXPECT_EQ(pixel_at(img, x, y), inked ? opaque(ink) : CLEAR) << x << ", " << y;
    }
  }
  RgbaImage small = RgbaImage::blank(3, 3);
  // The foot is the seventh row, so it lands at y = -5 + 6 = 1 and covers x = -3 to 1. The stem at
  // x = -3 is cut off, which leaves 0, 0 clear.
  draw_text(small, -3, -5, "L", ink);  // only the foot of the L lands inside
  EXPECT_EQ(pixel_at(small, 0, 1), opaque(ink));
  EXPECT_EQ(pixel_at(small, 0, 0), CLEAR);
}

// A section of textures of these sizes, unlabelled.
SheetSection sized(std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes) {
  SheetSection section{"a.spa", {}};
  for (const auto& [w, h] : sizes) section.textures.push_back({solid_image(w, h, RED), {}});
  return section;
}

TEST(ContactSheet, DefaultScaleShowsTheMedianLongerSideAtLeast64PixelsUpTo8x) {
  struct Case {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
    std::uint32_t scale;
  };
  const std::vector<Case> cases = {
      {{{8, 8}}, 8},
      {{{16, 16}}, 4},
      {{{10, 10}}, 7},
      {{{128, 128}}, 1},
      {{{1, 1}}, 8},
      {{{8, 64}}, 1},                     // a thin strip is not stretched to show its short side
      {{{8, 8}, {16, 16}, {32, 32}}, 4},  // the median, not the smallest
      {{{8, 8}, {8, 8}, {256, 256}}, 8},  // one large texture does not shrink the rest
      {{}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(default_sheet_scale({sized(c.sizes)}), c.scale) << ::testing::PrintToString(c.sizes);
  }
}

TEST(ContactSheet, TextureScaledOverACheckerboard) {
  // (0,0) red, (1,0) clear, (1,1) clear, (2,0) white at half alpha, the rest red.
  RgbaImage tex = solid_image(8, 8, RED);
  set_pixel(tex, 1, 0, CLEAR);
  set_pixel(tex, 1, 1, CLEAR);
  set_pixel(tex, 2, 0, {255, 255, 255, 128});
  const ContactSheet sheet = make_contact_sheet({{"a.spa", {{tex, {"0 PLTT16", "8x8"}}}}});
  ASSERT_EQ(sheet.cells.size(), 1u);
  const SheetCell cell = sheet.cells[0].at(0);
  EXPECT_EQ(cell.scale, 8u);
  EXPECT_EQ(cell.width, 64u);
  EXPECT_EQ(cell.height, 64u);
  EXPECT_EQ(cell.x, SHEET_MARGIN);
  EXPECT_EQ(cell.y, SHEET_MARGIN + SHEET_LINE_HEIGHT + SHEET_HEADING_GAP);
  const auto at = [&](std::uint32_t x, std::uint32_t y) {
    return pixel_at(sheet.image, cell.x + x, cell.y + y);
  };
  for (std::uint32_t d = 0; d < 8; ++d) {
    EXPECT_EQ(at(d, 7 - d), RED);                               // texel (0,0), scaled by 8
    EXPECT_EQ(at(8 + d, d), opaque(SHEET_CHECKER_DARK));        // clear (1,0) over square (1,0)
    EXPECT_EQ(at(8 + d, 15 - d), opaque(SHEET_CHECKER_LIGHT));  // clear (1,1) over square (1,1)
  }
  // 255 * 128/255 + 72 * 127/255, rounded: a white glow stands out from the checkerboard.
  EXPECT_EQ(at(16, 0), (Rgba{164, 164, 164, 255}));
  EXPECT_EQ(at(63, 63), RED);
  // As wide as the cell, as tall as the heading, the cell and its two label lines.
  EXPECT_EQ(sheet.image.width, 2 * SHEET_MARGIN + 64);
  EXPECT_EQ(sheet.image.height, cell.y + 64 + SHEET_LABEL_GAP + 2 * SHEET_LINE_HEIGHT + SHEET_MARGIN);

  // One colour in place of the checkerboard: clear pixels show it, half-clear ones blend with it.
  struct Case {
    RgbTriple color;
    Rgba half_white;
  };
  for (const Case& c : {Case{{0, 0, 0}, {128, 128, 128, 255}}, Case{{255, 255, 255}, {255, 255, 255, 255}},
                        Case{{16, 32, 48}, {136, 144, 152, 255}}}) {
    const ContactSheet plain =
        make_contact_sheet({{"a.spa", {{tex, {"0 PLTT16", "8x8"}}}}}, 0, {false, c.color});
    const auto plain_at = [&](std::uint32_t x, std::uint32_t y) {
      return pixel_at(plain.image, cell.x + x, cell.y + y);
    };
    for (std::uint32_t d = 0; d < 8; ++d) {
      EXPECT_EQ(plain_at(8 + d, d), opaque(c.color));
      EXPECT_EQ(plain_at(8 + d, 15 - d), opaque(c.color));
      EXPECT_EQ(plain_at(d, 7 - d), RED);
    }
    EXPECT_EQ(plain_at(16, 0), c.half_white);
  }
}

// Every pixel of the sheet inside the rectangle, as a set.
std::set<std::uint32_t> colors_in(const RgbaImage& img, std::uint32_t x0, std::uint32_t y0, std::uint32_t w,
                                  std::uint32_t h) {
  std::set<std::uint32_t> out;
  for (std::uint32_t y = y0; y < y0 + h; ++y) {
    for (std::uint32_t x = x0; x < x0 + w; ++x) {
      const Rgba p = pixel_at(img, x, y);
      out.insert((std::uint32_t{p.r} << 24) | (std::uint32_t{p.g} << 16) | (std::uint32_t{p.b} << 8) | p.a);
    }
  }
  return out;
}

// Has to pack in the same order as colours_in, with full alpha, or no lookup would match. RED's
// channels would give 0xFF0000FF.
std::uint32_t key(RgbTriple c) {
  return (std::uint32_t{c.r} << 24) | (std::uint32_t{c.g} << 16) | (std::uint32_t{c.b} << 8) | 255u;
}

TEST(ContactSheet, SectionsOfLabelledCellsThatNeverOverlap) {
  std::vector<SheetSection> sections(2);
  sections[0].heading = "first.spa";
  for (int i = 0; i < 8; ++i) sections[0].textures.push_back({solid_image(16, 16, RED), {"label"}});
  sections[0].textures.push_back({std::nullopt, {"8 COMP4x4", "8x8", "not shown"}});
  sections[1].heading = "second.spa: no textures";
  const ContactSheet sheet = make_contact_sheet(sections);

  std::vector<SheetCell> all(sheet.cells[0]);
  ASSERT_EQ(all.size(), 9u);
  EXPECT_TRUE(sheet.cells[1].empty());
  // A full row, then the ninth cell on a second; none overlaps another, all lie inside the margin.
  std::set<std::uint32_t> rows;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const SheetCell& c = all[i];
    rows.insert(c.y);
    EXPECT_GE(c.x, SHEET_MARGIN);
    EXPECT_LE(c.x + c.width, sheet.image.width - SHEET_MARGIN);
    EXPECT_LE(c.y + c.height, sheet.image.height - SHEET_MARGIN);
    for (std::size_t j = 0; j < i; ++j) {
      const SheetCell& o = all[j];
      const bool apart =
          c.x >= o.x + o.width || o.x >= c.x + c.width || c.y >= o.y + o.height || o.y >= c.y + c.height;
      EXPECT_TRUE(apart) << "cells " << j << " and " << i;
    }
  }
  EXPECT_EQ(rows.size(), 1u);  // nine cells of 64 fit in a page's row

  const SheetCell empty = all.back();
  EXPECT_EQ(empty.scale, 0u);
  EXPECT_EQ(empty.width, SHEET_EMPTY_SIDE);
  EXPECT_EQ(colors_in(sheet.image, empty.x, empty.y, empty.width, empty.height),
            (std::set<std::uint32_t>{key(SHEET_EMPTY_FILL), key(SHEET_EMPTY_MARK)}));
  const std::uint32_t label_y = empty.y + empty.height + SHEET_LABEL_GAP;
  for (std::uint32_t line = 0; line < 3; ++line) {
    EXPECT_TRUE(colors_in(sheet.image, empty.x, label_y + line * SHEET_LINE_HEIGHT, empty.width, GLYPH_HEIGHT)
                    .contains(key(SHEET_TEXT)))
        << "label line " << line;
  }
  // The second archive's heading shares the row, right of the first group, and is drawn there.
  ASSERT_EQ(sheet.headings.size(), 2u);
  const SheetCell first = sheet.headings[0], second = sheet.headings[1];
  EXPECT_EQ(first.x, SHEET_MARGIN);
  EXPECT_EQ(second.y, first.y);
  EXPECT_EQ(second.x, empty.x + empty.width + SHEET_SECTION_GAP);
  EXPECT_TRUE(
      colors_in(sheet.image, second.x, second.y, second.width, GLYPH_HEIGHT).contains(key(SHEET_HEADING)));
  EXPECT_EQ(sheet.image.width, second.x + second.width + SHEET_MARGIN);
  for (std::size_t i = 3; i < sheet.image.pixels.size(); i += 4) ASSERT_EQ(sheet.image.pixels[i], 255);
}

TEST(ContactSheet, GroupsWrapToANewRowAndEachTextureKeepsItsOwnSize) {
  // A thin strip keeps its shape; groups that do not fit beside the ones before start a new row.
  std::vector<SheetSection> sections = {sized({{8, 64}, {64, 64}}), sized({{1000, 8}}), sized({{1000, 8}})};
  const ContactSheet sheet = make_contact_sheet(sections);
  const SheetCell strip = sheet.cells[0][0];
  EXPECT_EQ(strip.scale, 1u);
  EXPECT_EQ(strip.width, 8u);
  EXPECT_EQ(strip.height, 64u);
  EXPECT_EQ(sheet.cells[0][1].width, 64u);
  // 8 + 8 + 64 + 12 + 1000 fits a row of 2032; the third group goes under the first.
  EXPECT_EQ(sheet.headings[1].y, sheet.headings[0].y);
  EXPECT_EQ(sheet.headings[2].x, SHEET_MARGIN);
  EXPECT_EQ(sheet.headings[2].y, strip.y + 64 + SHEET_SECTION_GAP);
  // Cells of one group wrap too, so no row passes the page width.
  const ContactSheet wide = make_contact_sheet({sized({{512, 8}, {512, 8}, {512, 8}, {512, 8}})}, 1);
  EXPECT_EQ(wide.cells[0][3].x, SHEET_MARGIN);
  EXPECT_GT(wide.cells[0][3].y, wide.cells[0][0].y);
  EXPECT_LE(wide.image.width, SHEET_PAGE_WIDTH);
}

TEST(ContactSheet, AFixedScaleAppliesToEveryTexture) {
  // Scale 3 differs from what either texture would get by default, 8 and 2, so a fixed scale that
  // was ignored would show.
  const ContactSheet sheet =
      make_contact_sheet({{"a.spa", {{solid_image(8, 8, RED), {}}, {solid_image(64, 32, RED), {}}}}}, 3);
  EXPECT_EQ(sheet.cells[0][0].width, 24u);
  EXPECT_EQ(sheet.cells[0][1].width, 192u);
  EXPECT_EQ(sheet.cells[0][1].height, 96u);
  EXPECT_EQ(sheet.cells[0][1].scale, 3u);
}

TEST(ContactSheet, RefusesAScaleOrSizePastItsLimits) {
  // Two kinds of error are kept apart: a scale out of range breaks a precondition, while an
  // allowed scale that makes the sheet too large is a Failure.
  EXPECT_THROW(make_contact_sheet({{"a.spa", {{solid_image(8, 8, RED), {}}}}}, SHEET_MAX_SCALE + 1),
               PreconditionError);
  EXPECT_THROW(make_contact_sheet({{"a.spa", {{RgbaImage::blank(2048, 2048), {}}}}}, 3), Failure);
}

// A section of `n` textures of side x side, labelled with their running number.
SheetSection many(const std::string& heading, std::size_t n, std::uint32_t side) {
  // The running numbers make a lost, repeated or swapped texture visible. With n = 0 only the
  // heading remains.
  SheetSection section{heading, {}};
  for (std::size_t i = 0; i < n; ++i)
    section.textures.push_back({solid_image(side, side, RED), {std::to_string(i)}});
  return section;
}

TEST(ContactSheet, PagesKeepEverySectionAndTextureInOrderWithinTheSizeLimit) {
  struct Case {
    std::vector<SheetSection> sections;
    std::size_t pages;
  };
  const std::vector<Case> cases = {
      {{many("a.spa", 3, 8), many("b.spa", 0, 8)}, 1},
      // Whole sections: two of 300 textures fill a page.
      {{many("a.spa", 300, 64), many("b.spa", 300, 64), many("c.spa", 300, 64)}, 2},
      {{many("big.spa", 2000, 64)}, 3},  // one section runs on, by rows
      {{many("wide.spa", 8, 1024)}, 3},  // a row too large for a page: three textures a page
  };
  for (const Case& c : cases) {
    const auto pages = paginate_contact_sheet(c.sections, 0, " (continued)");
    EXPECT_EQ(pages.size(), c.pages);
    std::vector<std::string> seen;  // heading and label of every texture, in page order
    for (const auto& page : pages) {
      const SheetSize size = contact_sheet_size(page);
      EXPECT_LE(size.width * size.height, MAX_IMAGE_PIXELS);
      for (const auto& section : page) {
        std::string heading = section.heading;
        if (const auto cut = heading.find(" (continued)"); cut != std::string::npos) {
          EXPECT_FALSE(seen.empty());
          heading.erase(cut);
        }
        if (section.textures.empty()) seen.push_back(heading);
        for (const auto& tex : section.textures) seen.push_back(heading + " " + tex.label.front());
      }
    }
    std::vector<std::string> expected;
    for (const auto& section : c.sections) {
      if (section.textures.empty()) expected.push_back(section.heading);
      for (const auto& tex : section.textures) expected.push_back(section.heading + " " + tex.label.front());
    }
    EXPECT_EQ(seen, expected);
  }
  // A section that runs on is headed as continued on every later page, not only the next.
  const auto pages = paginate_contact_sheet({many("big.spa", 2000, 64)}, 0, " (continued)");
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].front().heading, "big.spa");
  EXPECT_EQ(pages[1].front().heading, "big.spa (continued)");
  EXPECT_EQ(pages[2].front().heading, "big.spa (continued)");
}

TEST(ContactSheet, ASheetOfExactlyTheSizeLimitStaysOnOnePage) {
  // Two unlabelled textures of 1012 x 2019 in one row make a sheet of 2048 x 2048. Only their
  // sizes matter to the layout, so the images hold no pixels.
  RgbaImage outline;
  outline.width = 1012;
  outline.height = 2019;
  const std::vector<SheetSection> sections = {{"a.spa", {{outline, {}}, {outline, {}}}}};
  const SheetSize size = contact_sheet_size(sections, 1);
  ASSERT_EQ(size.width * size.height, MAX_IMAGE_PIXELS);
  EXPECT_EQ(paginate_contact_sheet(sections, 1, " (continued)").size(), 1u);
}

}  // namespace
}  // namespace quibor::testing
