// quibor-spa info, diff and sheet run as a program, and the batch cases that must say something:
// files that are not archives, a texture over the size limit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "archive/file_io.h"
#include "cli/cli_support.h"
#include "cli/run_program.h"
#include "codec/image.h"
#include "exchange/contact_sheet.h"
#include "exchange/pixel_font.h"
#include "exchange/png_io.h"
#include "support/archive_builder.h"
#include "support/image_helpers.h"
#include "support/json_value.h"

namespace quibor::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Builds small archives in a temporary folder, runs the program on them and checks exit codes,
// messages, JSON and pixels. The FORMATS table drives both the archive that info reads and the
// values expected from it, so texture i of that archive is row i of the table. The diff cases each
// derive a second archive from one base and expect an exact report. The sheet tests work out
// positions from the layout constants and text widths, then look at single pixels of the decoded
// PNG. The batch cases check that a bad file is named and that one oversized texture does not stop
// work on the others.
std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while ((start = line.find_first_not_of(' ', start)) != std::string::npos) {
    // For the last word end is npos: substr then cuts at the end of the line, and the next search
    // from npos finds nothing, which ends the loop.
    const std::size_t end = line.find(' ', start);
    words.push_back(line.substr(start, end - start));
    start = end;
  }
  return words;
}

// One texture of each format, with what info should say about it.
struct FormatCase {
  TextureFormat format;
  std::uint32_t width, height;
  bool color0_transparent;
  // Sizes of the blocks as stored: 32x32 texels of one byte give 1024, 8x8 texels of two bits give
  // 16. palette_slots counts colours of two bytes each, and t44_bytes is the extra block that only
  // the COMP4x4 row has.
  std::size_t texel_bytes, palette_slots, t44_bytes;
  const char* name;
  const char* note;  // "" when the texture can be shown
};

// The order matters, since the tests use the row number as the texture index. The last row
// declares 8192x8192 but carries 32 bytes of texels, so the limit can be tested with a small file,
// and info is expected to report those 32 bytes.
const FormatCase FORMATS[] = {
    {TextureFormat::a3i5, 32, 32, true, 1024, 2, 0, "A3I5", ""},
    {TextureFormat::pltt4, 8, 8, false, 16, 4, 0, "PLTT4", ""},
    {TextureFormat::pltt16, 16, 8, true, 64, 16, 0, "PLTT16", ""},
    {TextureFormat::pltt256, 8, 16, false, 128, 3, 0, "PLTT256", ""},
    {TextureFormat::a5i3, 8, 8, false, 64, 8, 0, "A5I3", ""},
    {TextureFormat::direct, 8, 8, false, 128, 0, 0, "DIRECT", ""},
    {TextureFormat::comp4x4, 8, 8, false, 16, 2, 8, "COMP4x4", "not shown: COMP4x4 with compression data"},
    {TextureFormat::pltt16, 8192, 8192, false, 32, 16, 0, "PLTT16",
     "not shown: over the size limit (2048x2048 pixels)"},
};

// Slot i of every palette is the colour word 0x7FFF - i (white, then a little less blue each).
Bytes palette_of(std::size_t slots) {
  Bytes out;
  for (std::size_t i = 0; i < slots; ++i) {
    // Blue sits in bits 10 to 14, so taking off 0x400 lowers it by one: slot 1 is 0x7BFF, blue 30.
    // The remainder keeps blue from going below 0, as slot 31 is 0x03FF and slot 32 would be white
    // again.
    const auto word = static_cast<std::uint16_t>(0x7FFF - 0x400 * (i % 32));
    // Low byte first: 0x7BFF is stored as FF 7B.
    out.push_back(static_cast<std::uint8_t>(word & 0xFF));
    out.push_back(static_cast<std::uint8_t>(word >> 8));
  }
  return out;
}

// Returns the builder and not the bytes, because the info test also asks it for the offset of each
// block.
ArchiveBuilder every_format() {
  ArchiveBuilder builder;
  for (const auto& f : FORMATS) {
    builder.block(make_tex_param(f.format, f.width, f.height, f.color0_transparent),
                  repeat(f.texel_bytes, 0x11), palette_of(f.palette_slots), repeat(f.t44_bytes, 0));
  }
  return builder;
}

std::string hex_color(std::uint16_t word) {
  // Widens 5 bits to 8, rounding to the nearest: 30 gives (7650 + 15) / 31 = 247, so the word
  // 0x7BFF becomes #FFFFF7. Red is in the lowest five bits, then green, then blue.
  const auto c8 = [](unsigned c5) { return (c5 * 255 + 15) / 31; };
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c8(word & 31u), c8((word >> 5) & 31u),
                c8((word >> 10) & 31u));
  return text;
}

TEST(CliInfo, TextAndJsonForEveryFormat) {
  ASSERT_EQ(MAX_IMAGE_SIDE, 2048u) << "the note of the last case names the limit";
  TempDir dir;
  const ArchiveBuilder builder = every_format();
  const std::string archive = dir / "every.spa";
  write_file(archive, builder.build());

  const ProgramRun text = spa({"info", archive});
  EXPECT_EQ(text.exit_code, 0);
  EXPECT_EQ(text.err, "");
  const auto lines = lines_of(text.out);
  // One header line and one line for each texture; the loop below reads lines[i + 1] and relies on
  // this count.
  ASSERT_EQ(lines.size(), std::size(FORMATS) + 1);
  EXPECT_THAT(lines[0], StartsWith("index  format   size"));

  const ProgramRun json = spa({"info", archive, "--json"});
  EXPECT_EQ(json.exit_code, 0);
  const JsonValue doc = parse_json(json.out);
  EXPECT_EQ(doc["archive"].string(), archive);
  ASSERT_EQ(doc["textures"].array().size(), std::size(FORMATS));

  for (std::size_t i = 0; i < std::size(FORMATS); ++i) {
    const FormatCase& f = FORMATS[i];
    SCOPED_TRACE(std::string(f.name) + " " + std::to_string(f.width) + "x" + std::to_string(f.height));
    char offset[16];
    // The text listing gives the offset in hexadecimal, padded to five digits, while the JSON
    // gives the same offset as a plain number.
    std::snprintf(offset, sizeof offset, "0x%05llX", static_cast<unsigned long long>(builder.offset_of(i)));
    std::vector<std::string> expected = {std::to_string(i),
                                         f.name,
                                         std::to_string(f.width) + "x" + std::to_string(f.height),
                                         std::to_string(f.texel_bytes),
                                         std::to_string(f.palette_slots),
                                         f.color0_transparent ? "transparent" : "opaque",
                                         offset};
    // The note has spaces of its own, so it is split like the printed line and its words are
    // appended one by one. An empty note adds none, and the line must then end at the offset.
    const auto note = words_of(f.note);
    expected.insert(expected.end(), note.begin(), note.end());
    EXPECT_EQ(words_of(lines[i + 1]), expected);

    const JsonValue& t = doc["textures"][i];
    EXPECT_EQ(t["index"].number(), static_cast<double>(i));
    EXPECT_EQ(t["format"].string(), f.name);
    EXPECT_EQ(t["width"].number(), f.width);
    EXPECT_EQ(t["height"].number(), f.height);
    EXPECT_EQ(t["texel_bytes"].number(), static_cast<double>(f.texel_bytes));
    EXPECT_EQ(t["palette_slots"].number(), static_cast<double>(f.palette_slots));
    EXPECT_EQ(t["color0_transparent"].boolean(), f.color0_transparent);
    EXPECT_EQ(t["offset"].number(), static_cast<double>(builder.offset_of(i)));
    // Stops the test before the slot loop could index past a palette that is too short. DIRECT has
    // no slots and must give an empty array.
    ASSERT_EQ(t["palette"].array().size(), f.palette_slots);
    for (std::size_t slot = 0; slot < f.palette_slots; ++slot) {
      EXPECT_EQ(t["palette"][slot].string(),
                hex_color(static_cast<std::uint16_t>(0x7FFF - 0x400 * (slot % 32))));
    }
    if (*f.note != '\0') {
      EXPECT_EQ(t["note"].string(), f.note);
    } else {
      // A texture that can be shown has no note key at all, not an empty note.
      EXPECT_FALSE(t.has("note"));
    }
  }
}

TEST(CliInfo, ChosenTexturesAndSeveralArchives) {
  TempDir dir;
#ifdef _WIN32
  const std::string a = dir / "a.spa", b = dir / "b [quoted].spa";  // no quote in a Windows name
#else
  const std::string a = dir / "a.spa", b = dir / "b \"quoted\".spa";
#endif
  write_file(a, every_format().build());
  write_file(b, ArchiveBuilder().block(make_tex_param(TextureFormat::direct, 8, 8), repeat(128, 0)).build());

  // Index 6 comes before 0 on purpose: the result must follow the order of the arguments, not that
  // of the archive.
  const ProgramRun chosen = spa({"info", a, "6", "0", "--json"});
  EXPECT_EQ(chosen.exit_code, 0);
  const JsonValue one = parse_json(chosen.out);
  ASSERT_EQ(one["textures"].array().size(), 2u);
  EXPECT_EQ(one["textures"][0]["index"].number(), 6);
  EXPECT_EQ(one["textures"][1]["index"].number(), 0);

  // With several archives the JSON is an array with one object for each, in argument order; with
  // one archive, as above, it is the bare object.
  const ProgramRun both = spa({"info", "--json", a, b});
  EXPECT_EQ(both.exit_code, 0);
  const JsonValue list = parse_json(both.out);
  ASSERT_EQ(list.array().size(), 2u);
  EXPECT_EQ(list[0]["archive"].string(), a);
  EXPECT_EQ(list[0]["textures"].array().size(), std::size(FORMATS));
  // The quotes or brackets in the file name must come back unchanged after the JSON is parsed,
  // which shows that the path is escaped properly.
  EXPECT_EQ(list[1]["archive"].string(), b);
  EXPECT_EQ(list[1]["textures"][0]["format"].string(), "DIRECT");

  // The trailing 0 is a texture index applied to both archives. Each gives three lines, and with
  // the blank one between them 3 + 1 + 3 = 7.
  const ProgramRun text = spa({"info", a, b, "0"});
  EXPECT_EQ(text.exit_code, 0);
  EXPECT_EQ(lines_of(text.out).size(), 7u);  // per archive: its name, the header, texture 0; a blank between
  EXPECT_EQ(lines_of(text.out)[0], a + ":");

  // A missing archive or texture fails that one, says why, and the others are still listed.
  const ProgramRun missing = spa({"info", "--json", dir / "missing.spa", b});
  // One failure is enough for exit code 1, but the output must still be complete JSON: an object
  // with an error for the missing file, then b as usual.
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_THAT(missing.err, StartsWith("Open error: "));
  const JsonValue partial = parse_json(missing.out);
  EXPECT_TRUE(partial[0].has("error"));
  EXPECT_EQ(partial[1]["textures"].array().size(), 1u);
  // b holds a single texture, so 1 is the first index past its end.
  const ProgramRun past = spa({"info", b, "1"});
  EXPECT_EQ(past.exit_code, 1);
  EXPECT_THAT(past.err, HasSubstr("texture 1 does not exist"));
}

// ---- diff ----

TEST(CliDiff, SaysWhatDiffersAndExitsLikeCmp) {
  TempDir dir;
  ArchiveBuilder builder;
  builder.block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x11), palette_of(16));
  Bytes direct;
  // The bytes make the word 0x801F: bit 15 set for opaque, red at 31. The picture imported below
  // is the same red, so only the texels painted blue count as changed.
  for (int i = 0; i < 64; ++i) direct.insert(direct.end(), {0x1F, 0x80});  // opaque red
  builder.block(make_tex_param(TextureFormat::direct, 8, 8), direct);
  const Bytes base = builder.build();
  const std::string a = dir / "a.spa";
  write_file(a, base);

  // Texture 1 with five pixels turned blue, imported through the program.
  RgbaImage picture = solid_image(8, 8, {255, 0, 0, 255});
  // Texels 0 to 4 of row 3, the five that the import case expects to be reported.
  for (std::uint32_t x = 0; x < 5; ++x) set_pixel(picture, x, 3, {0, 0, 255, 255});
  const std::string png = dir / "blue.png";
  write_png_file(png, picture);

  // make writes the second archive to the path it is given; out and exit_code are what comparing
  // it with a.spa must yield, 0 for equal and 1 for different.
  struct Case {
    const char* name;
    std::function<void(const std::string& b)> make;
    std::string out;
    int exit_code;
  };
  const Case cases[] = {
      {"identical", [&](const std::string& b) { write_file(b, base); }, "", 0},
      {"a palette edit",
       [&](const std::string& b) {
         // ASSERT_EQ leaves just this lambda when it fails, so the comparison below still runs and
         // reports on its own.
         ASSERT_EQ(spa({"set-color", a, "0", "1", "#00FF00", "-o", b}).exit_code, 0);
       },
       "texture 0: palette slot 1\n", 1},
      {"an import",
       [&](const std::string& b) {
         ASSERT_EQ(spa({"import", a, "1", png, "-o", b}).exit_code, 0);
       },
       "texture 1: 5 texels\n", 1},
      {"a header byte",
       [&](const std::string& b) {
         Bytes changed = base;
         // Flips one bit of byte 4, which lies before the textures, so the report names no texture
         // and gives the offset 0x0004.
         changed[4] ^= 0x20;
         write_file(b, changed);
       },
       "bytes outside the textures: 1 differ (first at 0x0004)\n", 1},
      {"a different count",
       [&](const std::string& b) {
         // Works on a copy, so the shared builder keeps its two textures. The third one changes a
         // single byte outside the textures, at 0x000A, and its own data is covered by the line
         // about the count, not listed as differing bytes.
         ArchiveBuilder more = builder;
         more.block(make_tex_param(TextureFormat::a3i5, 8, 8), repeat(64, 0), palette_of(2));
         write_file(b, more.build());
       },
       "bytes outside the textures: 1 differ (first at 0x000A)\ntexture count differs: 2 against 3\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a file named after it, so no case can compare against the output of an
    // earlier one.
    const std::string b = dir / (std::string(c.name) + ".spa");
    c.make(b);
    const ProgramRun run = spa({"diff", a, b});
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, c.exit_code);
  }
}

// Exit code 2 is kept apart from 1, which means "different". The four cases are a missing file, a
// file of three bytes, one path too few and one too many; each must explain itself on standard
// error and print nothing that could pass for a comparison.
TEST(CliDiff, TroubleIsExitTwo) {
  TempDir dir;
  const std::string a = dir / "a.spa", tiny = dir / "tiny.spa";
  write_file(a, ArchiveBuilder().block(make_tex_param(TextureFormat::direct, 8, 8), repeat(128, 0)).build());
  write_file(tiny, {1, 2, 3});
  const std::vector<std::vector<std::string>> cases = {
      {"diff", a, dir / "missing.spa"}, {"diff", tiny, a}, {"diff", a}, {"diff", a, a, a}};
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const ProgramRun run = spa(args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
  }
}

// ---- sheet ----

constexpr Rgba RED{255, 0, 0, 255};

// The sheet colours have no alpha, while pixel_at results are compared as Rgba, so full alpha is
// added here.
Rgba opaque(RgbTriple c) {
  return {c.r, c.g, c.b, 255};
}

// An 8x8 PLTT16 texture, colour 0 transparent: red everywhere but a clear texel at (3, 2).
Bytes red_with_hole_texels() {
  Bytes texels = repeat(32, 0x11);
  // Two texels share a byte, so (2 * 8 + 3) / 2 = 9. The low nibble stays 1, which keeps the
  // neighbour (2, 2) red.
  texels[(2 * 8 + 3) / 2] = 0x01;  // texel (3, 2) is the high nibble of byte 9
  return texels;
}

// Slot 0 is black and slot 1 full red. Two slots are enough because the textures that use this
// palette hold no other index.
Bytes red_palette() {
  return words({0x0000, 0x001F});
}

// Where the first row of cells starts on a sheet.
std::uint32_t first_row_y() {
  // Skips the top margin, the one heading line and the gap below it.
  return SHEET_MARGIN + SHEET_LINE_HEIGHT + SHEET_HEADING_GAP;
}

TEST(CliSheet, TexturesScaledOverTheCheckerboardWithLabels) {
  TempDir dir;
  const std::string archive = dir / "fx.spa";
  write_file(
      archive,
      ArchiveBuilder()
          .block(make_tex_param(TextureFormat::pltt16, 8, 8, true), red_with_hole_texels(), red_palette())
          .block(make_tex_param(TextureFormat::comp4x4, 8, 8), repeat(16, 0), {}, repeat(8, 0))
          .block(make_tex_param(TextureFormat::pltt16, 16, 16), repeat(128, 0x11), red_palette())
          .build());
  const std::string png = dir / "sheet.png";
  const ProgramRun run = spa({"sheet", archive, "-o", png});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "Sheet: 3 textures of 1 archive saved as " + png + "\n");
  const RgbaImage sheet = decode_png(read_whole_file(png)).rgba;

  // One scale for the sheet, 4 (the median texture is 16x16): the 8x8 texture's box of 32 under a
  // wider label, the empty box of 64, the 16x16 texture at 64; one row, labels of three lines at most.
  const std::uint32_t first_width = text_width("0 PLTT16");
  // Three cells side by side: the first as wide as its label, the other two 64 each, with two gaps
  // between them and a margin on both sides.
  EXPECT_EQ(sheet.width, 2 * SHEET_MARGIN + first_width + 2 * 64 + 2 * SHEET_CELL_GAP);
  EXPECT_EQ(sheet.height, first_row_y() + 64 + SHEET_LABEL_GAP + 3 * SHEET_LINE_HEIGHT + SHEET_MARGIN);

  const std::uint32_t x0 = SHEET_MARGIN, y0 = first_row_y();
  for (std::uint32_t d = 0; d < 4; ++d) {
    // At scale 4 the texel (5, 6) covers x 20 to 23 and y 24 to 27 of the box; the diagonal
    // touches both its corners, so a shift by one pixel would be noticed.
    EXPECT_EQ(pixel_at(sheet, x0 + 4 * 5 + d, y0 + 4 * 6 + d), RED);  // texel (5, 6)
  }
  // The clear texel (3, 2) shows the checkerboard: squares of 8 from the cell's corner, light first.
  EXPECT_EQ(pixel_at(sheet, x0 + 4 * 3, y0 + 4 * 2), opaque(SHEET_CHECKER_LIGHT));
  EXPECT_EQ(pixel_at(sheet, x0 + 4 * 3 + 3, y0 + 4 * 2 + 3), opaque(SHEET_CHECKER_LIGHT));
  EXPECT_EQ(pixel_at(sheet, x0 + 32, y0 + 8),
            opaque(SHEET_BACKGROUND));  // past the box, under the label's width
  // The COMP4x4 texture's cell is empty; the 16x16 one is drawn at 4x.
  const std::uint32_t x1 = x0 + first_width + SHEET_CELL_GAP, x2 = x1 + 64 + SHEET_CELL_GAP;
  EXPECT_EQ(pixel_at(sheet, x1 + 1, y0 + 30), opaque(SHEET_EMPTY_FILL));
  // The box ends at 16 * 4 = 64, so offset 63 is its last column and 64 the first one outside.
  EXPECT_EQ(pixel_at(sheet, x2 + 63, y0 + 63), RED);
  EXPECT_EQ(pixel_at(sheet, x2 + 64, y0 + 63), opaque(SHEET_BACKGROUND));
}

TEST(CliSheet, AFolderGetsOneSheetPerArchiveAndScaleAppliesToAll) {
  TempDir dir;
  const std::string a = dir / "a.spa", b = dir / "b.bin";
  write_file(
      a, ArchiveBuilder()
             .block(make_tex_param(TextureFormat::pltt16, 8, 8, true), red_with_hole_texels(), red_palette())
             .build());
  write_file(b, ArchiveBuilder()
                    .block(make_tex_param(TextureFormat::pltt16, 32, 8), repeat(128, 0x11), red_palette())
                    .build());
  // The folder does not exist yet, so the command has to create it. The sheets are named after the
  // archives with the extension replaced: b.bin becomes b.png.
  const std::string out = dir / "sheets/";
  const ProgramRun run = spa({"sheet", a, b, "-o", out, "--scale", "2"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "Sheet: 2 sheets saved in " + out + "\n");
  const RgbaImage sheet_a = decode_png(read_whole_file(out + "a.png")).rgba;
  const RgbaImage sheet_b = decode_png(read_whole_file(out + "b.png")).rgba;
  // Each as wide as its heading or its one cell, whichever is wider.
  EXPECT_EQ(sheet_a.width,
            2 * SHEET_MARGIN + std::max({16u, text_width("0 PLTT16"), text_width("a.spa: 1 texture")}));
  // The 32 texels at scale 2 make a cell of 64, against 16 for the 8 texels of a.spa.
  EXPECT_EQ(sheet_b.width,
            2 * SHEET_MARGIN + std::max({64u, text_width("0 PLTT16"), text_width("b.bin: 1 texture")}));
  EXPECT_EQ(sheet_b.height, first_row_y() + 16 + SHEET_LABEL_GAP + 2 * SHEET_LINE_HEIGHT + SHEET_MARGIN);
  // Columns 0 to 63 and rows 0 to 15 hold the 32x8 texture at scale 2, so this is its last pixel.
  EXPECT_EQ(pixel_at(sheet_b, SHEET_MARGIN + 63, first_row_y() + 15), RED);

  // 0 and 65 are numbers out of range and x is no number. Each must be refused with exit code 2
  // before an image is written.
  for (const char* scale : {"0", "65", "x"}) {
    const ProgramRun bad = spa({"sheet", a, "-o", dir / "bad.png", "--scale", scale});
    EXPECT_EQ(bad.exit_code, 2) << scale;
    EXPECT_THAT(bad.err, HasSubstr("is not a scale"));
  }
  EXPECT_FALSE(fs::exists(dir / "bad.png"));
}

TEST(CliSheet, ArchivesShareARowUnderTheirHeadingsAndTheIndexNamesTheirPages) {
  TempDir dir;
  const std::string a = dir / "a.spa", strip = dir / "strip.spa", c = dir / "c.spa";
  write_file(
      a, ArchiveBuilder()
             .block(make_tex_param(TextureFormat::pltt16, 8, 8, true), red_with_hole_texels(), red_palette())
             .build());
  write_file(strip, ArchiveBuilder()
                        .block(make_tex_param(TextureFormat::pltt16, 8, 64), repeat(256, 0x11), red_palette())
                        .build());
  const std::string png = dir / "sheet.png";
  const ProgramRun run = spa({"sheet", a, strip, "-o", png, "--background", "white"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "Sheet: 2 textures of 2 archives saved as " + png + "\n");  // one page: no index
  EXPECT_FALSE(fs::exists(dir / "sheet.txt"));
  const RgbaImage sheet = decode_png(read_whole_file(png)).rgba;
  // Scale 1 (the median side is 64): the strip stays 8x64, right of a.spa's group on one row.
  const std::uint32_t y0 = first_row_y();
  // The first group is as wide as its heading or its label, whichever is wider; the 8 pixels of
  // its texture are less than either.
  const std::uint32_t x_strip =
      SHEET_MARGIN + std::max(text_width("a.spa: 1 texture"), text_width("0 PLTT16")) + SHEET_SECTION_GAP;
  // The row is as high as its tallest texture, the strip of 64, and the label below it takes two
  // lines.
  EXPECT_EQ(sheet.height, y0 + 64 + SHEET_LABEL_GAP + 2 * SHEET_LINE_HEIGHT + SHEET_MARGIN);
  EXPECT_EQ(sheet.width, x_strip + text_width("strip.spa: 1 texture") + SHEET_MARGIN);
  EXPECT_EQ(pixel_at(sheet, x_strip + 7, y0 + 63), RED);
  EXPECT_EQ(pixel_at(sheet, x_strip + 8, y0 + 63), opaque(SHEET_BACKGROUND));
  bool heading_drawn = false;  // strip.spa's heading above its group, on a's heading's line
  // Looks through the area of the first glyph for any pixel in the heading colour, so the test
  // does not depend on the letter's exact shape.
  for (std::uint32_t y = SHEET_MARGIN; y < SHEET_MARGIN + GLYPH_HEIGHT; ++y) {
    for (std::uint32_t x = x_strip; x < x_strip + GLYPH_WIDTH; ++x)
      heading_drawn = heading_drawn || pixel_at(sheet, x, y) == opaque(SHEET_HEADING);
  }
  EXPECT_TRUE(heading_drawn);
  // At scale 1 texel (3, 2) is the pixel (3, 2) of the box, and with a white background it shows
  // white in place of the checkerboard.
  EXPECT_EQ(pixel_at(sheet, SHEET_MARGIN + 3, y0 + 2), (Rgba{255, 255, 255, 255}));  // the clear texel

  // Pages: a.spa beside c.spa's first texture, then one texture of c.spa a page.
  ArchiveBuilder three;
  for (int i = 0; i < 3; ++i)
    three.block(make_tex_param(TextureFormat::pltt16, 64, 64), repeat(2048, 0x11), red_palette());
  write_file(c, three.build());
  // At scale 24 a 64x64 texture is 1536 pixels wide and high, which forces the sheet onto several
  // pages.
  const ProgramRun pages = spa({"sheet", a, c, "-o", png, "--scale", "24", "--background", "#102030"});
  ASSERT_EQ(pages.exit_code, 0) << pages.err;
  EXPECT_THAT(pages.out,
              HasSubstr("Sheet index: the archives of each page listed in " + (dir / "sheet.txt")));
  // The index has one line for each archive on each page, so c.spa appears three times. The page
  // files take the name given with -o plus a number.
  const Bytes index = read_whole_file(dir / "sheet.txt");
  EXPECT_EQ(std::string(index.begin(), index.end()),
            "sheet-1.png: a.spa\nsheet-1.png: c.spa\nsheet-2.png: c.spa\nsheet-3.png: c.spa\n");
  const RgbaImage first = decode_png(read_whole_file(dir / "sheet-1.png")).rgba;
  // #102030 is 16, 32, 48 in decimal. The pixel is the top left corner of the clear texel (3, 2),
  // now 24 pixels wide.
  EXPECT_EQ(pixel_at(first, SHEET_MARGIN + 24 * 3, y0 + 24 * 2), (Rgba{16, 32, 48, 255}));

  for (const char* background : {"grey", "#12345", ""}) {
    const ProgramRun bad = spa({"sheet", a, "-o", dir / "bad.png", "--background", background});
    EXPECT_EQ(bad.exit_code, 2) << background;
    EXPECT_THAT(bad.err, HasSubstr("is not a background: give checker, black, white or #RRGGBB"));
  }
  EXPECT_FALSE(fs::exists(dir / "bad.png"));
}

// ---- files that are not archives, a texture over the size limit ----

TEST(CliBatch, AFileThatIsNotAnArchiveSaysSo) {
  TempDir dir;
  const std::string readme = dir / "README.md";
  write_file(readme,
             Bytes{'#', ' ', 'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e', '\n'});
  const std::string refusal = "quibor-spa: " + readme + " is not a particle archive\n";
  // An archive without textures that begins like one says nothing.
  Bytes empty = {' ', 'A', 'P', 'S', '1', '2', '_', '1', 0, 0, 0, 0, 0, 0, 0, 0};
  const std::string valid = dir / "empty.spa";
  write_file(valid, empty);
  for (const auto& command : std::vector<std::vector<std::string>>{
           {"list"}, {"info"}, {"export-all", "-o", dir / "out"}, {"sheet", "-o", dir / "s.png"}}) {
    SCOPED_TRACE(command[0]);
    std::vector<std::string> args = command;
    // The archive goes right after the command name and before options such as -o, so args[1] is
    // the path that the second run replaces.
    args.insert(args.begin() + 1, readme);
    const ProgramRun run = spa(args);
    EXPECT_EQ(run.exit_code, 1);
    // An exact match: the four commands must use the same single line and add nothing to it.
    EXPECT_EQ(run.err, refusal);

    args[1] = valid;
    const ProgramRun quiet = spa(args);
    EXPECT_EQ(quiet.exit_code, 0);
    EXPECT_EQ(quiet.err, "");
  }
}

TEST(CliBatch, ATextureOverTheSizeLimitBlocksNothingElse) {
  TempDir dir;
  const std::string archive = dir / "huge.spa";
  // Texture 0 declares 8192x8192 over just 32 bytes of texels; texture 1 is an ordinary 8x8 one
  // that must stay usable.
  write_file(archive,
             ArchiveBuilder()
                 .block(make_tex_param(TextureFormat::pltt16, 8192, 8192), repeat(32, 0x11), red_palette())
                 .block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x11), red_palette())
                 .build());
  const std::string png = dir / "one.png", out = dir / "out";
  // The two text fields work differently when empty: an empty out_has matches any output, while an
  // empty err_has demands that nothing was written to standard error.
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out_has;
    std::string err_has;
  };
  const Case cases[] = {
      {{"list", archive}, 0, "Texture 01", ""},
      {{"info", archive}, 0, "over the size limit", ""},
      {{"palette", archive, "1"}, 0, "#000000\n#FF0000\n", ""},
      {{"export", archive, "1", png}, 0, "saved as " + png, ""},
      {{"set-color", archive, "1", "1", "#00FF00", "-o", dir / "edited.spa"}, 0, "is now #00FF00", ""},
      {{"export-all", archive, "-o", out}, 0, "1 textures saved", "8192x8192"},
      {{"sheet", archive, "-o", dir / "huge.png"}, 0, "2 textures", ""},
      {{"palette", archive, "0"}, 1, "", "8192x8192"},
  };
  // Skipping the oversized texture in export-all still counts as success, though standard error
  // names its size. Asking for that texture alone, as the last palette case does, fails with exit
  // code 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ProgramRun run = spa(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_THAT(run.out, HasSubstr(c.out_has));
    if (c.err_has.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_THAT(run.err, HasSubstr(c.err_has));
    }
  }
  // The saved file keeps the index from the archive: the skipped texture 0 leaves a gap, and
  // texture 1 is not renumbered.
  EXPECT_TRUE(fs::exists(out + "/texture_01.png"));
  EXPECT_FALSE(fs::exists(out + "/texture_00.png"));
}

}  // namespace
}  // namespace quibor::testing
