// The window's palette tools and drops, headless: what each asks, the boxes it shows and what
// reaches the buffer, the undo history and the views.
#include <filesystem>

#include "archive/file_io.h"
#include "codec/rgb555.h"
#include "exchange/palette_files.h"
#include "exchange/png_io.h"
#include "support/editor_fixture.h"

namespace quibor::testing {
namespace {

// All three textures are 8 x 8, so 64 texels: 32 bytes at 4 bits each, 16 at 2 bits and 128 at 16
// bits. The block sizes in three_textures follow from this and must change with the dimensions.
const std::uint32_t PLTT16_8 = make_tex_param(TextureFormat::pltt16, 8, 8);
const std::uint32_t PLTT4_CLEAR0 = make_tex_param(TextureFormat::pltt4, 8, 8, true);
const std::uint32_t DIRECT_8 = make_tex_param(TextureFormat::direct, 8, 8);

// t0 PLTT16 of four slots, t1 PLTT4 drawing colour 0 clear, t2 DIRECT without palette.
Bytes three_textures() {
  Bytes texels(32);
  // The low nibble runs 0-3 and the high one 0-2, so byte 5 is 0x21, and no texel points past the
  // four palette slots.
  for (std::size_t i = 0; i < texels.size(); ++i)
    texels[i] = static_cast<std::uint8_t>((i % 4) | (i % 3) << 4);
  // The colour words hold red in the low five bits: t0 is red, green, blue and mid grey, t1 white,
  // black, red and green. Its 0xE4 bytes hold the indices 0, 1, 2, 3 from the low bits up. Later
  // tests rely on these values, for example on red being in both palettes.
  return ArchiveBuilder()
      .block(PLTT16_8, texels, words({0x001F, 0x03E0, 0x7C00, 0x4210}))
      .block(PLTT4_CLEAR0, repeat(16, 0xE4), words({0x7FFF, 0x0000, 0x001F, 0x03E0}))
      .block(DIRECT_8, repeat(128, 0x00))
      .build();
}

class ToolsTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    open(three_textures());
    opened = doc().bytes();
    // Requests are cleared after opening, so a test that finds the list empty has proved that its
    // own command showed no file dialog.
    dialogs.open_requests.clear();
  }
  // Refreshing the preview can show a box of its own, so the boxes are dropped last and only those
  // of the command under test remain.
  void select(std::size_t row) {
    view.selection = row;
    editor.update_preview();
    dialogs.boxes.clear();
  }
  // The archive as it stood before any command; tests compare against it to prove that nothing was
  // written or that undo restored everything.
  Bytes opened;
};

TEST_F(ToolsTest, ExportPaletteWritesTheFormatOfTheFilterChosen) {
  const std::vector<std::string> labels{"Hex colours", "GIMP palette", "JASC-PAL palette",
                                        "Adobe colour table"};
  for (std::size_t filter = 0; filter < labels.size(); ++filter) {
    // The names p0 to p3 have no extension, so only the filter index in the scripted answer can
    // decide the format.
    const std::string out = path("p" + std::to_string(filter));
    dialogs.typed_save_answers.push_back(ChosenFile{out, filter});
    EXPECT_EQ(editor.export_palette(), DONE.on(0).written(1));
    const Bytes file = read_whole_file(out);
    // Two checks: reading the file back must give the palette's own colours, and the bytes must
    // equal what the writer makes for that format. The first alone would accept the wrong format,
    // since all four carry the same colours.
    EXPECT_EQ(read_palette_file(file), parse_palette_rgb(doc().records()[0].pal_data)) << labels[filter];
    // Kept in the same order as labels, because the filter index picks from both.
    const PaletteFileFormat formats[] = {PaletteFileFormat::hex, PaletteFileFormat::gpl,
                                         PaletteFileFormat::pal, PaletteFileFormat::act};
    EXPECT_EQ(file, write_palette_file(parse_palette_rgb(doc().records()[0].pal_data), formats[filter],
                                       "a texture 0"));
    EXPECT_EQ(dialogs.boxes.back(), info("Exported", "4 colours of texture 0 saved:\n" + out));
  }
  const SaveFileRequest& request = dialogs.typed_save_requests.at(0);
  ASSERT_EQ(request.filters.size(), labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(request.filters[i].label, labels[i]);
  EXPECT_EQ(request.initial_name, "texture_0.hex");
  // Exporting only reads the document: the bytes stay the same and it is not marked as changed.
  EXPECT_EQ(doc().bytes(), opened);
  EXPECT_FALSE(doc().unsaved());

  dialogs.boxes.clear();
  // The folder does not exist, so the write itself fails after the dialog was answered. The box
  // has to name the path that could not be written.
  const std::string bad = path("no such folder/p.hex");
  dialogs.typed_save_answers.push_back(ChosenFile{bad, 0});
  EXPECT_EQ(editor.export_palette().status, CommandStatus::failed);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].title, "Export error");
  EXPECT_NE(dialogs.boxes[0].text.find(bad), std::string::npos);
}

// The window's ACT export marks colour 0 transparent where the texture draws it so, as
// quibor-spa palette --format act does: the count, then the transparent index (0xFFFF: none).
TEST_F(ToolsTest, ExportPaletteAsActNamesTheTransparentIndexOfAColourZeroClearTexture) {
  struct Case {
    std::size_t texture;
    // The last four bytes of the file, as two big-endian words: 00 04 is four colours, and 00 00
    // names index 0.
    Bytes tail;
  };
  for (const Case& c : {Case{0, Bytes{0x00, 0x04, 0xFF, 0xFF}}, Case{1, Bytes{0x00, 0x04, 0x00, 0x00}}}) {
    view.selection = c.texture;
    const std::string out = path("t" + std::to_string(c.texture) + ".act");
    dialogs.typed_save_answers.push_back(ChosenFile{out, 3});
    EXPECT_TRUE(editor.export_palette().ok());
    const Bytes file = read_whole_file(out);
    // 256 colours of three bytes make 768, and the two words after them bring it to 772. Asserted
    // first, since the tail is cut from the end of the file.
    ASSERT_EQ(file.size(), 772u);
    EXPECT_EQ(Bytes(file.end() - 4, file.end()), c.tail) << "texture " << c.texture;
  }
}

TEST_F(ToolsTest, PaletteToolsNeedASelectedTextureWithAPalette) {
  // Every tool runs through the same two refusals, so a new palette tool can be covered by adding
  // one line here.
  const std::function<CommandResult()> tools[] = {
      [&] { return editor.export_palette(); }, [&] { return editor.load_palette(); },
      [&] { return editor.copy_palette_from(); }, [&] { return editor.recolor(); }};
  for (const auto& tool : tools) {
    // Texture 2 is DIRECT and has no palette. It is selected again for each tool because the
    // previous round ended with no selection.
    select(2);
    EXPECT_EQ(refusal_of(tool()), RefusalKind::no_palette);
    EXPECT_EQ(dialogs.boxes, std::vector<Box>{error("Error", "The texture has no valid palette.")});
    view.selection.reset();
    dialogs.boxes.clear();
    // With nothing selected the refusal comes from the command layer, a different enumeration from
    // the RefusalKind given for a texture without a palette.
    EXPECT_EQ(command_refusal_of(tool()), CommandRefusal::no_selection);
    EXPECT_EQ(dialogs.boxes, std::vector<Box>{SELECT_A_TEXTURE});
  }
  EXPECT_TRUE(dialogs.typed_save_requests.empty());
  EXPECT_TRUE(dialogs.open_requests.empty());  // no dialog before the refusal
  EXPECT_TRUE(dialogs.recolor_requests.empty());
  EXPECT_EQ(doc().bytes(), opened);
}

TEST_F(ToolsTest, LoadPaletteSetsTheFirstSlotsAsOneUndoStep) {
  struct Case {
    std::string file_text;
    Bytes pal_after;
    // Empty when the sentence comes from the file reader; then only the title and the file name in
    // front are checked.
    std::optional<Box> box;
  };
  // The count in the box is of slots whose value really changed. In the first case red, green and
  // blue are already there, so only slot 3 goes from 0x4210 to 0x7FFF: 1 changed. In the second,
  // two colours fill slots 0 and 1, where 255 255 0 becomes 0x03FF, and slots 2 and 3 stay. Five
  // listed colours for four slots are refused whole, not cut short.
  const Case cases[] = {
      {"#FF0000\n#00FF00\n#0000FF\n#FFFFFF\n", words({0x001F, 0x03E0, 0x7C00, 0x7FFF}),
       info("Palette", "Texture 0: 4 colours set from p.hex (1 slots changed).")},
      {"GIMP Palette\n0 0 0\n255 255 0\n", words({0x0000, 0x03FF, 0x7C00, 0x4210}),
       info("Palette",
            "Texture 0: slots 0-1 of its 4 set from p.hex; the others keep theirs (2 slots changed).")},
      {"#000000\n#000000\n#000000\n#000000\n#000000\n", words({0x001F, 0x03E0, 0x7C00, 0x4210}),
       error("Error", "p.hex holds 5 colours but texture 0 has 4 palette slots; nothing was changed.")},
      {"JASC-PAL\n0100\n", words({0x001F, 0x03E0, 0x7C00, 0x4210}), std::nullopt},
      // A 768-byte colour table holds 256 colours and no count: the palette saved in it comes first.
      {std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12) + std::string(756, '\0'),
       words({0x001F, 0x03E0, 0x7C00, 0x7FFF}),
       info("Palette", "Texture 0: 4 colours set from p.hex (1 slots changed).")},
  };
  for (const Case& c : cases) {
    // Reopened for each case, so that the palette and the undo history of the case before cannot
    // hide a load that did nothing.
    open(three_textures());
    const std::string file = write("p.hex", Bytes(c.file_text.begin(), c.file_text.end()));
    dialogs.open_answers.push_back(file);
    editor.load_palette();
    EXPECT_EQ(doc().records()[0].pal_data, c.pal_after) << c.file_text;
    ASSERT_EQ(dialogs.boxes.size(), 1u) << c.file_text;
    if (c.box) {
      EXPECT_EQ(dialogs.boxes[0], *c.box);
    } else {
      EXPECT_EQ(dialogs.boxes[0].title, "Error");  // the reader's own sentence
      // Searching backwards from position 0 can only match at the very start, so this tests for a
      // prefix.
      EXPECT_EQ(dialogs.boxes[0].text.rfind("p.hex: ", 0), 0u) << dialogs.boxes[0].text;
    }
    const bool changed = c.pal_after != words({0x001F, 0x03E0, 0x7C00, 0x4210});
    // A refused load must leave no undo step, so the name stays empty.
    EXPECT_EQ(doc().undo_name(), changed ? "Set palette" : "");
    if (changed) {
      // Each slot takes two bytes, so offset 2 is slot 1; the swatches must follow the document.
      EXPECT_EQ(view.swatches.at(1).word, read_u16le(c.pal_after, 2));
    }
  }
  EXPECT_EQ(dialogs.open_requests.back().filters.front(),
            (FileFilter{"Palette files", {"*.hex", "*.txt", "*.gpl", "*.pal", "*.act"}}));
  EXPECT_EQ(dialogs.open_requests.back().filters.back(), (FileFilter{"All files", {"*"}}));
}

TEST_F(ToolsTest, CopyPaletteFromOffersTheOtherTexturesWithAPalette) {
  dialogs.texture_answers.push_back(0);  // the first row offered: texture 1
  // All four slots differ between the two palettes, for example 0x001F against 0x7FFF in slot 0,
  // so the count is 4. The answer is an index into the rows offered, not a texture number: texture
  // 0 itself and the DIRECT texture are left out.
  EXPECT_EQ(editor.copy_palette_from().slots_changed, 4u);
  ASSERT_EQ(dialogs.texture_requests.size(), 1u);
  EXPECT_EQ(dialogs.texture_requests[0].title, "Copy palette from");
  EXPECT_EQ(dialogs.texture_requests[0].rows, std::vector<std::string>{summary_line(doc().records()[1])});
  EXPECT_EQ(doc().records()[0].pal_data, doc().records()[1].pal_data);
  EXPECT_EQ(dialogs.boxes, std::vector<Box>{info(
                               "Palette", "Texture 0: 4 colours copied from texture 1 (4 slots changed).")});
  EXPECT_EQ(doc().undo_name(), "Copy palette");

  dialogs.boxes.clear();
  const Bytes before = doc().bytes();
  // No answer is queued any more, which the scripted dialog treats as Cancel.
  EXPECT_EQ(editor.copy_palette_from(), CANCELLED);
  EXPECT_EQ(doc().bytes(), before);
  EXPECT_TRUE(dialogs.boxes.empty());

  // Texture 0 has a palette here but no other texture does, so there is nothing to offer. That
  // gives the same refusal kind as a missing palette, yet a warning with its own sentence.
  open(ArchiveBuilder()
           .block(PLTT16_8, repeat(32, 0), words({0x001F}))
           .block(DIRECT_8, repeat(128, 0))
           .build());
  EXPECT_EQ(refusal_of(editor.copy_palette_from()), RefusalKind::no_palette);
  EXPECT_EQ(dialogs.boxes,
            std::vector<Box>{warning("Attention", "No other texture of the archive has a palette.")});
}

TEST_F(ToolsTest, RecolourPreviewsEachStepAndOkIsOneUndoStepOfTheDocumentsRecolour) {
  const RecolorOptions turn{120.0, 1.5, 0.8, {}, false};
  RecolorOptions options;
  options.hue_degrees = 120.0;
  options.saturation = 1.5;
  options.lightness = 0.8;
  Document expected;
  ASSERT_TRUE(expected.open_bytes(FileSource{"e.spa"}, three_textures()).ok());
  // A second document recoloured directly serves as the reference, so the window is tested for
  // passing the values on and not for the colour arithmetic. The list {0} limits it to the first
  // texture.
  expected.recolor({0}, options);

  std::vector<std::string> swatch_0_seen;
  // The last step equals the final answer, so the last preview can be compared with the finished
  // result.
  dialogs.recolor_steps = {RecolorOptions{60.0, 1.0, 1.0, {}, false}, turn};
  dialogs.during_recolor = [&] {
    swatch_0_seen.push_back(view.swatches.at(0).text);
    EXPECT_EQ(doc().bytes(), opened);  // only the views change while the dialog is open
  };
  dialogs.recolor_answers.push_back(turn);
  view.show_image_calls = 0;
  EXPECT_TRUE(editor.recolor().ok());
  EXPECT_EQ(dialogs.recolor_requests, std::vector<std::string>{"Texture 00"});
  ASSERT_EQ(swatch_0_seen.size(), 2u);
  // Slot 0 starts as pure red, so a text other than #FF0000 shows that the first step already
  // reached the swatches.
  EXPECT_NE(swatch_0_seen[0], "#FF0000");
  EXPECT_EQ(swatch_0_seen[1], color_text(rgb555_to_rgb(read_u16le(expected.records()[0].pal_data, 0))));
  EXPECT_EQ(view.update_image_calls, 2);  // the preview keeps zoom and pan while the values move
  EXPECT_EQ(doc().bytes(), expected.bytes());
  EXPECT_EQ(doc().records()[0].pal_data, expected.records()[0].pal_data);
  EXPECT_EQ(view.swatches, palette_swatches(expected.records()[0].pal_data));
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(doc().undo_name(), "Recolour");
  // A single undo returns to the opened bytes, so the previews left no steps of their own in the
  // history.
  editor.undo();
  EXPECT_EQ(doc().bytes(), opened);
  EXPECT_FALSE(doc().unsaved());
}

TEST_F(ToolsTest, RecolourOfAllTexturesOrCancelled) {
  RecolorOptions options;
  options.hue_degrees = -90.0;
  Document expected;
  ASSERT_TRUE(expected.open_bytes(FileSource{"e.spa"}, three_textures()).ok());
  // An empty list recolours every texture, matching the true in the last field of the dialog's
  // options below.
  expected.recolor({}, options);

  dialogs.recolor_steps = {RecolorOptions{-90.0, 1.0, 1.0, {}, true}};
  dialogs.recolor_answers.push_back(std::nullopt);
  // Copied before the command, because the preview replaces the swatches while the dialog is open.
  const auto swatches = view.swatches;
  EXPECT_EQ(editor.recolor(), CANCELLED);
  EXPECT_EQ(doc().bytes(), opened);
  EXPECT_EQ(view.swatches, swatches);  // the preview is taken back
  EXPECT_FALSE(doc().can_undo());

  dialogs.recolor_answers.push_back(RecolorOptions{-90.0, 1.0, 1.0, {}, true});
  editor.recolor();
  EXPECT_EQ(doc().bytes(), expected.bytes());
  // Texture 1 was not selected, so its changed palette shows that the recolour went beyond the
  // selection.
  EXPECT_NE(doc().records()[1].pal_data, doc().records()[1].pal_data_original);
  EXPECT_EQ(view.selection, 0u);
}

TEST_F(ToolsTest, DitheredImportsDiffuseTheError) {
  // Far more colours than slots, so diffusion has error to spread.
  RgbaImage ramp = solid_image(8, 8, {0, 0, 0, 255});
  // Red and green each step by 36 up to 7 * 36 = 252, which still fits a byte and gives 64
  // different colours.
  for (std::uint32_t i = 0; i < 64; ++i) {
    set_pixel(ramp, i % 8, i / 8,
              {static_cast<std::uint8_t>(i % 8 * 36), static_cast<std::uint8_t>(i / 8 * 36), 128, 255});
  }
  write_png_file(path("ramp.png"), ramp);
  struct Case {
    std::function<CommandResult()> command;
    ImportPalette palette;
  };
  for (const Case& c : {Case{[&] { return editor.import_png_dithered(); }, ImportPalette::new_palette},
                        Case{[&] { return editor.import_with_original_palette_dithered(); },
                             ImportPalette::original_palette}}) {
    open(three_textures());
    Document expected;
    ASSERT_TRUE(expected.open_bytes(FileSource{"e.spa"}, three_textures()).ok());
    expected.import_png(0, path("ramp.png"), {c.palette, ErrorDiffusion::floyd_steinberg});
    Document plain;
    ASSERT_TRUE(plain.open_bytes(FileSource{"p.spa"}, three_textures()).ok());
    plain.import_png(0, path("ramp.png"), {c.palette, ErrorDiffusion::off});
    // Guards the test itself: if diffusion made no difference for this image, an undithered import
    // would pass the comparison below as well.
    ASSERT_NE(expected.bytes(), plain.bytes());

    dialogs.open_answers.push_back(path("ramp.png"));
    EXPECT_TRUE(c.command().archive_changed);
    EXPECT_EQ(doc().bytes(), expected.bytes());
  }
}

TEST_F(ToolsTest, ADroppedArchiveAsksAboutUnsavedChangesFirst) {
  const std::string other = write("b.spa", ArchiveBuilder().block(DIRECT_8, repeat(128, 0)).build());
  // Any edit would do; it only has to leave unsaved changes for the drop to ask about.
  dialogs.recolor_answers.push_back(RecolorOptions{90.0, 1.0, 1.0, {}, false});
  editor.recolor();
  const Bytes edited = doc().bytes();
  EXPECT_EQ(editor.open_dropped(other), CANCELLED);  // the question answered Cancel
  EXPECT_EQ(doc().bytes(), edited);
  EXPECT_EQ(dialogs.questions.size(), 1u);
  dialogs.discard_answers.push_back(DiscardAnswer::discard);
  EXPECT_EQ(editor.open_dropped(other), DONE.loaded(1));
  EXPECT_EQ(doc().path(), other);
  EXPECT_EQ(dialogs.questions.size(), 2u);
  // The path comes with the drop, so no file dialog may appear, even after Discard.
  EXPECT_TRUE(dialogs.open_requests.empty());
}

TEST_F(ToolsTest, APngDroppedOnARowShowsThatTextureAsksAndImports) {
  RgbaImage red = solid_image(8, 8, {255, 0, 0, 255});
  write_png_file(path("red.png"), red);
  EXPECT_EQ(editor.import_dropped(1, path("red.png")), CANCELLED);
  // The drop selects its row before asking, so the selection and the swatch binding stay on
  // texture 1 although the import was cancelled. Only the document is untouched.
  EXPECT_EQ(view.selection, 1u);
  EXPECT_EQ(view.binding->record_index, 1u);
  EXPECT_EQ(doc().bytes(), opened);
  EXPECT_EQ(dialogs.import_questions,
            std::vector<Box>{info("Import PNG",
                                  "Import red.png into texture 1 with a new palette taken from the "
                                  "image, or with the texture's original palette?")});

  struct Case {
    ImportAnswer answer;
    ImportPalette palette;
    Box closing;
  };
  // Both imports are exact: the image is plain red and texture 1's own palette holds red in slot
  // 2, which is not the clear slot 0. The closing text is compared in full, down to its last
  // newline.
  for (const Case& c : {Case{ImportAnswer::new_palette, ImportPalette::new_palette,
                             info("Imported", "Texture 1 updated.\nQuality: exact")},
                        Case{ImportAnswer::original_palette, ImportPalette::original_palette,
                             info("Imported", "Texture 1 updated.\nQuality: exact\n")}}) {
    open(three_textures());
    dialogs.open_requests.clear();
    Document expected;
    ASSERT_TRUE(expected.open_bytes(FileSource{"e.spa"}, three_textures()).ok());
    expected.import_png(1, path("red.png"), {c.palette, ErrorDiffusion::off});
    dialogs.import_answers.push_back(c.answer);
    EXPECT_TRUE(editor.import_dropped(1, path("red.png")).archive_changed);
    EXPECT_EQ(doc().bytes(), expected.bytes());
    EXPECT_EQ(dialogs.boxes, std::vector<Box>{c.closing});
    EXPECT_TRUE(dialogs.open_requests.empty());
  }
}

}  // namespace
}  // namespace quibor::testing
