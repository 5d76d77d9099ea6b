// Palette files in and out: each format's exact bytes, round trips, and a clear sentence for
// every broken file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/palette_files.h"

namespace quibor::testing {
namespace {

// Checks the palette writer and reader against literal file contents and against each other.
// Colours go in as RGB triples and come out as bytes, which are compared whole for the text
// formats and slice by slice for the binary colour table; reading turns such bytes back into
// triples. Broken input has to throw Failure with an exact sentence, so rewording a message means
// changing its row here. Two small converters copy between text and Bytes for these comparisons.
Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}
std::string text_of(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

// The channels move differently, so a swapped or shifted channel shows in a comparison. Values
// wrap at 256: entry 40 is {40, 215, 24}, since 280 - 256 = 24, and entry 256 equals entry 0.
PaletteRgb ramp(std::size_t n) {
  PaletteRgb p;
  for (std::size_t i = 0; i < n; ++i) {
    p.push_back(
        {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)});
  }
  return p;
}

const PaletteRgb TWO = {{255, 132, 0}, {0, 8, 255}};

TEST(PaletteFiles, EachFormatWritesItsKnownLayout) {
  EXPECT_EQ(text_of(write_palette_file(TWO, PaletteFileFormat::hex)), "#FF8400\n#0008FF\n");
  EXPECT_EQ(text_of(write_palette_file(TWO, PaletteFileFormat::gpl, "texture 3")),
            "GIMP Palette\nName: texture 3\nColumns: 16\n#\n255 132   0\tIndex 0\n  0   8 255\tIndex 1\n");
  EXPECT_EQ(text_of(write_palette_file(TWO, PaletteFileFormat::pal)),
            "JASC-PAL\r\n0100\r\n2\r\n255 132 0\r\n0 8 255\r\n");
  // Two colours still fill the whole table: 256 slots of 3 bytes make 768, then come a two-byte
  // count and a two-byte clear slot. Byte 6, the first after the colours, is zero padding.
  const Bytes act = write_palette_file(TWO, PaletteFileFormat::act);
  ASSERT_EQ(act.size(), 772u);
  EXPECT_EQ(Bytes(act.begin(), act.begin() + 7), (Bytes{255, 132, 0, 0, 8, 255, 0}));
  // Count 2, then 0xFFFF for no clear slot.
  EXPECT_EQ(Bytes(act.begin() + 768, act.end()), (Bytes{0, 2, 0xFF, 0xFF}));
  // A full table with no clear slot drops the four-byte tail.
  EXPECT_EQ(write_palette_file(ramp(256), PaletteFileFormat::act).size(), 768u);
  // Where slot 0 is drawn clear, the table says so; 256 colours then need the counted form too.
  const Bytes clear = write_palette_file(TWO, PaletteFileFormat::act, "", 0);
  EXPECT_EQ(Bytes(clear.begin() + 768, clear.end()), (Bytes{0, 2, 0, 0}));
  // Both numbers big-endian, as Photoshop reads them.
  const Bytes clear5 = write_palette_file(ramp(8), PaletteFileFormat::act, "", 5);
  EXPECT_EQ(Bytes(clear5.begin() + 768, clear5.end()), (Bytes{0, 8, 0, 5}));
  const Bytes clear256 = write_palette_file(ramp(256), PaletteFileFormat::act, "", 0);
  ASSERT_EQ(clear256.size(), 772u);
  EXPECT_EQ(Bytes(clear256.begin() + 768, clear256.end()), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(read_palette_file(clear256), ramp(256));
}

TEST(PaletteFiles, EveryFormatReadsBackWhatItWrote) {
  for (const auto format :
       {PaletteFileFormat::hex, PaletteFileFormat::gpl, PaletteFileFormat::pal, PaletteFileFormat::act}) {
    // For the colour table, 255 needs the counted 772-byte form while 256 fits the bare 768 bytes.
    // Below 256 the reader has to honour the count, or the zero padding would come back as extra
    // black entries.
    for (const std::size_t n : {1u, 4u, 16u, 255u, 256u}) {
      const PaletteRgb colors = ramp(n);
      EXPECT_EQ(read_palette_file(write_palette_file(colors, format, "x")), colors)
          << "format " << static_cast<int>(format) << ", " << n << " colours";
    }
  }
  // Larger palettes than a colour table holds travel in the text formats.
  EXPECT_EQ(read_palette_file(write_palette_file(ramp(512), PaletteFileFormat::gpl)).size(), 512u);
  EXPECT_THROW(write_palette_file(ramp(257), PaletteFileFormat::act), Failure);
}

TEST(PaletteFiles, ReadsWhatOtherToolsWrite) {
  // The first literal is broken after the byte order mark because a \x escape takes as many hex
  // digits as follow: the f's of ff8400 would join \xBF. In the last row a '#' followed by a
  // space, a tab or nothing starts a comment, while '#FF8400' is a colour.
  const struct {
    const char* name;
    std::string text;
    PaletteRgb expected;
  } cases[] = {
      {"hex without '#', lower case, CRLF, blank lines and a byte order mark",
       "\xEF\xBB\xBF"
       "ff8400\r\n\r\n#0008ff\r\n",
       TWO},
      {"GIMP palette with comments, tabs and colour names",
       "GIMP Palette\nName: fire\nColumns: 4\n# made by hand\n255\t132\t0\tOrange\n0 8 255\n\n", TWO},
      {"JASC-PAL with LF line ends and an alpha column", "JASC-PAL\n0100\n2\n255 132 0 255\n0 8 255 255\n",
       TWO},
      {"hex with comment lines", "; exported by hand\n# fire, slot 0 first\n#FF8400\n\n#\n#\tblue\n0008ff\n",
       TWO},
  };
  for (const auto& c : cases) EXPECT_EQ(read_palette_file(bytes_of(c.text)), c.expected) << c.name;

  Bytes act(768, 0);
  act[0] = 7;
  EXPECT_EQ(read_palette_file(act).size(), 256u) << "a table without its count holds 256 colours";
  EXPECT_TRUE(read_palette_file_colors(act).uncounted_table);
  EXPECT_FALSE(read_palette_file_colors(write_palette_file(TWO, PaletteFileFormat::act)).uncounted_table);
  EXPECT_FALSE(read_palette_file_colors(write_palette_file(TWO, PaletteFileFormat::hex)).uncounted_table);
  // A colour table whose bytes happen to read as text, even a first line like a colour, is
  // still a colour table.
  Bytes texty = bytes_of("ABCDEF\n");
  // The length decides: at 768 bytes entry 0 is the raw bytes 65, 66, 67, not the colour AB CD EF
  // that the first line spells as hex.
  texty.resize(768, 'Z');
  const PaletteRgb table = read_palette_file(texty);
  ASSERT_EQ(table.size(), 256u);
  EXPECT_EQ(table[0], (RgbTriple{'A', 'B', 'C'}));
}

TEST(PaletteFiles, BrokenFilesAreRefusedWithASentence) {
  Bytes act_zero(772, 1);
  act_zero[768] = 0;
  act_zero[769] = 0;
  Bytes act_large(772, 1);
  // Big-endian count: 0x01 * 256 + 0x2C = 256 + 44.
  act_large[768] = 0x01;
  act_large[769] = 0x2C;  // 300
  const struct {
    const char* name;
    Bytes file;
    std::string message;
  } cases[] = {
      {"empty file", {}, "The palette file is empty."},
      {"hex with a bad second line", bytes_of("#112233\n#12345\n"),
       "Line 2 of the palette file is not a colour (#RRGGBB): '#12345'"},
      {"hex with a bad line after comments", bytes_of("; mine\n#112233\n\n#GG0000\n"),
       "Line 4 of the palette file is not a colour (#RRGGBB): '#GG0000'"},
      {"GIMP line out of range", bytes_of("GIMP Palette\n1 2 3\n1 2 300 big\n"),
       "Line 3 of the GIMP palette is not a colour (three numbers from 0 to 255): '1 2 300 big'"},
      {"GIMP without colours", bytes_of("GIMP Palette\nName: x\n"), "The GIMP palette holds no colour."},
      {"JASC without version", bytes_of("JASC-PAL\n2\n1 2 3\n"),
       "The JASC-PAL file lacks its version line \"0100\" on line 2."},
      {"JASC count wrong", bytes_of("JASC-PAL\r\n0100\r\n3\r\n1 2 3\r\n4 5 6\r\n"),
       "The JASC-PAL file says it holds 3 colours but has 2."},
      {"JASC line with letters", bytes_of("JASC-PAL\n0100\n1\n1 2 x\n"),
       "Line 4 of the JASC-PAL file is not a colour (three numbers from 0 to 255): '1 2 x'"},
      {"ACT counting no colour", act_zero,
       "The colour table says it holds 0 colours; a table holds 1 to 256."},
      {"ACT counting 300", act_large, "The colour table says it holds 300 colours; a table holds 1 to 256."},
      {"binary of another size", Bytes(100, 0),
       "The file is not a palette: expected a GIMP palette, a JASC-PAL file, #RRGGBB lines or a 768- or "
       "772-byte colour table."},
      {"a PNG", bytes_of("\x89PNG\r\n\x1a\n"),
       "The file is not a palette: expected a GIMP palette, a JASC-PAL file, #RRGGBB lines or a 768- or "
       "772-byte colour table."},
      {"far too large", Bytes(MAX_PALETTE_FILE_BYTES + 1, '\n'),
       "The file is 4194305 bytes, far more than a palette file; is it the right file?"},
  };
  for (const auto& c : cases) {
    try {
      read_palette_file(c.file);
      // Reached when the read returns normally; without it a file accepted by mistake would pass
      // the test.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const Failure& e) {
      EXPECT_EQ(e.what(), c.message) << c.name;
    }
  }
}

}  // namespace
}  // namespace quibor::testing
