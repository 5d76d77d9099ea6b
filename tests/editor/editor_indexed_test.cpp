// Indexed PNGs in the window: the export's second file type, "Export all as indexed PNGs...",
// and imports of an indexed PNG, untouched, edited, or saved by another program.
#include <png.h>

#include <algorithm>
#include <vector>

#include "archive/file_io.h"
#include "codec/texel_codec.h"
#include "exchange/png_io.h"
#include "support/editor_fixture.h"

namespace quibor::testing {
namespace {

// PLTT16 with colour 0 clear and slot 5 repeating slot 1's colour; A5I3; DIRECT.
Bytes indexed_archive() {
  // Even pixels take the low nibble and odd pixels the high one, so byte 4 is 4 | 1 << 4 = 0x14
  // and gives pixel 8 slot 4 and pixel 9 slot 1. Both nibbles stay in 0 to 4, which leaves slot 5
  // without a texel until a test moves one there.
  Bytes pltt16(32);
  for (std::size_t i = 0; i < 32; ++i) pltt16[i] = static_cast<std::uint8_t>((i % 5) | ((i + 2) % 5) << 4);
  // Alpha sits in the top five bits and the slot in the low three: texel 1 is 16 << 3 | 1 = 0x81.
  // Because i % 6 fixes i % 3, a slot keeps one alpha: slots 0 and 3 are clear, 1 and 4 half
  // clear, 2 and 5 opaque. Slots 6 and 7 have no texel.
  Bytes a5i3(64);
  for (std::size_t i = 0; i < 64; ++i)
    a5i3[i] = static_cast<std::uint8_t>(std::vector<int>{0, 16, 31}[i % 3] << 3 | i % 6);
  // The order of the blocks is the row number the tests use: 0 is PLTT16, 1 is A5I3, 2 is DIRECT,
  // whose 8 x 8 texels take two bytes apiece.
  return ArchiveBuilder()
      .block(make_tex_param(TextureFormat::pltt16, 8, 8, true), pltt16,
             words({0x0000, 0x001F, 0x03E0, 0x7C00, 0x7FFF, 0x001F, 0x4210, 0x0000}))
      .block(make_tex_param(TextureFormat::a5i3, 8, 8), a5i3,
             words({0x0000, 0x1DA3, 0x6B27, 0x7390, 0x77B3, 0x7BD8, 0x7FFF, 0x0000}))
      .block(make_tex_param(TextureFormat::direct, 8, 8), repeat(128, 0x83))
      .build();
}

// Starts each test with the three textures open; the helpers queue the dialog answers before they
// run a command, since the command asks for them while it runs.
class IndexedTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    open(indexed_archive());
  }
  // Moving the selection alone does not refresh the window, so the preview is updated by hand. The
  // boxes are cleared last, so that a later comparison sees just what the command under test said.
  void select(std::size_t row) {
    view.selection = row;
    editor.update_preview();
    dialogs.boxes.clear();
  }
  // Export PNG of `row` under the dialog's second type.
  std::string export_indexed(std::size_t row, const std::string& name) {
    // The selection comes first because the export works on the selected texture. The 1 in the
    // answer is the type's index counted from zero.
    select(row);
    dialogs.typed_save_answers.push_back(ChosenFile{path(name), 1});
    EXPECT_TRUE(editor.export_png().ok());
    return path(name);
  }
  // Imports into whatever row is selected at the time, so call select() or export_indexed() first.
  // `original` picks the command that keeps the texture's palette.
  CommandResult import(const std::string& png, bool original = false) {
    dialogs.boxes.clear();
    dialogs.open_answers.push_back(png);
    return original ? editor.import_with_original_palette() : editor.import_png();
  }
};

TEST_F(IndexedTest, ExportPngsSecondTypeWritesAnIndexedPngAndATextureWithoutPaletteAsRgba) {
  // Both paletted formats must come out with a palette and still decode to the same pixels as the
  // texture. The exact box comparison also shows that no remark about RGBA was added.
  for (std::size_t row : {0u, 1u}) {
    const SourceImage written = decode_png(read_whole_file(export_indexed(row, "t.png")));
    EXPECT_EQ(written.color_type, PNG_COLOR_PALETTE);
    EXPECT_TRUE(images_match(*doc().decode(row), written.rgba));
    EXPECT_EQ(dialogs.boxes, (std::vector<Box>{info("Exported", "Saved as a PNG.")}));
  }
  const SourceImage direct = decode_png(read_whole_file(export_indexed(2, "d.png")));
  EXPECT_EQ(direct.color_type, PNG_COLOR_RGBA);
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{info("Exported",
                                                  "Saved as a PNG.\nTexture 2 is DIRECT and has no palette: "
                                                  "written as RGBA.")}));
}

TEST_F(IndexedTest, ExportAllAsIndexedPngsNamesTheTexturesWrittenAsRgba) {
  const std::string folder = path("all");
  dialogs.folder_answers.push_back(folder);
  // All three files count as written; the DIRECT texture is listed in rgba_only on top of that,
  // not left out of the number.
  CommandResult expected = DONE.written(3);
  expected.rgba_only = {2};
  EXPECT_EQ(editor.export_all_indexed(), expected);
  EXPECT_EQ(dialogs.boxes,
            (std::vector<Box>{info("Exported", "3 textures saved in:\n" + folder +
                                                   "\n\nWritten as RGBA (no palette): Texture 02.")}));
  EXPECT_TRUE(decode_png(read_whole_file(folder + "/texture_01.png")).paletted());
}

// Pixel 9 of the PLTT16 texture shows slot 1; slot 5 holds the same colour.
TEST_F(IndexedTest, AnIndexedExportComesBackByteForByteAndAMovedIndexChangesOneTexel) {
  // The untouched round trip runs first, while the file on disk is still the export. It changes no
  // byte, so `before` stays valid for the edited imports below.
  const Bytes before = doc().bytes();
  const std::string png = export_indexed(0, "t.png");
  EXPECT_TRUE(import(png).image_unchanged);
  EXPECT_EQ(doc().bytes(), before);

  SourceImage edited = decode_png(read_whole_file(png));
  ASSERT_EQ(edited.indices[9], 1);
  IndexedImage moved{8, 8, 4, {}, edited.indices};
  // The decoded palette keeps three colour bytes per entry in one array and the alphas in another;
  // entry 2, for example, is values 6, 7 and 8 with alpha 2. The encoder takes them joined as
  // RGBA.
  for (std::size_t e = 0; e < edited.palette_values.size() / 3; ++e) {
    moved.palette.push_back({edited.palette_values[3 * e], edited.palette_values[3 * e + 1],
                             edited.palette_values[3 * e + 2], edited.palette_alphas[e]});
  }
  // Slots 1 and 5 hold the same word, so this changes the index and not the visible pixel. An
  // import that compared colours alone would miss it.
  moved.indices[9] = 5;
  write_whole_file(png, encode_png_indexed(moved));
  // The image looks the same; the texel is the user's choice all the same, with either palette.
  for (const bool original : {false, true}) {
    SCOPED_TRACE(original ? "original palette" : "new palette");
    EXPECT_TRUE(import(png, original).archive_changed);
    // Two pixels share a byte, so pixel 9 is the high nibble of byte 9 / 2 = 4. The low nibble is
    // pixel 8 and must survive: 0x14 becomes 0x54.
    Bytes expected = before;
    const std::size_t texel_byte = static_cast<std::size_t>(doc().records()[0].texel_start()) + 4;
    expected[texel_byte] = static_cast<std::uint8_t>((expected[texel_byte] & 0x0F) | 5 << 4);
    EXPECT_EQ(doc().bytes(), expected);
    // Puts the archive back to `before`, which the second pass takes as its starting point.
    editor.undo();
  }
}

// As ImageMagick saves an edited export: its own order, the entries it likes, here 20 for the
// A5I3 texture's 8 slots.
TEST_F(IndexedTest, AnIndexedPngWhoseIndicesWouldLoseColoursSaysItWentByItsColours) {
  // The edit below is made on a decoded copy, so the archive itself still holds the old texels
  // until the import.
  select(1);
  RgbaImage edited = *doc().decode(1);
  // Texel 0 was clear, so this adds an opaque colour the palette does not have. Its channels
  // survive the trip through five bits (66 is 8 << 3 | 8 >> 2), which is why the import can report
  // the quality as exact.
  set_pixel(edited, 0, 0, {255, 66, 66, 255});
  png_image image{};
  // libpng's simplified API wants the rest of the struct zeroed and the version set before the
  // write call.
  image.version = PNG_IMAGE_VERSION;
  image.width = image.height = 8;
  const std::string png = path("magick.png");
  std::vector<std::uint8_t> colormap;
  // Fills all 20 entries with colours that no texel shows, so the entries left over after the loop
  // below are distinct and unused.
  for (int e = 0; e < 20; ++e) colormap.insert(colormap.end(), {1, 2, static_cast<std::uint8_t>(e), 255});
  std::vector<std::uint8_t> indices(64);
  std::vector<Rgba> seen;
  // The condition tests i and then lowers it, so the body runs from 63 down to 0 without the
  // unsigned index wrapping. The texture has six slot and alpha pairs and the edit adds one
  // colour, so at most seven entries are used, 13 to 19. Those indices all lie past the last A5I3
  // slot, 7.
  for (std::size_t i = 64; i-- > 0;) {
    const Rgba p = pixel_at(edited, static_cast<std::uint32_t>(i % 8), static_cast<std::uint32_t>(i / 8));
    auto it = std::find(seen.begin(), seen.end(), p);
    if (it == seen.end()) it = seen.insert(seen.end(), p);
    const auto e = static_cast<std::size_t>(19 - (it - seen.begin()));  // last met, last entry
    // Copies four bytes starting at r, which relies on r, g, b and a lying next to each other in
    // Rgba. A colour met again rewrites its entry with the same bytes.
    std::copy_n(&p.r, 4, colormap.begin() + static_cast<std::ptrdiff_t>(4 * e));
    indices[i] = static_cast<std::uint8_t>(e);
  }
  image.format = PNG_FORMAT_RGBA_COLORMAP;
  image.colormap_entries = 20;
  // A row stride of 0 means rows without gaps. The call returns 0 on failure, and the test stops
  // there because the import would have no proper file to read.
  ASSERT_NE(png_image_write_to_file(&image, png.c_str(), 0, indices.data(), 0, colormap.data()), 0);

  const CommandResult result = import(png);
  ASSERT_TRUE(result.archive_changed);
  // The first two numbers are the PNG's palette entries and the texture's slots, the same 20 and 8
  // that the box shows.
  EXPECT_EQ(result.indexed_fallback, (IndexedFallback{20, 8, false}));
  EXPECT_EQ(dialogs.boxes,
            (std::vector<Box>{
                info("Imported",
                     "Texture 1 updated.\nQuality: exact\nThe PNG's palette has 20 entries for 8 slots: "
                     "imported by its colours.")}));
  const RgbaImage now = *doc().decode(1);
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      // Pixels with alpha 0 are left out: they show nothing, so the import need not keep the
      // colour beneath them.
      if (pixel_at(edited, x, y).a > 0) {
        EXPECT_EQ(pixel_at(now, x, y), pixel_at(edited, x, y)) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace quibor::testing
