// The palette commands of quibor-spa run as a program: palette files out and in, copying,
// recolouring, and the imports' --dither.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/file_io.h"
#include "cli/cli_support.h"
#include "cli/run_program.h"
#include "codec/rgb555.h"
#include "editor/editor.h"
#include "exchange/palette_files.h"
#include "exchange/png_io.h"
#include "support/archive_builder.h"
#include "support/editor_fakes.h"
#include "support/image_helpers.h"

namespace quibor::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Runs quibor-spa as a program on a small archive of four textures and compares exit codes,
// printed text and the bytes of the files it writes. Workspace builds that archive from TEXTURES
// in a temporary folder and notes where each palette area starts, so a test can read palette words
// back, or blank them and compare everything else. One test also drives an Editor through scripted
// dialogs, to hold the window's export against the command line's. The dither tests paint their
// own images and judge the result by decoding it again or by comparing whole archives.
struct Texture {
  TextureFormat format;
  // Passed on to make_tex_param. With it set, slot 0 is drawn clear, and a recolour has to leave
  // that slot alone.
  bool color0_transparent;
  // Two bytes a slot, low byte first; empty for a DIRECT texture, which has no palette.
  Bytes palette;
};

// 0: PLTT16, colour 0 transparent, slot 4 red with bit 15 set; 1: DIRECT; 2: PLTT4; 3: A5I3.
const Texture TEXTURES[] = {
    {TextureFormat::pltt16, true,
     words({0x0000, 0x001F, 0x7FFF, 0x5294, 0x801F, 0x03E0, 0x7C00, 0x0210, 0x4010, 0x1234, 0x0421, 0x7BDE,
            0x2108, 0x3DEF, 0x56B5, 0x6318})},
    {TextureFormat::direct, false, {}},
    {TextureFormat::pltt4, false, words({0x001F, 0x03E0, 0x7C00, 0x7FFF})},
    {TextureFormat::a5i3, false, words({0x0000, 0x001F, 0x03FF, 0x7C1F, 0x1111, 0x2222, 0x3333, 0x7FFF})},
};
constexpr std::size_t TEXTURE_COUNT = std::size(TEXTURES);

// Texel data for one 8x8 texture. 64 pixels at 2, 4 and 16 bits take 16, 32 and 128 bytes; the
// default serves A5I3, the one other format in TEXTURES, at 8 bits and so 64 bytes.
Bytes texels_for(TextureFormat format) {
  switch (format) {
    case TextureFormat::pltt4:
      return repeat(16, 0xE4);
    case TextureFormat::pltt16:
      return repeat(32, 0x21);
    case TextureFormat::direct:
      return repeat(128, 0x80);
    default:
      return repeat(64, 0xF9);
  }
}

// A temporary folder holding palettes.spa, with the place of each texture's palette area.
struct Workspace {
  TempDir dir;
  Bytes archive_bytes;
  // Byte offsets into the archive file, filled in once the builder has laid out the blocks.
  std::array<std::size_t, TEXTURE_COUNT> palette_at{};
  // Must stay below dir: members are initialised in the order they are declared, and both paths
  // are made from dir.
  std::string archive = dir / "palettes.spa";
  std::string out = dir / "out.spa";

  // With magenta_slot0, texture 0's clear slot 0 is magenta, a colour every recolour changes.
  explicit Workspace(bool magenta_slot0 = false) {
    ArchiveBuilder builder;
    for (const Texture& t : TEXTURES) {
      Bytes palette = t.palette;
      // The entry is recognised by its address, so the loop has to run over references. Only the
      // local copy of the palette changes; TEXTURES stays as it is for every other workspace.
      if (magenta_slot0 && &t == &TEXTURES[0]) {
        palette[0] = 0x1F;  // 0x7C1F
        palette[1] = 0x7C;
      }
      builder.block(make_tex_param(t.format, 8, 8, t.color0_transparent), texels_for(t.format), palette);
    }
    archive_bytes = builder.build();
    // Runs after build(). A palette lies behind 32 bytes and the texels of its block: texture 0
    // has 32 texel bytes, so its palette starts 64 bytes past the block's offset.
    for (std::size_t i = 0; i < TEXTURE_COUNT; ++i) {
      palette_at[i] =
          static_cast<std::size_t>(builder.offset_of(i)) + 32 + texels_for(TEXTURES[i].format).size();
    }
    write_file(archive, archive_bytes);
  }

  // Reads the file anew at each call, so the result is that of the latest run that wrote it.
  Bytes out_bytes() const { return read_whole_file(out); }

  // Texture i's palette words in `bytes` (an archive laid out like this one).
  std::vector<std::uint16_t> palette_words(const Bytes& bytes, std::size_t i) const {
    std::vector<std::uint16_t> w;
    // The length comes from TEXTURES, not from `bytes`, so DIRECT gives an empty list and a
    // 16-colour texture 16 words.
    for (std::size_t k = 0; k < TEXTURES[i].palette.size(); k += 2)
      w.push_back(read_u16le(bytes, palette_at[i] + k));
    return w;
  }

  // `bytes` with every palette area zeroed, to compare what lies outside them.
  Bytes outside_palettes(Bytes bytes) const {
    // `bytes` is the caller's copy, so the original stays whole. The offsets are this workspace's:
    // an archive whose blocks had moved would be blanked in the wrong places and the comparison
    // would fail.
    for (std::size_t i = 0; i < TEXTURE_COUNT; ++i) {
      std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(palette_at[i]), TEXTURES[i].palette.size(), 0);
    }
    return bytes;
  }
};

// Stored palette words as RGB colours, the form in which read_palette_file gives back an exported
// file.
PaletteRgb shown_colors(const Bytes& pal) {
  return parse_palette_rgb(pal);
}

// ---- palettes out and in -----------------------------------------------------------------------

TEST(CliPaletteFiles, EachFormatWritesTheSwatchColours) {
  Workspace ws;
  // Without -o the palette goes to standard output.
  const ProgramRun plain = spa({"palette", ws.archive, "0"});
  EXPECT_EQ(spa({"palette", ws.archive, "0", "--format", "hex"}).out, plain.out) << "hex stays the default";
  for (const std::string format : {"hex", "gpl", "pal", "act"}) {
    SCOPED_TRACE(format);
    const std::string file = ws.dir / ("texture0." + format);
    const ProgramRun run = spa({"palette", ws.archive, "0", "--format", format, "-o", file});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "Palette: 16 colours of texture 0 written to " + file + "\n");
    const Bytes written = read_whole_file(file);
    // Read back through the parser, so this checks the colours and not the layout of each format.
    EXPECT_EQ(read_palette_file(written), shown_colors(TEXTURES[0].palette));
    // The printed form is refused for act, as the check after the loop shows, so there is nothing
    // to compare.
    if (format == "act") continue;
    const ProgramRun printed = spa({"palette", ws.archive, "0", "--format", format});
    // Equal to the last byte: printing adds no message of its own to the palette text.
    EXPECT_EQ(printed.out, std::string(written.begin(), written.end()));
  }
  // A colour table is binary: it goes to a file only.
  EXPECT_EQ(spa({"palette", ws.archive, "0", "--format", "act"}).exit_code, 2);
  // A format name the command does not know ends as a usage error, code 2, like the refused act.
  EXPECT_EQ(spa({"palette", ws.archive, "0", "--format", "png"}).exit_code, 2);
}

// The window's Export palette and `palette` take one path: the same bytes in every format, and an
// ACT of a texture whose colour 0 is drawn clear names index 0 as its transparent one.
TEST(CliPaletteFiles, TheWindowAndTheCommandLineWriteTheSameFile) {
  Workspace ws;
  ScriptedDialogs dialogs;
  FakeView view;
  Editor editor{dialogs, view};
  // The answer has to be queued before the command that asks for it.
  dialogs.open_answers.push_back(ws.archive);
  ASSERT_TRUE(editor.open_file().ok());
  const std::string formats[] = {"hex", "gpl", "pal", "act"};  // the order of the window's filters
  for (const std::size_t texture : {0u, 2u}) {
    // select_row acts on the fake view, not on the editor, so update_preview follows before
    // anything is exported.
    view.select_row(texture);
    editor.update_preview();
    for (std::size_t filter = 0; filter < std::size(formats); ++filter) {
      SCOPED_TRACE(formats[filter] + " of texture " + std::to_string(texture));
      const std::string by_cli = ws.dir / ("cli." + formats[filter]);
      const std::string by_window = ws.dir / ("window." + formats[filter]);
      ASSERT_EQ(
          spa({"palette", ws.archive, std::to_string(texture), "--format", formats[filter], "-o", by_cli})
              .exit_code,
          0);
      // The filter number stands for the format: 0 is hex and 3 is act, matching the order of
      // `formats`.
      dialogs.typed_save_answers.push_back(ChosenFile{by_window, filter});
      ASSERT_TRUE(editor.export_palette().ok());
      EXPECT_EQ(read_whole_file(by_window), read_whole_file(by_cli));
    }
  }
  // Both textures were exported to the same names, so what is left in window.act belongs to
  // texture 2, the last one.
  const Bytes act = read_whole_file(ws.dir / "window.act");  // texture 2: no clear colour
  // The last two bytes of an ACT trailer give the transparent index; 0xFFFF means there is none.
  EXPECT_EQ(Bytes(act.end() - 2, act.end()), (Bytes{0xFF, 0xFF}));
  view.select_row(0);
  editor.update_preview();
  dialogs.typed_save_answers.push_back(ChosenFile{ws.dir / "clear.act", 3});
  ASSERT_TRUE(editor.export_palette().ok());
  const Bytes clear = read_whole_file(ws.dir / "clear.act");
  // 256 RGB triples take 768 bytes and the trailer 4. The trailer is stored high byte first:
  // 0x0010 is 16 colours, 0x0000 is transparent index 0.
  ASSERT_EQ(clear.size(), 772u);
  EXPECT_EQ(Bytes(clear.end() - 4, clear.end()), (Bytes{0x00, 0x10, 0x00, 0x00}))
      << "16 colours, index 0 clear";
}

TEST(CliPaletteFiles, ExportedAndSetBackGivesTheSameArchive) {
  Workspace ws;
  // Texture 1 is left out because DIRECT has no palette to export.
  for (const std::size_t texture : {0u, 2u, 3u}) {
    for (const std::string format : {"hex", "gpl", "pal", "act"}) {
      SCOPED_TRACE(format + " of texture " + std::to_string(texture));
      const std::string file = ws.dir / ("p." + format);
      ASSERT_EQ(
          spa({"palette", ws.archive, std::to_string(texture), "--format", format, "-o", file}).exit_code, 0);
      const ProgramRun run = spa({"set-palette", ws.archive, std::to_string(texture), file, "-o", ws.out});
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_THAT(run.out, HasSubstr("(0 slots changed)"));
      // Slot 4 of texture 0 is stored as 0x801F, and a palette file holds colours only, without
      // bit 15. The archives can be equal only if a slot whose colour stays the same keeps its
      // stored word.
      EXPECT_EQ(ws.out_bytes(), ws.archive_bytes);
    }
  }
}

TEST(CliPaletteFiles, SetPaletteRoundsAsTheChooserAndNamesAShortFile) {
  Workspace ws;
  // A GIMP palette named .pal: the content decides. Two colours for sixteen slots.
  const std::string file = ws.dir / "two.pal";
  write_file(file, "GIMP Palette\n255 128 0 orange\n0 0 8\n");
  const ProgramRun run = spa({"set-palette", ws.archive, "0", file, "-o", ws.out});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Only the first line is compared; the output is cut at its first line break.
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Palette: texture 0: 2 colours set from " + file +
                                                       " into slots 0-1 of 16; slots 2-15 keep theirs "
                                                       "(2 slots changed)");
  // Starts from the untouched archive, so the test also fails if any byte beyond the first two
  // slots changes.
  Bytes expected = ws.archive_bytes;
  const auto orange = rgba_to_rgb555_bytes(255, 128, 0), navy = rgba_to_rgb555_bytes(0, 0, 8);
  std::copy(orange.begin(), orange.end(), expected.begin() + static_cast<std::ptrdiff_t>(ws.palette_at[0]));
  // A slot is two bytes, so slot 1 lies 2 past the start of the palette.
  std::copy(navy.begin(), navy.end(), expected.begin() + static_cast<std::ptrdiff_t>(ws.palette_at[0] + 2));
  EXPECT_EQ(ws.out_bytes(), expected);
}

TEST(CliPaletteFiles, FilesThatDoNotFitOrParseWriteNothing) {
  Workspace ws;
  // One colour more than the 16 slots of texture 0, with a count line that agrees, so the file
  // itself parses and only its size is wrong.
  std::string seventeen = "JASC-PAL\n0100\n17\n";
  for (int i = 0; i < 17; ++i) seventeen += "1 2 3\n";
  const struct {
    const char* name;
    std::string text;
    std::string texture;
    std::string message;
  } cases[] = {
      {"more colours than slots", seventeen, "0",
       "quibor-spa: {file} holds 17 colours but texture 0 has 16 palette slots; nothing was written\n"},
      {"broken line", "#FF0000\nbanana\n", "0",
       "quibor-spa: {file}: Line 2 of the palette file is not a colour (#RRGGBB): 'banana'\n"},
      {"not a palette", "hello", "0", "quibor-spa: {file}: The file is not a palette"},
      {"a JASC-PAL count of none", "JASC-PAL\n0100\n0\n", "0",
       "quibor-spa: {file}: Line 3 of the JASC-PAL file should give the number of colours: '0'"},
      {"a texture without a palette", "#FF0000\n", "1", "quibor-spa: texture 1 (DIRECT) has no palette\n"},
      {"no such texture", "#FF0000\n", "4",
       "quibor-spa: texture 4 does not exist: the archive has 4 textures\n"},
  };
  const std::string file = ws.dir / "in.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(file, c.text);
    const ProgramRun run = spa({"set-palette", ws.archive, c.texture, file, "-o", ws.out});
    // Code 1 is an operation that failed; words that cannot be understood give 2.
    EXPECT_EQ(run.exit_code, 1);
    std::string message = c.message;
    // 6 is the length of "{file}". The path is known only at run time, so the table carries a
    // placeholder; the DIRECT and missing-texture messages have none and stay as they are.
    if (const auto at = message.find("{file}"); at != std::string::npos) message.replace(at, 6, file);
    // A substring, because some cases give only the beginning of the message.
    EXPECT_THAT(run.err, HasSubstr(message));
    // No case may create the output, so the path starts out absent in every round without being
    // cleared.
    EXPECT_FALSE(fs::exists(ws.out));
  }
  EXPECT_EQ(spa({"set-palette", ws.archive, "0", ws.dir / "missing.gpl", "-o", ws.out}).exit_code, 1);
  EXPECT_FALSE(fs::exists(ws.out));
}

// ---- copy-palette ------------------------------------------------------------------------------

TEST(CliCopyPalette, TheSlotsBothPalettesHaveTakeTheSourceColours) {
  Workspace ws;
  // Keeps the 15 colour bits and drops bit 15. The bound k + 1 makes sure that both bytes of a
  // word are there.
  const auto words_of = [](const Bytes& pal) {
    std::vector<std::uint16_t> w;
    for (std::size_t k = 0; k + 1 < pal.size(); k += 2) w.push_back(read_u16le(pal, k) & 0x7FFF);
    return w;
  };
  const auto src16 = words_of(TEXTURES[0].palette), src4 = words_of(TEXTURES[2].palette);
  {
    SCOPED_TRACE("16 slots into 4");
    const ProgramRun run = spa({"copy-palette", ws.archive, "0", "2", "-o", ws.out});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // Texture 2 has four slots, so it takes 0x0000, 0x001F, 0x7FFF and 0x5294 and the other twelve
    // source colours are dropped.
    EXPECT_EQ(ws.palette_words(ws.out_bytes(), 2),
              std::vector<std::uint16_t>(src16.begin(), src16.begin() + 4));
    EXPECT_EQ(ws.outside_palettes(ws.out_bytes()), ws.outside_palettes(ws.archive_bytes));
  }
  {
    SCOPED_TRACE("4 slots into 16, from another archive");
    const std::string other = ws.dir / "other.spa";
    // Same content under another name: the source texture 2 is looked up in the copy, the target
    // texture 0 in the first archive.
    fs::copy_file(ws.archive, other);
    const ProgramRun run = spa({"copy-palette", ws.archive, "2", "0", "--from-archive", other, "-o", ws.out});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("slots 0-3 of 16"));
    // Starts from the stored words, so slots 4 to 15 must come through unchanged, slot 4 with its
    // bit 15 included.
    auto expected = ws.palette_words(ws.archive_bytes, 0);
    std::copy(src4.begin(), src4.end(), expected.begin());
    EXPECT_EQ(ws.palette_words(ws.out_bytes(), 0), expected);
  }
  // The runs above left an output file. Without removing it, the check that the refused copy
  // writes nothing would fail.
  fs::remove(ws.out);
  EXPECT_EQ(spa({"copy-palette", ws.archive, "1", "0", "-o", ws.out}).exit_code, 1)
      << "DIRECT has no palette";
  EXPECT_FALSE(fs::exists(ws.out));
}

// ---- recolor -----------------------------------------------------------------------------------

TEST(CliRecolor, NoChangeLeavesTheArchiveByteForByte) {
  Workspace ws;
  // Hue 0 with saturation 1 and lightness 1 is the identity. All three are given, so the command
  // has options to work with and still finds nothing to change.
  const ProgramRun run =
      spa({"recolor", ws.archive, "--hue", "0", "--saturation", "1", "--lightness", "1", "-o", ws.out});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("Recolor: texture 1 (DIRECT) has no palette; skipped\n"));
  EXPECT_THAT(run.out, HasSubstr("Recolor: 0 slots changed in 0 textures\n"));
  // Equality covers bit 15 of slot 4 too: an unchanged colour must not be written back without it.
  EXPECT_EQ(ws.out_bytes(), ws.archive_bytes);
}

TEST(CliRecolor, EachOptionChangesPaletteBytesOnly) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    // True when texture i's slot s, of stored colour `before`, may end as `after`.
    bool (*holds)(std::size_t i, std::size_t s, RgbTriple before, RgbTriple after);
  } cases[] = {
      {"hue turns colours, never greys",
       {"--hue", "120"},
       [](std::size_t, std::size_t, RgbTriple b, RgbTriple a) {
         // A grey has no hue to turn, so it must come back exactly. For other colours any result
         // passes here; the bit 15 check in the loop below still guards the clear slot.
         const bool grey = b.r == b.g && b.g == b.b;
         return grey ? a == b : true;
       }},
      {"saturation 0 makes every colour grey",
       {"--saturation", "0"},
       [](std::size_t i, std::size_t s, RgbTriple b, RgbTriple a) {
         // The clear slot has to keep its magenta. Elsewhere the channels may differ by 8, about
         // one step of a 5-bit channel (255 / 31), which leaves room for rounding.
         if (i == 0 && s == 0) return a == b;
         return std::abs(a.r - a.g) <= 8 && std::abs(a.g - a.b) <= 8;
       }},
      {"lightness 0.5 darkens",
       {"--lightness", "0.5"},
       [](std::size_t, std::size_t, RgbTriple b, RgbTriple a) { return a.r + a.g + a.b <= b.r + b.g + b.b; }},
      {"map replaces red exactly, slots with bit 15 too",
       {"--map", "#FF0000=#123456", "--map", "0000FF=#00FF00"},
       [](std::size_t, std::size_t, RgbTriple b, RgbTriple a) {
         // #123456 does not fit 5 bits a channel, so the expected colour is the rounded one,
         // turned into a word with the low byte first and expanded again.
         const auto to = rgba_to_rgb555_bytes(0x12, 0x34, 0x56);
         if (b == RgbTriple{255, 0, 0})
           return a == rgb555_to_rgb(static_cast<std::uint16_t>(to[0] | to[1] << 8));
         // This pair was given as 0000FF without the leading #, so it also shows that the sign may
         // be left out.
         if (b == RgbTriple{0, 0, 255}) return a == RgbTriple{0, 255, 0};
         return a == b;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh archive for each case, with magenta in the clear slot 0. Its usual black would look
    // the same after a hue, saturation or lightness change, so a recolour that touched it would go
    // unnoticed.
    Workspace ws(true);
    std::vector<std::string> args = {"recolor", ws.archive, "-o", ws.out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramRun run = spa(args);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Recolor: texture 1 (DIRECT) has no palette; skipped\n"));
    const Bytes out = ws.out_bytes();
    // Compares everything but the palettes: block headers, texels and sizes must be the same.
    EXPECT_EQ(ws.outside_palettes(out), ws.outside_palettes(ws.archive_bytes));
    // Without this a command that did nothing would pass the hue and lightness cases, whose
    // conditions also hold for unchanged colours.
    EXPECT_NE(out, ws.archive_bytes);
    // Texture 1 has no palette words to compare.
    for (const std::size_t i : {0u, 2u, 3u}) {
      const auto before = ws.palette_words(ws.archive_bytes, i), after = ws.palette_words(out, i);
      for (std::size_t s = 0; s < before.size(); ++s) {
        EXPECT_TRUE(c.holds(i, s, rgb555_to_rgb(before[s]), rgb555_to_rgb(after[s])))
            << "texture " << i << " slot " << s << ": " << std::hex << before[s] << " -> " << after[s];
        // Slot 0 of a texture whose colour 0 is clear, and every slot left alone, keep bit 15.
        if (rgb555_to_rgb(before[s]) == rgb555_to_rgb(after[s]) || (i == 0 && s == 0)) {
          // Compares whole words where the colours are equal, so a lost or added bit 15 shows. For
          // the clear slot it applies even if the colour changed, which the hue and lightness
          // conditions alone would let through.
          EXPECT_EQ(before[s], after[s]);
        }
      }
    }
  }
}

TEST(CliRecolor, PrintsTheTexturesAndSlotsItChangedAndKeepsToTheList) {
  Workspace ws(true);
  // Texture 0 holds the same blue, 0x7C00, in slot 6, so a recolour that ignored the list would
  // change it.
  const ProgramRun run =
      spa({"recolor", ws.archive, "--textures", "1-2", "--map", "#0000FF=#FFFF00", "-o", ws.out});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Cut at "Saved:", so only the recolour's own lines are compared.
  EXPECT_EQ(run.out.substr(0, run.out.find("Saved:")),
            "Recolor: texture 1 (DIRECT) has no palette; skipped\n"
            "Recolor: texture 2: slot 2\n"
            "Recolor: 1 slot changed in 1 texture\n");
  auto expected = ws.palette_words(ws.archive_bytes, 2);
  // Yellow is full red and full green: 0x001F | 0x03E0 = 0x03FF. It replaces the blue 0x7C00 of
  // slot 2.
  expected[2] = 0x03FF;
  EXPECT_EQ(ws.palette_words(ws.out_bytes(), 2), expected);
  EXPECT_EQ(ws.palette_words(ws.out_bytes(), 0), ws.palette_words(ws.archive_bytes, 0));

  // Lightness 0 turns every colour black, so each slot that may change and is not black yet has to
  // be listed.
  const ProgramRun many = spa({"recolor", ws.archive, "--textures", "0,3", "--lightness", "0", "-o", ws.out});
  // Slot 0 of texture 0 is clear (and magenta); slot 0 of texture 3 is black already.
  EXPECT_THAT(many.out, HasSubstr("Recolor: texture 0: slots 1-15\nRecolor: texture 3: slots 1-7\n"));
}

TEST(CliRecolor, BadOptionsAreUsageErrors) {
  Workspace ws;
  // The first entry gives no colour change at all. The two bad texture lists come with a good
  // --hue, so the list is the only thing left to refuse.
  for (const auto& options : std::vector<std::vector<std::string>>{
           {},
           {"--hue", "abc"},
           {"--saturation", "-1"},
           {"--lightness", "nan"},
           {"--map", "#FF0000"},
           {"--map", "#FF0000=#GG0000"},
           {"--textures", "3-1", "--hue", "10"},
           {"--textures", "", "--hue", "10"},
       }) {
    SCOPED_TRACE(::testing::PrintToString(options));
    std::vector<std::string> args = {"recolor", ws.archive, "-o", ws.out};
    args.insert(args.end(), options.begin(), options.end());
    EXPECT_EQ(spa(args).exit_code, 2);
    EXPECT_FALSE(fs::exists(ws.out));
  }
  // This list is well formed and names a texture the archive lacks, so the failure is code 1 and
  // not a usage error. Texture 2 exists, yet nothing is written for it either.
  const ProgramRun missing = spa({"recolor", ws.archive, "--textures", "2,9", "--hue", "10", "-o", ws.out});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_THAT(missing.err, HasSubstr("texture 9 does not exist"));
  EXPECT_FALSE(fs::exists(ws.out));
}

// ---- --dither ----------------------------------------------------------------------------------

// A smooth diagonal ramp from dark blue to light orange.
RgbaImage gradient(std::uint32_t side) {
  return painted_image(side, side, [side](std::uint32_t x, std::uint32_t y) {
    // t runs from 0 at the top left to 1 at the bottom right, where x + y is 2 * (side - 1), so
    // the colour goes from (20, 30, 160) to (240, 180, 40). `side` must be above 1, or this
    // divides by zero.
    const double t = (x + y) / (2.0 * (side - 1));
    return Rgba{static_cast<std::uint8_t>(20 + 220 * t), static_cast<std::uint8_t>(30 + 150 * t),
                static_cast<std::uint8_t>(160 - 120 * t), 255};
  });
}

// The image seen from a little way off: a binomial 5x5 blur, edges repeated.
std::vector<double> blurred(const RgbaImage& img) {
  // The weights add up to 16/16, so a flat area keeps its value. The 5x5 weight of a neighbour is
  // the product of its row and column weights.
  constexpr double K[5] = {1 / 16.0, 4 / 16.0, 6 / 16.0, 4 / 16.0, 1 / 16.0};
  const auto w = static_cast<int>(img.width), h = static_cast<int>(img.height);
  // Three values a pixel; alpha is left out.
  std::vector<double> out(static_cast<std::size_t>(w * h * 3), 0.0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
          // Clamping repeats the border pixel, so the weights still add up to 1 at the edges.
          const auto sx = static_cast<std::uint32_t>(std::clamp(x + dx, 0, w - 1));
          const auto sy = static_cast<std::uint32_t>(std::clamp(y + dy, 0, h - 1));
          const std::uint8_t* p = img.at(sx, sy);
          for (int c = 0; c < 3; ++c)
            out[static_cast<std::size_t>((y * w + x) * 3 + c)] += K[dx + 2] * K[dy + 2] * p[c];
        }
      }
    }
  }
  return out;
}

// Peak signal-to-noise ratio in dB of the blurred images, higher being closer. The blur averages
// out the fine pattern of dithering but not the flat bands that plain rounding leaves. A mean
// squared error of 65.025 gives 10 * log10(1000) = 30 dB; equal images give infinity. Both images
// must have the same size, as one index runs through both.
double blurred_psnr(const RgbaImage& reference, const RgbaImage& result) {
  const auto a = blurred(reference), b = blurred(result);
  double squared = 0;
  for (std::size_t i = 0; i < a.size(); ++i) squared += (a[i] - b[i]) * (a[i] - b[i]);
  return 10 * std::log10(255.0 * 255.0 / (squared / static_cast<double>(a.size())));
}

TEST(CliDither, OnASmoothGradientItComesCloserSeenFromAfar) {
  constexpr std::uint32_t SIDE = 64;
  TempDir dir;
  const std::string archive = dir / "ramp.spa", png = dir / "ramp.png", back = dir / "back.png";
  ArchiveBuilder builder;
  // Four 2-bit pixels share a byte, so 64 x 64 pixels need 1024. The palette here is the one the
  // --original-palette rounds have to work with.
  builder.block(make_tex_param(TextureFormat::pltt4, SIDE, SIDE), repeat(SIDE * SIDE / 4, 0),
                words({0x5000, 0x2150, 0x0E7D, 0x3BFF}));
  write_file(archive, builder.build());
  const RgbaImage ramp = gradient(SIDE);
  write_png_file(png, ramp);
  for (const bool original : {false, true}) {
    SCOPED_TRACE(original ? "original palette" : "new palette");
    double psnr[2] = {};
    for (const bool dither : {false, true}) {
      // Each round imports into the untouched archive and overwrites out.spa, so no round builds
      // on the palette of another.
      std::vector<std::string> args = {"import", archive, "0", png, "-o", dir / "out.spa"};
      if (original) args.push_back("--original-palette");
      if (dither) args.push_back("--dither");
      const ProgramRun run = spa(args);
      ASSERT_EQ(run.exit_code, 0) << run.err;
      ASSERT_EQ(spa({"export", dir / "out.spa", "0", back}).exit_code, 0);
      // The flag is the index: psnr[0] is without dithering, psnr[1] with it.
      psnr[dither] = blurred_psnr(ramp, decode_png(read_whole_file(back)).rgba);
    }
    RecordProperty(original ? "original_palette_db" : "new_palette_db",
                   std::to_string(psnr[0]) + " -> " + std::to_string(psnr[1]));
    // Measured: new palette 28.4 -> 31.1 dB, original palette 17.8 -> 31.4 dB.
    const double margin = original ? 10.0 : 2.0;
    // The margins stay below the measured gains, 2.7 dB with a new palette and 13.6 dB with the
    // original one.
    EXPECT_GT(psnr[1], psnr[0] + margin) << "without " << psnr[0] << " dB, with " << psnr[1] << " dB";
  }
  // import-all dithers the same way.
  fs::create_directory(dir / "pngs");
  // The number in the file name ties the image to texture 0.
  fs::copy_file(png, dir / "pngs/texture_00.png");
  ASSERT_EQ(spa({"import", archive, "0", png, "--dither", "-o", dir / "one.spa"}).exit_code, 0);
  ASSERT_EQ(spa({"import-all", archive, dir / "pngs", "--dither", "-o", dir / "all.spa"}).exit_code, 0);
  ASSERT_EQ(spa({"import-all", archive, dir / "pngs", "-o", dir / "plain.spa"}).exit_code, 0);
  EXPECT_EQ(read_whole_file(dir / "all.spa"), read_whole_file(dir / "one.spa"));
  // Shows that the flag matters: if both commands ignored --dither, the equality above would still
  // hold, but this check would fail.
  EXPECT_NE(read_whole_file(dir / "plain.spa"), read_whole_file(dir / "one.spa"));
}

TEST(CliDither, AnImageThatFitsThePaletteComesOutTheSame) {
  Workspace ws;
  // Red and white, which both textures hold, and clear pixels.
  const std::string png = ws.dir / "fits.png";
  write_png_file(
      png, painted_image(8, 8, [](std::uint32_t x, std::uint32_t y) {
        // x * 3 drops out modulo 3, so k is y % 3: rows 0, 3 and 6 are clear, rows 1, 4 and 7 red,
        // rows 2 and 5 white.
        const int k = static_cast<int>((x * 3 + y) % 3);
        return k == 0 ? Rgba{0, 0, 0, 0} : k == 1 ? Rgba{255, 0, 0, 255} : Rgba{255, 255, 255, 255};
      }));
  // Both hold 0x001F and 0x7FFF, so even the original palette matches the image without any
  // rounding error.
  for (const std::string texture : {"0", "3"}) {
    for (const bool original : {false, true}) {
      SCOPED_TRACE("texture " + texture + (original ? ", original palette" : ", new palette"));
      std::vector<std::string> args = {"import", ws.archive, texture, png, "-o", ws.dir / "plain.spa"};
      if (original) args.push_back("--original-palette");
      ASSERT_EQ(spa(args).exit_code, 0);
      // Index 5 is the path after -o, so the second run repeats the first with another output and
      // one more flag.
      args[5] = ws.dir / "dithered.spa";
      args.push_back("--dither");
      ASSERT_EQ(spa(args).exit_code, 0);
      // Dithering spreads rounding errors; where each pixel has its exact colour there is none to
      // spread.
      EXPECT_EQ(read_whole_file(ws.dir / "dithered.spa"), read_whole_file(ws.dir / "plain.spa"));
    }
  }
}

}  // namespace
}  // namespace quibor::testing
