// The palette colour edit: the record, the buffer and the swatches change together.
#include "support/editor_fixture.h"

namespace quibor::testing {
namespace {

// Four bits a texel: a texel byte of 0x10 gives slot 0 to the left pixel and slot 1 to the right
// one.
const std::uint32_t PLTT16_8 = make_tex_param(TextureFormat::pltt16, 8, 8);

// Keeps the builder as a member, so tests can build the same bytes again or add a block and
// reopen.
class PaletteEditTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // Slot 1 has bit 15 set on purpose (0x83E0, otherwise plain green), so a test can see the bit
    // ignored on reading and cleared on writing.
    builder.block(PLTT16_8, repeat(32, 0x10), words({0x001F, 0x83E0, 0x7C00}));
    open(builder.build());
    // The palette follows 32 bytes of block header and 32 of texels. Slot n is at palette_at + 2n,
    // low byte first.
    palette_at = builder.offset_of(0) + 32 + 32;
  }
  ArchiveBuilder builder;
  std::uint64_t palette_at = 0;
};

TEST_F(PaletteEditTest, ChosenColourIsStoredRoundedInRecordAndBuffer) {
  dialogs.color_answers.push_back(ChosenColor{255, 128, 0, "#ff8000"});
  // Taken before the edit: the record keeps the palette as it was opened beside the one in use,
  // and an edit may change the latter alone.
  const Bytes original = doc().records()[0].pal_data_original;
  // Opening has already drawn the picture, so the counter restarts here to count the edit's own
  // refresh.
  view.show_image_calls = 0;
  EXPECT_EQ(editor.edit_color(*view.binding, 1), DONE.on(0).changed({0}));
  // The chooser opened on the slot's own colour (word 0x83E0: bit 15 plays no part).
  EXPECT_EQ(dialogs.color_presets, (std::vector<RgbTriple>{{0, 255, 0}}));

  const auto& rec = doc().records()[0];
  // Green 128 becomes 16 in five bits, so the word is 31 | 16 << 5 = 0x021F. Shown again, 16
  // widens to 132, which is the 84 in #FF8400.
  EXPECT_EQ(rec.pal_data, (Bytes{0x1F, 0x00, 0x1F, 0x02, 0x00, 0x7C}));  // word 0x021F, bit 15 cleared
  EXPECT_EQ(doc().bytes()[palette_at + 2], 0x1F);
  EXPECT_EQ(doc().bytes()[palette_at + 3], 0x02);
  EXPECT_EQ(rec.pal_data_original, original);
  // The fill shows the colour exactly as picked, while the swatch text read back afterwards shows
  // the stored, rounded one.
  EXPECT_EQ(view.fills, (std::vector<std::pair<std::size_t, std::string>>{{1, "#ff8000"}}));
  ASSERT_EQ(view.swatches.size(), 3u);
  EXPECT_EQ(view.swatches[1].text, "#FF8400");
  EXPECT_EQ(view.show_image_calls, 1);  // refreshed, so zoom and pan reset
  // Texels of index 1 now show the new colour.
  EXPECT_EQ(pixel_at(*view.image, 1, 0), (Rgba{255, 132, 0, 255}));
}

TEST_F(PaletteEditTest, CancelledChooserChangesNothing) {
  const Bytes before = doc().bytes();
  const auto swatches = view.swatches;
  EXPECT_EQ(editor.edit_color(*view.binding, 0), CANCELLED);
  // The chooser did open once, so it was the cancel that stopped the edit and not a refusal
  // beforehand.
  EXPECT_EQ(dialogs.color_requests, 1);
  EXPECT_EQ(doc().bytes(), before);
  EXPECT_EQ(doc().records()[0].pal_data, doc().records()[0].pal_data_original);
  EXPECT_EQ(view.swatches, swatches);
  EXPECT_TRUE(view.fills.empty());
}

TEST_F(PaletteEditTest, SwatchOfAnArchiveNoLongerOpenWritesNothing) {
  // Copied before the reopening, as view.binding is replaced then. The bytes are identical on
  // purpose: the old binding must be refused because its document is gone, not because the
  // contents differ.
  const PaletteBinding stale = *view.binding;
  open(builder.build(), "again.spa");  // same bytes, new document
  const Bytes before = doc().bytes();
  dialogs.color_answers.push_back(ChosenColor{0, 0, 0, "#000000"});
  EXPECT_EQ(command_refusal_of(editor.edit_color(stale, 0)), CommandRefusal::stale_swatch);
  // This binding is current but has three slots, 0 to 2, so 3 is the first number out of range.
  EXPECT_EQ(command_refusal_of(editor.edit_color(*view.binding, 3)),
            CommandRefusal::stale_swatch);  // past the last slot
  // Both refusals come before the chooser, so the queued colour is not used up.
  EXPECT_EQ(dialogs.color_requests, 0);
  EXPECT_EQ(doc().bytes(), before);
}

TEST_F(PaletteEditTest, EditedColourReachesSave) {
  dialogs.color_answers.push_back(ChosenColor{0, 0, 0, "#000000"});
  editor.edit_color(*view.binding, 2);
  dialogs.save_answers.push_back(path("out.spa"));
  editor.save();
  const Bytes saved = read_whole_file(path("out.spa"));
  EXPECT_EQ(saved, doc().bytes());
  // Slot 2 was 0x7C00, stored as 00 7C, so the second of these two bytes is the one that had to
  // change.
  EXPECT_EQ(saved[palette_at + 4], 0);
  EXPECT_EQ(saved[palette_at + 5], 0);
}

TEST_F(PaletteEditTest, UndoAndRedoShowTheTextureTheyChanged) {
  // Adds a second texture to the fixture's builder; `palette_at` still refers to the first one.
  builder.block(PLTT16_8, repeat(32, 0x00), words({0x7FFF}));
  open(builder.build());
  const Bytes opened = doc().bytes();
  // Texture 1 edited, then row 0 shown again.
  view.select_row(1);
  editor.update_preview();
  dialogs.color_answers.push_back(ChosenColor{0, 0, 0, "#000000"});
  ASSERT_TRUE(editor.edit_color(*view.binding, 0).archive_changed);
  // Leaves the edited texture before undoing, so the test can see undo bring the selection back to
  // it.
  view.select_row(0);
  editor.update_preview();
  const Bytes edited = doc().bytes();

  EXPECT_EQ(doc().undo_name(), "Colour edit");
  EXPECT_EQ(editor.undo().textures_changed, std::vector<std::size_t>{1});
  EXPECT_EQ(doc().bytes(), opened);
  // Undoing the single edit returns to the state that was opened, so nothing is left to save; redo
  // sets the flag again.
  EXPECT_FALSE(doc().unsaved());
  EXPECT_EQ(view.selection, 1u);
  EXPECT_EQ(view.swatches.at(0).text, "#FFFFFF");

  // Moves away once more without a refresh: redo has to select texture 1 and redraw by itself.
  view.select_row(0);
  EXPECT_EQ(editor.redo().step, "Colour edit");
  EXPECT_EQ(doc().bytes(), edited);
  EXPECT_TRUE(doc().unsaved());
  EXPECT_EQ(view.selection, 1u);
  EXPECT_EQ(view.swatches.at(0).text, "#000000");

  // The one step has been redone already. Asking for another is refused quietly, without a box.
  EXPECT_EQ(command_refusal_of(editor.redo()), CommandRefusal::no_step);
  EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
}  // namespace quibor::testing
