// Export and both imports as the user runs them: dialogs, boxes, and what reaches the buffer.
#include <png.h>

#include <filesystem>

#include "archive/file_io.h"
#include "codec/texel_codec.h"
#include "exchange/png_io.h"
#include "support/editor_fixture.h"

namespace quibor::testing {
namespace {

// The param objects below share one 8x8 size, so a test's texel area follows from its format
// alone: 32 bytes for PLTT16 at 4 bits a texel, 16 for PLTT4 at 2 bits, 64 for A3I5 at one byte,
// 128 for DIRECT at two.
const std::uint32_t PLTT16_8 = make_tex_param(TextureFormat::pltt16, 8, 8);
// The last argument gives up slot 0 to transparency, which leaves three of the four slots for
// colours; the box that counts "4 slots (1 kept for transparency)" depends on it.
const std::uint32_t PLTT4_8 = make_tex_param(TextureFormat::pltt4, 8, 8, true);
const std::uint32_t A3I5_8 = make_tex_param(TextureFormat::a3i5, 8, 8);
const std::uint32_t DIRECT_8 = make_tex_param(TextureFormat::direct, 8, 8);
const std::uint32_t COMP_8 = make_tex_param(TextureFormat::comp4x4, 8, 8);
const std::uint32_t NONE_8 = make_tex_param(TextureFormat::none, 8, 8);

// Six 16-bit colours, five bits a channel with red lowest: black, red, green, blue, white and a
// mid grey. They are all different, so a decoded colour leads back to one index; a repeated entry
// here would break the byte-for-byte round trips.
const Bytes PALETTE = words({0x0000, 0x001F, 0x03E0, 0x7C00, 0x7FFF, 0x4210});

// Repeatable filler that needs no random source: with mask 0xFF the bytes run 3, 10, 17, 24 and so
// on. As 7 is odd, no value repeats within the first 256 bytes.
Bytes pattern(std::size_t n, std::uint8_t mask) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 7 + 3) & mask);
  return b;
}

// Texels whose indices all lie inside PALETTE, so decode and encode are inverse.
Bytes mixed_archive() {
  // Two texels a byte, the first in the low nibble. Both indices are taken modulo 6 to stay inside
  // PALETTE: byte 4 is 0x54, and byte 5 wraps to 0x05.
  Bytes pltt16(32);
  for (std::size_t i = 0; i < 32; ++i) pltt16[i] = static_cast<std::uint8_t>((i % 6) | ((i + 1) % 6) << 4);
  // One texel a byte: the index in the low five bits and the alpha level in the top three. Byte 7
  // is 1 | 7 << 5 = 0xE1, so all eight alpha levels occur.
  Bytes a3i5(64);
  for (std::size_t i = 0; i < 64; ++i) a3i5[i] = static_cast<std::uint8_t>((i % 6) | (i % 8) << 5);
  Bytes direct = pattern(128, 0xFF);
  // Starting at 1 in steps of 4 reaches the high byte of texels 0, 2, 4 and so on, whose top bit
  // is the alpha bit. The texels between keep what the pattern gave them: byte 3 is 0x18, with the
  // bit clear, and byte 19 is 0x88, with it set.
  for (std::size_t i = 1; i < 128; i += 4) direct[i] |= 0x80;  // every other texel opaque
  // The order of the blocks is the row number the tests use: 0 PLTT16, 1 PLTT4, 2 A3I5, 3 DIRECT,
  // 4 COMP4x4. The compressed one stays last so that rows 0 to 3 can be exported and imported; add
  // new blocks after it or renumber the tests.
  return ArchiveBuilder()
      .block(PLTT16_8, pltt16, PALETTE)
      .block(PLTT4_8, pattern(16, 0xFF), words({0x0000, 0x001F, 0x03E0, 0x7C00}))
      .block(A3I5_8, a3i5, PALETTE)
      .block(DIRECT_8, direct)
      .block(COMP_8, repeat(16, 0), {}, repeat(8, 1))
      .build();
}

// Helpers that leave the recorded boxes empty after their own commands, so a test can compare the
// whole list of boxes with what its one command showed.
class ExchangeTest : public EditorTest {
 protected:
  // Setting the selection does not go through the window, so the preview is brought up to date by
  // hand; the imports compare the picture with the texture on show. Call it after open, and before
  // the command whose boxes are checked.
  void select(std::size_t row) {
    view.selection = row;
    editor.update_preview();
    dialogs.boxes.clear();
  }
  // The answer is queued before the command, because the dialog is answered from the queue while
  // the command runs. The returned path can go straight into open_answers for the import back.
  std::string export_selected(const std::string& name) {
    dialogs.typed_save_answers.push_back(ChosenFile{path(name), 0});
    editor.export_png();
    dialogs.boxes.clear();
    return path(name);
  }
  // Writes the picture first and returns its full path, ready to be queued as the answer of an
  // open dialog. A name used twice in one test overwrites the earlier file.
  std::string png(const std::string& name, const RgbaImage& img) {
    write_png_file(path(name), img);
    return path(name);
  }
};

TEST_F(ExchangeTest, ExportOffersTheRowNumberAndWritesTheDecodedTexture) {
  open(mixed_archive());
  select(2);
  dialogs.typed_save_answers.push_back(ChosenFile{path("out.png"), 0});
  EXPECT_EQ(editor.export_png(), DONE.on(2).written(1));
  ASSERT_EQ(dialogs.typed_save_requests.size(), 1u);
  // A single export offers the row number without padding, texture_2.png, while exporting all
  // writes texture_02.png. The order of the two file types matters too, since the answer picks one
  // by its index.
  EXPECT_EQ(
      dialogs.typed_save_requests[0],
      (SaveFileRequest{
          "", {{"PNG", {"*.png"}}, {"Indexed PNG, keeps the palette", {"*.png"}}}, ".png", "texture_2.png"}));
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{info("Exported", "Saved as a PNG.")}));
  // Reads the file back instead of trusting the result. Index 0 chose the plain type, so even this
  // palette texture comes out as RGBA, which has room for its alpha levels.
  const SourceImage written = decode_png(read_whole_file(path("out.png")));
  EXPECT_EQ(written.color_type, PNG_COLOR_RGBA);
  EXPECT_TRUE(images_match(*view.image, written.rgba));
}

// The first half must run before open, which leaves a texture selected. In the second half select
// has cleared the earlier box, so only the 4x4 warning remains to be compared.
TEST_F(ExchangeTest, ExportRefusalsStopBeforeTheDialog) {
  EXPECT_EQ(command_refusal_of(editor.export_png()), CommandRefusal::no_selection);
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{SELECT_A_TEXTURE}));
  open(mixed_archive());
  select(4);
  EXPECT_EQ(refusal_of(editor.export_png()), RefusalKind::compressed_4x4);
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{COMP4X4_WARNING}));
  EXPECT_TRUE(dialogs.typed_save_requests.empty());
}

TEST_F(ExchangeTest, ExportAllNamesFilesWithTwoDigitsAndWarnsOncePerRefusedTexture) {
  open(mixed_archive());
  // Neither level of this folder exists yet, so the export has to create both before it writes the
  // first file.
  const auto folder = path("new/deeper");
  dialogs.folder_answers.push_back(folder);
  // One refused texture does not fail the command: the result is still done, with four files
  // written, the refusal as a notice and row 4 listed as skipped.
  CommandResult exported = DONE.written(4);
  exported.notices = {Refusal{RefusalKind::compressed_4x4, 0, 0, TextureFormat::comp4x4}};
  exported.skipped = {4};
  EXPECT_EQ(editor.export_all(), exported);
  // Each refusal names its texture; the closing box says where the files went and what is missing.
  EXPECT_EQ(
      dialogs.boxes,
      (std::vector<Box>{warning("COMP4x4", "Texture 04: Compressed format -> use NitroPaint."),
                        info("Exported", "4 textures saved in:\n" + folder + "\n\nLeft out: Texture 04.")}));
  for (const char* name : {"texture_00.png", "texture_01.png", "texture_02.png", "texture_03.png"}) {
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(folder + "/texture_04.png"));
}

// With no archive the folder dialog must not even open, hence the count of 0. After open it is
// asked once, and the empty answer queue acts as the user cancelling.
TEST_F(ExchangeTest, ExportAllWithNothingLoadedOrCancelledDoesNothing) {
  EXPECT_EQ(command_refusal_of(editor.export_all()), CommandRefusal::no_textures);
  EXPECT_EQ(dialogs.folder_requests, 0);
  open(mixed_archive());
  EXPECT_EQ(editor.export_all(), CANCELLED);
  EXPECT_EQ(dialogs.folder_requests, 1);
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ExchangeTest, ExportThenImportLeavesTheArchiveByteIdentical) {
  const Bytes bytes = mixed_archive();
  open(bytes);
  // Row 4 is left out because a 4x4-compressed texture is refused on export. One export serves
  // both imports of a row: the first must leave the archive as it was, or the second would start
  // from other bytes.
  for (std::size_t row : {0u, 1u, 2u, 3u}) {
    select(row);
    const auto file = export_selected("t" + std::to_string(row) + ".png");
    for (bool original : {false, true}) {
      dialogs.open_answers.push_back(file);
      const CommandResult result = original ? editor.import_with_original_palette() : editor.import_png();
      EXPECT_TRUE(result.ok()) << "row " << row;
      // The new-palette import sees its own export again; the other one encodes the bytes already
      // there: neither writes or adds an undo step.
      EXPECT_TRUE(result.image_unchanged) << "row " << row;
      EXPECT_FALSE(result.archive_changed) << "row " << row;
      EXPECT_FALSE(doc().can_undo()) << "row " << row;
      ASSERT_EQ(dialogs.boxes.size(), 1u) << "row " << row;
      EXPECT_EQ(dialogs.boxes[0].title, "Imported");
      EXPECT_EQ(doc().bytes(), bytes) << "row " << row << (original ? " original palette" : " new palette");
      dialogs.boxes.clear();
    }
  }
}

TEST_F(ExchangeTest, UnchangedImageEndsTheImportWithoutARefresh) {
  open(mixed_archive());
  select(0);
  const auto file = export_selected("same.png");
  // Counted after select and the export, so that a picture shown by those steps is not taken for a
  // refresh by the import.
  const int shown = view.show_image_calls;
  dialogs.open_answers.push_back(file);
  EXPECT_EQ(editor.import_png(), DONE.on(0).unchanged_image());
  EXPECT_EQ(dialogs.open_requests.back(), (OpenFileRequest{"", {{"PNG", {"*.png"}}}}));
  EXPECT_EQ(dialogs.boxes,
            (std::vector<Box>{info("Imported", "Unchanged: texture 0 already shows this image; skipped")}));
  EXPECT_EQ(view.show_image_calls, shown);
  EXPECT_FALSE(doc().can_undo());
  EXPECT_FALSE(doc().unsaved());
}

// An image a few steps off the texture that encodes to the very bytes there: no write, no undo
// step, and the box says so; the import of the texture's own export, for both palettes, too.
TEST_F(ExchangeTest, AnImportThatChangesNoByteAddsNoUndoStepAndSaysSo) {
  open(mixed_archive());
  select(3);  // DIRECT: 5 bits a channel, so +1 in red encodes the same
  // Dereferencing into auto makes a copy, so the changes below touch only the picture and not the
  // document.
  auto image = *doc().decode(3);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    // Red at 255 is skipped because adding one would wrap to 0, turning full red into none. Fully
    // transparent pixels are left as they are.
    if (image.pixels[i + 3] != 0 && image.pixels[i] < 255) ++image.pixels[i];
  }
  const std::string file = png("near.png", image);
  for (const bool original : {false, true}) {
    dialogs.open_answers.push_back(file);
    const CommandResult result = original ? editor.import_with_original_palette() : editor.import_png();
    EXPECT_TRUE(result.image_unchanged) << original;
    EXPECT_FALSE(result.archive_changed) << original;
    EXPECT_FALSE(doc().can_undo()) << original;
    EXPECT_EQ(dialogs.boxes,
              (std::vector<Box>{info("Imported", "Unchanged: texture 3 already shows this image; skipped")}));
    dialogs.boxes.clear();
  }
}

// More colours than a 4-colour palette holds: the line quibor-spa import prints.
TEST_F(ExchangeTest, TheImportBoxSaysHowThePaletteReducedTheImagesColours) {
  open(mixed_archive());
  select(1);
  // Each column has its own red, 0, 32, 64 up to 224, which makes eight colours. Row 1 has three
  // free slots, so the reduction cannot be avoided and the quality cannot be exact. The PSNR
  // figure itself is left unchecked between the two ends of the text.
  const RgbaImage picture = painted_image(8, 8, [](std::uint32_t x, std::uint32_t) {
    return Rgba{static_cast<std::uint8_t>(x * 32), 0, 255, 255};
  });
  dialogs.open_answers.push_back(png("eight.png", picture));
  EXPECT_TRUE(editor.import_png().archive_changed);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  const std::string& text = dialogs.boxes[0].text;
  EXPECT_TRUE(text.starts_with("Texture 1 updated.\nQuality: PSNR RGB ")) << text;
  EXPECT_TRUE(text.ends_with(
      "\nPalette: 4 slots (1 kept for transparency); the image's 8 colours were reduced to 3."))
      << text;
}

TEST_F(ExchangeTest, ImportWithANewPaletteWritesPaletteAndTexelsThenRefreshes) {
  open(mixed_archive());
  select(0);
  // Pure red and pure blue survive the cut to five bits a channel, so the quality line can say
  // exact.
  const RgbaImage picture = painted_image(8, 8, [](std::uint32_t x, std::uint32_t) {
    return x < 4 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
  });
  dialogs.open_answers.push_back(png("two.png", picture));
  const int shown = view.show_image_calls;
  const std::uint64_t decodes = png_decode_count();
  EXPECT_EQ(editor.import_png(), DONE.on(0).changed({0}));
  EXPECT_EQ(png_decode_count() - decodes, 1u);  // the import and its quality line share one decoding

  // The quality line as quibor-spa import prints it.
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{info("Imported", "Texture 0 updated.\nQuality: exact")}));
  // The palette area keeps its size though the picture needs just two colours; a shorter one would
  // not fill its place in the archive. The next check holds the record's copy and the archive's
  // bytes to the same content.
  const auto& rec = doc().records()[0];
  EXPECT_EQ(rec.pal_data.size(), PALETTE.size());
  EXPECT_EQ(read_palette_area(doc().bytes(), rec), rec.pal_data);
  EXPECT_EQ(view.show_image_calls, shown + 1);
  EXPECT_TRUE(images_match(picture, *view.image));
}

// n must not be greater than b.size(), or the range runs past the end of the buffer.
Bytes first(const Bytes& b, std::size_t n) {
  return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The palette goes in before the texels, so where the texel area runs past the end of the
// archive the texels land over an appended palette. Both imports of a PLTT4 texture (16 texel
// bytes, 8 palette bytes) of an archive cut short.
TEST_F(ExchangeTest, ImportsWriteThePaletteFirstWhereTheAreasRunPastTheEnd) {
  const Bytes original_palette = words({0x001F, 0x7C00, 0x0000, 0x0000});  // red, blue, black, black
  const Bytes png_palette = words({0x001F, 0x7C00, 0x03E0, 0x7FFF});       // red, blue, green, white
  ArchiveBuilder builder;
  // Unlike PLTT4_8 this texture has no transparent slot, so index 0 is free to mean red, as the
  // expected texels need.
  builder.block(make_tex_param(TextureFormat::pltt4, 8, 8), repeat(16, 0xFF), original_palette);
  const Bytes whole = builder.build();
  // The layout the cases cut into: a 32-byte header, 16 texel bytes, then 8 palette bytes that end
  // the archive. The assertion stops the test if the builder ever puts anything after them, since
  // the sizes below would then cut elsewhere.
  const std::size_t texels_at = builder.offset_of(0) + 32, palette_at = texels_at + 16;
  ASSERT_EQ(whole.size(), palette_at + 8);
  const auto head = [&](std::size_t n) { return first(whole, n); };

  // An indexed PNG of red and blue texels in turn: indices 0, 1, 0, 1 pack as 0x44.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = image.height = 8;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 4;
  const std::uint8_t colormap[] = {255, 0, 0, 0, 0, 255, 0, 255, 0, 255, 255, 255};
  Bytes indices(64);
  for (std::size_t n = 0; n < indices.size(); ++n) indices[n] = static_cast<std::uint8_t>(n % 2);
  ASSERT_NE(png_image_write_to_file(&image, path("indexed.png").c_str(), 0, indices.data(), 8, colormap), 0);
  const Bytes texels = repeat(16, 0x44);

  struct Case {
    const char* name;
    std::size_t size;
    Bytes new_palette_result, original_palette_result;
  };
  // An area that starts past the end is appended at the end. With 8 of 16 texel bytes left, the
  // new palette lands at texels_at + 8 and the texels then cover all of it. With the archive cut
  // at texels_at - 4, the palette fills up to texels_at + 4 and the texels leave its first 4
  // bytes. The original-palette import writes texels alone, and with no palette bytes to match
  // they are all index 0.
  const Case cases[] = {
      {"palette area straddles the end", palette_at + 4, cat({head(texels_at), texels, png_palette}),
       // The original palette is red and blue there, which the PNG matches exactly.
       cat({head(texels_at), texels, first(original_palette, 4)})},
      {"palette area starts at the end", palette_at, cat({head(texels_at), texels, png_palette}),
       cat({head(texels_at), repeat(16, 0)})},
      {"texel area straddles the end", texels_at + 8, cat({head(texels_at), texels}),
       cat({head(texels_at), repeat(16, 0)})},
      {"magic at length - 28", texels_at - 4, cat({head(texels_at - 4), first(png_palette, 4), texels}),
       cat({head(texels_at - 4), repeat(16, 0)})},
  };
  for (const Case& c : cases) {
    for (const bool original : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (original ? ", original palette" : ", new palette"));
      // Opened afresh for both imports, because the first one changes the bytes and may lengthen
      // the archive.
      open(head(c.size));
      select(0);
      dialogs.open_answers.push_back(path("indexed.png"));
      original ? editor.import_with_original_palette() : editor.import_png();
      ASSERT_EQ(dialogs.boxes.size(), 1u);
      EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::information);
      const Bytes& expected = original ? c.original_palette_result : c.new_palette_result;
      EXPECT_EQ(doc().bytes().size(), expected.size());
      EXPECT_EQ(doc().bytes(), expected);
    }
  }
}

TEST_F(ExchangeTest, ImportRefusalsChangeNothing) {
  struct Case {
    const char* name;
    std::uint32_t tex_param;
    Bytes palette;
    Bytes t44;
    bool original_palette;
    RgbaImage picture;
    std::vector<Box> expected;
    RefusalKind kind;
  };
  const RgbaImage red8 = solid_image(8, 8, {255, 0, 0, 255});
  const Box no_palette = error("Error", "The texture has no valid palette.");
  const Box no_comp4x4 =
      warning("COMP4x4", "Importing into a 4x4-compressed texture is not supported; nothing was changed.");
  // One palette byte is less than one 16-bit colour and counts as no palette. Each case has its
  // own order of boxes, and the two formats without a texel layout share a refusal kind but not
  // their words.
  const std::vector<Case> cases = {
      {"wrong size",
       PLTT16_8,
       PALETTE,
       {},
       false,
       solid_image(16, 8, {255, 0, 0, 255}),
       {error("Size error", "The PNG must be exactly 8x8")},
       RefusalKind::wrong_size},
      {"one palette byte", PLTT16_8, Bytes{0x1F}, {}, false, red8, {no_palette}, RefusalKind::no_palette},
      {"no palette", A3I5_8, {}, {}, false, red8, {no_palette}, RefusalKind::no_palette},
      // The check against the texture on show warns first, then the encoder refuses in its own words.
      {"compressed",
       COMP_8,
       {},
       repeat(8, 1),
       false,
       red8,
       {COMP4X4_WARNING, no_comp4x4},
       RefusalKind::no_texel_layout},
      {"compressed, original palette",
       COMP_8,
       {},
       repeat(8, 1),
       true,
       red8,
       {no_comp4x4},
       RefusalKind::no_texel_layout},
      {"none",
       NONE_8,
       {},
       {},
       true,
       red8,
       {warning("NONE", "This texture format has no texels to import into; nothing was changed.")},
       RefusalKind::no_texel_layout},
  };
  for (const auto& c : cases) {
    const Bytes bytes = ArchiveBuilder().block(c.tex_param, repeat(64, 0), c.palette, c.t44).build();
    // Opening selects the first texture, so select is not needed here. It shows no box either,
    // even for the formats without texels, or the comparison below would find it.
    open(bytes, std::string(c.name) + ".spa");
    dialogs.open_answers.push_back(png("in.png", c.picture));
    const CommandResult result =
        c.original_palette ? editor.import_with_original_palette() : editor.import_png();
    EXPECT_EQ(refusal_of(result), c.kind) << c.name;
    EXPECT_EQ(dialogs.boxes, c.expected) << c.name;
    EXPECT_EQ(doc().bytes(), bytes) << c.name;
    // The record holds its own copy of the palette, so unchanged archive bytes alone would not
    // prove that a refused import left it alone.
    EXPECT_EQ(doc().records()[0].pal_data, c.palette) << c.name;
    dialogs.boxes.clear();
  }
}

TEST_F(ExchangeTest, BrokenPngsShowTheirDescriptionInTheErrorBox) {
  open(mixed_archive());
  const Bytes before = doc().bytes();
  Bytes good = encode_png_rgba(solid_image(8, 8, {1, 2, 3, 255}));
  Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  struct Case {
    std::string name;
    Bytes file;
    std::string text;
  };
  // The first file fails on its signature; the second has a good one and breaks off halfway, so
  // the error comes from later in the decoding.
  const std::vector<Case> files = {
      {"text.png", Bytes{'h', 'e', 'l', 'l', 'o'}, "The file is not a PNG image."},
      {"truncated.png", truncated, "The PNG file is truncated or damaged: unexpected end of file."},
  };
  for (bool original : {false, true}) {
    for (const auto& [name, file, text] : files) {
      dialogs.open_answers.push_back(write(name, file));
      const CommandResult result = original ? editor.import_with_original_palette() : editor.import_png();
      EXPECT_EQ(dialogs.boxes, (std::vector<Box>{error("Error", text)})) << name;
      EXPECT_EQ(result, CommandResult::fail(text)) << name;
      EXPECT_EQ(doc().bytes(), before) << name;
      dialogs.boxes.clear();
    }
  }
}

TEST_F(ExchangeTest, ImportsWithoutASelectionOrWithACancelledDialogStopSilently) {
  EXPECT_EQ(command_refusal_of(editor.import_png()), CommandRefusal::no_selection);
  EXPECT_EQ(command_refusal_of(editor.import_with_original_palette()), CommandRefusal::no_selection);
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{SELECT_A_TEXTURE, SELECT_A_TEXTURE}));
  open(mixed_archive());
  const Bytes before = doc().bytes();
  // No answers are queued, so both dialogs count as cancelled; no box may follow, unlike the two
  // calls without a selection above.
  EXPECT_EQ(editor.import_png(), CANCELLED);
  EXPECT_EQ(editor.import_with_original_palette(), CANCELLED);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(doc().bytes(), before);
}

TEST_F(ExchangeTest, OriginalPaletteImportUndoesColourEditsAndEndsWithALineBreak) {
  const Bytes bytes = mixed_archive();
  open(bytes);
  // Slot 1 turns from red to this green, stored at five bits a channel as 1, 24, 4, which reads
  // back as 8, 197, 33.
  dialogs.color_answers.push_back(ChosenColor{10, 200, 30, "#0ac81e"});
  editor.edit_color(*view.binding, 1);
  const auto file = export_selected("edited.png");

  dialogs.open_answers.push_back(file);
  editor.import_with_original_palette();
  // The quality line goes after the first; the text still ends with its line break.
  EXPECT_EQ(
      dialogs.boxes,
      (std::vector<Box>{info("Imported", "Texture 0 updated.\nQuality: PSNR RGB 23.62 dB, alpha exact\n")}));
  const auto& rec = doc().records()[0];
  EXPECT_EQ(rec.pal_data, rec.pal_data_original);
  EXPECT_EQ(read_palette_area(doc().bytes(), rec), rec.pal_data_original);
  // Texels of the edited colour were matched against the original palette.
  const auto expected = decode_to_image(read_texel_area(doc().bytes(), rec), rec.pal_data_original,
                                        rec.tex_param, rec.tex_len, rec.pal_len, rec.t44_len);
  EXPECT_TRUE(images_match(*expected, *view.image));
}

TEST_F(ExchangeTest, DirectImportKeepsThePaletteAndTheAlphaBit) {
  open(mixed_archive());
  select(3);
  const auto& rec = doc().records()[3];
  const RgbaImage picture = painted_image(8, 8, [](std::uint32_t x, std::uint32_t y) {
    return Rgba{static_cast<std::uint8_t>(x * 32), static_cast<std::uint8_t>(y * 32), 0,
                static_cast<std::uint8_t>(x < 4 ? 255 : 0)};
  });
  dialogs.open_answers.push_back(png("d.png", picture));
  editor.import_png();
  const Bytes texels = read_texel_area(doc().bytes(), rec);
  // Colour is two bytes a texel with alpha in the top bit of the second. The archive had this bit
  // set for texels 0 and 4 alike, so finding it clear at x = 4 shows that it was written from the
  // picture's alpha.
  EXPECT_EQ(texels[1] & 0x80, 0x80);               // x = 0: opaque
  EXPECT_EQ(texels[2 * 4 + 1] & 0x80, 0x00);       // x = 4: transparent
  EXPECT_EQ(rec.pal_data, rec.pal_data_original);  // no palette
}

}  // namespace
}  // namespace quibor::testing
