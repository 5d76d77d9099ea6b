// Palette sources: the PNG's own palette, the transparent colour, and the quantiser's promises.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "codec/rgb555.h"
#include "exchange/palette_sources.h"
#include "support/image_helpers.h"

namespace quibor::testing {
namespace {

// Pins down where palette colours come from: the stored entries of a paletted PNG, the commonest
// colour at a given alpha, or a median-cut quantiser, alone and behind a wrapper that handles
// clear pixels. The quantiser is tested mostly by general rules: test_images supplies gradients,
// noise and small sizes, and check_promises compares each result with its input. Small hand-made
// images then fix exact entries and their order, which depends on pixel counts and row-by-row scan
// order. This first helper builds an 8x8 source in which the palette bytes, and later the colour
// type, are what the tests vary.
SourceImage paletted_source(std::vector<std::uint8_t> palette_values) {
  SourceImage src;
  src.width = 8;
  src.height = 8;
  src.color_type = PNG_COLOR_PALETTE;
  src.palette_values = std::move(palette_values);
  src.indices.assign(64, 0);
  src.rgba = solid_image(8, 8, {0, 0, 0, 255});
  return src;
}

TEST(IndexedPngPalette, TakesTheEntriesInOrderAndAtMost256) {
  EXPECT_EQ(extract_indexed_png_palette(paletted_source({1, 2, 3, 4, 5, 6, 7, 8, 9})),
            (PaletteRgb{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
  // A dangling partial entry is no entry.
  EXPECT_EQ(extract_indexed_png_palette(paletted_source({1, 2, 3, 4, 5})), (PaletteRgb{{1, 2, 3}}));
  std::vector<std::uint8_t> long_palette(300 * 3);
  // Entry k is {k, k, k} modulo 256, so keeping the last 256 of the 300 entries instead of the
  // first would end on 299 - 256 = 43, not 255.
  for (std::size_t i = 0; i < long_palette.size(); ++i) long_palette[i] = static_cast<std::uint8_t>(i / 3);
  const auto taken = extract_indexed_png_palette(paletted_source(long_palette));
  ASSERT_TRUE(taken);
  ASSERT_EQ(taken->size(), 256u);
  EXPECT_EQ(taken->back(), (RgbTriple{255, 255, 255}));
}

TEST(IndexedPngPalette, NothingForAnEmptyPaletteOrAnotherColourType) {
  EXPECT_FALSE(extract_indexed_png_palette(paletted_source({})));
  // The palette bytes stay in place, so the colour type alone must lead to the empty result.
  for (int type : {PNG_COLOR_GREY, PNG_COLOR_RGB, PNG_COLOR_GREY_ALPHA, PNG_COLOR_RGBA}) {
    SourceImage src = paletted_source({1, 2, 3});
    src.color_type = type;
    EXPECT_FALSE(extract_indexed_png_palette(src)) << "colour type " << type;
  }
}

TEST(RgbSourceForQuantize, OnlyAlphaZeroBecomesTheFallback) {
  // Alpha 1 is the nearest value to clear and must still keep its own colour; a threshold above
  // zero would replace it.
  RgbaImage img = solid_image(3, 1, {10, 20, 30, 0});
  set_pixel(img, 1, 0, {10, 20, 30, 1});
  set_pixel(img, 2, 0, {40, 50, 60, 255});
  const RgbImage rgb = build_rgb_source_for_quantize(img, {7, 8, 9});
  EXPECT_EQ(rgb.width, 3u);
  EXPECT_EQ(rgb.height, 1u);
  EXPECT_EQ(rgb.pixels, (std::vector<RgbTriple>{{7, 8, 9}, {10, 20, 30}, {40, 50, 60}}));
}

// ---- most_common_rgb_for_alpha --------------------------------------------------------------

constexpr Rgba RED_CLEAR{255, 0, 0, 0};
constexpr Rgba BLUE_CLEAR{0, 0, 255, 0};
constexpr Rgba GREEN_SEMI{0, 255, 0, 1};
constexpr Rgba WHITE{255, 255, 255, 255};

RgbaImage row_of(const std::vector<Rgba>& pixels) {
  return painted_image(static_cast<std::uint32_t>(pixels.size()), 1,
                       [&](std::uint32_t x, std::uint32_t) { return pixels[x]; });
}

TEST(MostCommonRgbForAlpha, CountsExactAlphaAndTheFirstMetWinsATie) {
  struct Case {
    std::string name;
    std::vector<Rgba> pixels;
    std::uint8_t alpha;
    RgbTriple expected;
  };
  const RgbTriple fallback{1, 2, 3};
  // In the first row blue reaches a count of 2 before red does, so a scan that changes its leader
  // as counts rise would pick blue; the winner has to come from the final counts. The second row
  // swaps the colours, which rules out a tie broken by colour value.
  const std::vector<Case> cases = {
      {"red blue blue red: red met first", {RED_CLEAR, BLUE_CLEAR, BLUE_CLEAR, RED_CLEAR}, 0, {255, 0, 0}},
      {"blue red red blue: blue met first", {BLUE_CLEAR, RED_CLEAR, RED_CLEAR, BLUE_CLEAR}, 0, {0, 0, 255}},
      {"the higher count wins over the first met", {RED_CLEAR, BLUE_CLEAR, BLUE_CLEAR}, 0, {0, 0, 255}},
      {"alpha 1 never counts for 0", {GREEN_SEMI, GREEN_SEMI, RED_CLEAR}, 0, {255, 0, 0}},
      {"no match gives the fallback", {GREEN_SEMI, WHITE}, 0, fallback},
      {"another alpha value", {GREEN_SEMI, RED_CLEAR, RED_CLEAR}, 1, {0, 255, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(most_common_rgb_for_alpha(row_of(c.pixels), c.alpha, fallback), c.expected) << c.name;
  }
}

// ---- the quantiser ----------------------------------------------------------------------------

RgbImage rgb_image(std::uint32_t width, std::uint32_t height,
                   const std::function<RgbTriple(std::uint32_t, std::uint32_t)>& paint) {
  // Painted row by row, left to right; the noise image and the first-met ties below depend on this
  // call order.
  RgbImage img{width, height, {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) img.pixels.push_back(paint(x, y));
  }
  return img;
}

std::uint8_t byte(std::uint32_t v) {
  return static_cast<std::uint8_t>(v);
}

std::vector<std::pair<std::string, RgbImage>> test_images() {
  // A fixed seed and 32-bit wraparound give the same noise on each run. The top byte is used
  // because the low bits of such a generator repeat after short periods. The braces around the
  // three noise() calls matter too: they fix left-to-right evaluation, which function arguments do
  // not.
  std::uint32_t state = 99;
  const auto noise = [&state]() {
    state = state * 1664525u + 1013904223u;
    return byte(state >> 24);
  };
  return {
      {"gradient", rgb_image(64, 64,
                             [](std::uint32_t x, std::uint32_t y) {
                               return RgbTriple{byte(x * 4), byte(y * 4), byte(x + y)};
                             })},
      {"noise", rgb_image(48, 40,
                          [&](std::uint32_t, std::uint32_t) {
                            return RgbTriple{noise(), noise(), noise()};
                          })},
      {"stripes of 5 colours", rgb_image(40, 8,
                                         [](std::uint32_t x, std::uint32_t) {
                                           // x / 8 runs from 0 to 4, giving reds 0, 60, 120, 180,
                                           // 240 and blues 200 down to 40; a later test spells
                                           // these values out.
                                           return RgbTriple{byte(x / 8 * 60), 9, byte(200 - x / 8 * 40)};
                                         })},
      {"one colour", rgb_image(8, 8,
                               [](std::uint32_t, std::uint32_t) {
                                 return RgbTriple{12, 34, 56};
                               })},
      {"one pixel", rgb_image(1, 1,
                              [](std::uint32_t, std::uint32_t) {
                                return RgbTriple{200, 100, 0};
                              })},
      // Two colours of one RGB555 cell: the quantiser must still tell them apart.
      {"near colours", rgb_image(16, 16,
                                 [](std::uint32_t x, std::uint32_t y) {
                                   // (x + y) % 3 gives reds 128, 129 and 130, so a limit of 1 or 2
                                   // forces a merge and a limit of 4 must keep them exact.
                                   return RgbTriple{byte(128 + (x + y) % 3), 64, 64};
                                 })},
  };
}

RgbTriple entry(const QuantizedImage& q, std::size_t i) {
  return {q.palette_values[3 * i], q.palette_values[3 * i + 1], q.palette_values[3 * i + 2]};
}

int distance_sq(RgbTriple a, RgbTriple b) {
  // The channels are promoted to int, so a difference may be negative, and the largest result, 3 *
  // 255 * 255 = 195075, fits easily.
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

std::uint32_t key(RgbTriple c) {
  return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

std::size_t distinct_colors(const RgbImage& img) {
  std::set<std::uint32_t> seen;
  for (const RgbTriple& c : img.pixels) seen.insert(key(c));
  return seen.size();
}

// Every promise of a quantised image, checked for one input, colour count and set of counted
// pixels (`seen`, empty for all).
void check_promises(const RgbImage& img, int n, const QuantizedImage& q, const std::vector<bool>& seen = {}) {
  // A failed ASSERT leaves this function but not its caller. The sizes are settled first because
  // the loops below index by them, and at least one entry is demanded, so an empty image cannot be
  // checked here.
  ASSERT_EQ(q.width, img.width);
  ASSERT_EQ(q.height, img.height);
  ASSERT_EQ(q.indices.size(), img.pixels.size());
  ASSERT_EQ(q.palette_values.size() % 3, 0u);
  const std::size_t entries = q.palette_values.size() / 3;
  ASSERT_GE(entries, 1u);
  ASSERT_LE(entries, static_cast<std::size_t>(n));

  const auto counted = [&](std::size_t i) { return seen.empty() || seen[i]; };
  std::set<std::uint32_t> distinct, distinct_seen;
  std::map<std::uint32_t, std::uint8_t> index_of_color;
  std::vector<bool> used(entries, false);
  // `used` marks entries taken by any pixel, `use` counts the counted pixels alone. An entry that
  // serves just hidden pixels is allowed, but with a use of 0 it must stand behind those with
  // counted pixels.
  std::vector<std::size_t> use(entries, 0);
  for (std::size_t i = 0; i < img.pixels.size(); ++i) {
    const std::uint8_t index = q.indices[i];
    ASSERT_LT(index, entries) << "pixel " << i;
    used[index] = true;
    const RgbTriple c = img.pixels[i];
    distinct.insert(key(c));
    if (counted(i)) {
      distinct_seen.insert(key(c));
      ++use[index];
    }
    // try_emplace keeps the first index stored for a colour, and later pixels of that colour are
    // compared with it.
    const auto [it, fresh] = index_of_color.try_emplace(key(c), index);
    ASSERT_EQ(it->second, index) << "pixels of one colour got different indices, pixel " << i;
    for (std::size_t e = 0; e < entries; ++e) {
      ASSERT_LE(distance_sq(c, entry(q, index)), distance_sq(c, entry(q, e)))
          << "pixel " << i << " is not on its nearest entry";
    }
  }
  for (std::size_t e = 0; e < entries; ++e) EXPECT_TRUE(used[e]) << "entry " << e << " is used by no pixel";
  for (std::size_t e = 1; e < entries; ++e)
    EXPECT_GE(use[e - 1], use[e]) << "entry " << e << " is out of order";
  // If the whole image fits, there is one entry per colour, hidden pixels included. The check
  // after this one reaches further: when just the counted colours fit, they must be exact even if
  // hidden ones were merged.
  if (distinct.size() <= static_cast<std::size_t>(n)) {
    EXPECT_EQ(entries, distinct.size());
  }
  if (distinct_seen.size() <= static_cast<std::size_t>(n)) {
    for (std::size_t i = 0; i < img.pixels.size(); ++i) {
      if (counted(i)) {
        ASSERT_EQ(entry(q, q.indices[i]), img.pixels[i]) << "pixel " << i;
      }
    }
  }
}

TEST(MedianCut, KeepsEveryPromiseAcrossImagesColourCountsAndCountedPixels) {
  for (const auto& [name, img] : test_images()) {
    // Every pixel counted; and the upper left quarter left out, as clear pixels are.
    std::vector<bool> corner_hidden(img.pixels.size(), true);
    // For the 1x1 image both halves are 0, so nothing is hidden and some pixel is still counted.
    for (std::uint32_t y = 0; y < img.height / 2; ++y) {
      for (std::uint32_t x = 0; x < img.width / 2; ++x) corner_hidden[y * img.width + x] = false;
    }
    for (const std::vector<bool>& seen : {std::vector<bool>{}, corner_hidden}) {
      for (const EntryGrid grid : {EntryGrid::rgb888, EntryGrid::rgb555}) {
        for (int n : {1, 2, 4, 5, 16, 256}) {
          SCOPED_TRACE(name + " at " + std::to_string(n) + " colours" +
                       (seen.empty() ? "" : ", a corner hidden") +
                       (grid == EntryGrid::rgb555 ? ", entries on RGB555" : ""));
          const QuantizedImage q = median_cut_quantize(img, n, seen, grid);
          check_promises(img, n, q, seen);
          if (n == 1) {
            EXPECT_EQ(q.indices, std::vector<std::uint8_t>(img.pixels.size(), 0));
          }
          EXPECT_EQ(median_cut_quantize(img, n, seen, grid).palette_values, q.palette_values)
              << "not deterministic";
          // A value lies on the RGB555 grid when going to 5 bits and back leaves it unchanged.
          // This is asked for where colours had to be merged; when they fit, check_promises wants
          // the exact colours, which may lie off the grid.
          if (grid == EntryGrid::rgb555 && distinct_colors(img) > static_cast<std::size_t>(n)) {
            for (const std::uint8_t v : q.palette_values) EXPECT_EQ(c5_to_c8(c8_to_c5(v)), v);
          }
        }
      }
    }
  }
}

TEST(MedianCut, FewerColoursThanAskedForComeMostUsedFirstTiesInFirstMetOrder) {
  // Picked by position, so reordering test_images changes what is tested here. Each stripe has 8 x
  // 8 = 64 pixels, which leaves the order to the tie rule alone.
  const RgbImage even = test_images()[2].second;  // five stripes of equal width, left to right
  EXPECT_EQ(median_cut_quantize(even, 16).palette_values,
            (std::vector<std::uint8_t>{0, 9, 200, 60, 9, 160, 120, 9, 120, 180, 9, 80, 240, 9, 40}));
  // 2, 3 and 11 pixels, least used first, so first-met order would give the reverse of the
  // expected palette.
  const RgbImage uneven = rgb_image(16, 1, [](std::uint32_t x, std::uint32_t) {
    return x < 2 ? RgbTriple{1, 1, 1} : x < 5 ? RgbTriple{2, 2, 2} : RgbTriple{3, 3, 3};
  });
  EXPECT_EQ(median_cut_quantize(uneven, 16).palette_values,
            (std::vector<std::uint8_t>{3, 3, 3, 2, 2, 2, 1, 1, 1}));
}

TEST(MedianCut, SeparatedClustersEachGetAnEntryNearTheirMean) {
  // Four tight clusters of nine colours each; four entries must land one on each cluster.
  const std::vector<RgbTriple> centres = {{30, 30, 30}, {220, 40, 40}, {40, 220, 40}, {60, 60, 230}};
  const RgbImage img = rgb_image(12, 12, [&](std::uint32_t x, std::uint32_t y) {
    // Each quadrant is 6 x 6 pixels. Red and green shift by -1, 0 or 1 equally often, so a
    // cluster's mean is exactly its centre.
    const RgbTriple c = centres[(x / 6) + 2 * (y / 6)];
    return RgbTriple{byte(c.r + x % 3 - 1), byte(c.g + y % 3 - 1), c.b};
  });
  const QuantizedImage q = median_cut_quantize(img, 4);
  ASSERT_EQ(q.palette_values.size(), 12u);
  for (const RgbTriple& c : centres) {
    int best = 1 << 30;
    for (std::size_t e = 0; e < 4; ++e) best = std::min(best, distance_sq(c, entry(q, e)));
    // A squared distance of 2 allows an error of 1 in two channels.
    EXPECT_LE(best, 2) << "no entry near (" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")";
  }
}

TEST(MedianCut, AnEntryIsTheRoundedMeanOfItsPixels) {
  const RgbImage two = rgb_image(2, 1, [](std::uint32_t x, std::uint32_t) {
    return x == 0 ? RgbTriple{0, 0, 0} : RgbTriple{1, 1, 1};
  });
  // (0 + 1) / 2 = 0.5 rounds up to 1; truncation would give 0.
  EXPECT_EQ(median_cut_quantize(two, 1).palette_values, (std::vector<std::uint8_t>{1, 1, 1}));
}

TEST(MedianCut, EmptyImageGivesAnEmptyResult) {
  const QuantizedImage q = median_cut_quantize(RgbImage{}, 16);
  EXPECT_TRUE(q.palette_values.empty());
  EXPECT_TRUE(q.indices.empty());
}

TEST(AdaptiveQuantize, TransparentPixelsTakeTheFallbackEntryWhenEveryColourFitsAndComeLast) {
  // Clear pixels of assorted colours on the left, opaque white on the right: with two colours,
  // white comes first although the clear pixels are as many, and every clear pixel shares the
  // fallback's entry.
  const RgbaImage img = painted_image(8, 8, [](std::uint32_t x, std::uint32_t y) {
    // These are 32 distinct clear colours, none equal to {9, 9, 9}; unless they fold into the
    // fallback, the image does not fit two entries. They are also met first and tie with white at
    // 32 pixels, so plain use order would give them index 0.
    return x >= 4 ? WHITE : Rgba{static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 30), 5, 0};
  });
  const QuantizedImage q = adaptive_quantize_image(img, 2, {9, 9, 9});
  ASSERT_EQ(q.palette_values, (std::vector<std::uint8_t>{255, 255, 255, 9, 9, 9}));
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) EXPECT_EQ(q.indices[y * 8 + x], x >= 4 ? 0 : 1);
  }
}

TEST(AdaptiveQuantize, TransparentPixelsTakeNoEntryFromVisibleColours) {
  // Two visible colours and many clear pixels for two entries: the visible colours keep theirs
  // and the clear pixels take the one nearer the fallback, or the lower-numbered one where the
  // fallback is as near to both.
  const RgbaImage img = painted_image(8, 8, [](std::uint32_t x, std::uint32_t) {
    // Red and blue cover 8 pixels each and the clear colour 48; alpha 128 counts as visible.
    return x == 0 ? Rgba{200, 0, 0, 255} : x == 1 ? Rgba{0, 0, 200, 128} : Rgba{1, 2, 3, 0};
  });
  // Squared distances from {90, 9, 9} are 12262 to red and 44662 to blue, so entry 0 is nearer.
  // {100, 0, 100} is 20000 from both, and the lower index wins.
  for (const RgbTriple fallback : {RgbTriple{90, 9, 9}, RgbTriple{100, 0, 100}}) {
    SCOPED_TRACE(::testing::Message() << "fallback " << int{fallback.r} << ", " << int{fallback.b});
    const QuantizedImage q = adaptive_quantize_image(img, 2, fallback);
    ASSERT_EQ(q.palette_values, (std::vector<std::uint8_t>{200, 0, 0, 0, 0, 200}));
    for (std::uint32_t i = 0; i < 64; ++i) EXPECT_EQ(q.indices[i], i % 8 == 1 ? 1 : 0) << "pixel " << i;
  }
}

}  // namespace
}  // namespace quibor::testing
