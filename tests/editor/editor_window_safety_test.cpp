// What keeps the window from losing work or editing the wrong texture: the question before
// unsaved changes are dropped, textures past the size limit refused like the decoder's other
// refusals, and the row tool tips.
#include <filesystem>
#include <functional>

#include "archive/file_io.h"
#include "exchange/png_io.h"
#include "support/editor_fixture.h"

namespace quibor::testing {
namespace {

const std::uint32_t PLTT16_8 = make_tex_param(TextureFormat::pltt16, 8, 8);
// 4096 x 8192 texels: listed, but past the pixel limit.
const std::uint32_t HUGE = make_tex_param(TextureFormat::pltt16, 4096, 8192);
const std::string TOO_LARGE =
    "The image is 4096x8192 pixels, more than the limit of 4194304 pixels (2048x2048).";

Bytes one_texture() {
  // Each byte 0x10 holds the indices 0 and 1, so the image alternates red and green and blue in
  // slot 2 is unused. The tests edit slot 1, which is therefore visible.
  return ArchiveBuilder().block(PLTT16_8, repeat(32, 0x10), words({0x001F, 0x03E0, 0x7C00})).build();
}

// The sentence names the open file, so tests comparing with it must open their archive as a.spa.
const Box QUESTION{MessageKind::information, "Unsaved changes",
                   "The changes to a.spa have not been saved.\nDo you want to save your changes?"};

class UnsavedTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    open(one_texture());
    // Plain blue differs from the red and green shown but is in the palette, so even an import
    // that keeps the original palette changes the texels.
    write_png_file(path("in.png"), solid_image(8, 8, {0, 0, 255, 255}));
  }
};

// Each way of changing the archive, run on a freshly opened one.
struct Change {
  const char* name;
  // Must leave the document with unsaved changes; the loop asserts this before it tries to open
  // anything.
  std::function<void()> make;
};

TEST_F(UnsavedTest, EveryChangeMakesOpenAskFirstAndCancelKeepsEverything) {
  const std::vector<Change> changes = {
      {"palette edit",
       [this] {
         dialogs.color_answers.push_back(ChosenColor{0, 0, 0, "#000000"});
         // The binding is read when the step runs, after the loop has reopened the archive, so it
         // belongs to the texture now shown. Slot 1 goes from green to black.
         editor.edit_color(*view.binding, 1);
       }},
      {"import",
       [this] {
         dialogs.open_answers.push_back(path("in.png"));
         editor.import_png();
       }},
      {"import with the original palette",
       [this] {
         dialogs.open_answers.push_back(path("in.png"));
         editor.import_with_original_palette();
       }},
      {"edit, then a Save that failed",
       [this] {
         dialogs.color_answers.push_back(ChosenColor{0, 0, 0, "#000000"});
         editor.edit_color(*view.binding, 1);
         // The missing folder makes the Save fail, and a failed Save must not mark the changes as
         // saved.
         dialogs.save_answers.push_back(path("no such folder/out.spa"));
         EXPECT_EQ(editor.save().status, CommandStatus::failed);
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    editor.open_path(write("a.spa", one_texture()));  // Open without its question
    EXPECT_FALSE(doc().unsaved());
    change.make();
    // Without an actual change no question would be due, and the checks below would say nothing
    // about this step.
    ASSERT_TRUE(doc().unsaved());
    const Bytes changed = doc().bytes();
    dialogs.questions.clear();
    dialogs.open_requests.clear();

    EXPECT_EQ(editor.open_file().status, CommandStatus::cancelled);  // the script's default answer
    EXPECT_EQ(dialogs.questions, std::vector<Box>{QUESTION});
    EXPECT_TRUE(dialogs.open_requests.empty());  // asked before the file dialog
    EXPECT_EQ(doc().bytes(), changed);
    EXPECT_TRUE(doc().unsaved());
    // False tells the caller not to go on, so the window stays open.
    EXPECT_FALSE(editor.confirm_discard());  // Exit, likewise cancelled
  }
}

TEST_F(UnsavedTest, DiscardGoesOnAndTheNewArchiveStartsClean) {
  dialogs.color_answers.push_back(ChosenColor{0, 0, 0, "#000000"});
  editor.edit_color(*view.binding, 1);
  dialogs.discard_answers.push_back(DiscardAnswer::discard);
  dialogs.open_answers.push_back(write("b.spa", one_texture()));
  editor.open_file();
  EXPECT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(doc().path(), path("b.spa"));
  EXPECT_FALSE(doc().unsaved());

  // A second edit, now in b.spa, shows that the new archive is tracked afresh and that the
  // question takes its name from the file currently open.
  dialogs.color_answers.push_back(ChosenColor{0, 0, 0, "#000000"});
  editor.edit_color(*view.binding, 1);
  dialogs.discard_answers.push_back(DiscardAnswer::discard);
  EXPECT_TRUE(editor.confirm_discard());
  EXPECT_EQ(dialogs.questions.back().text,
            "The changes to b.spa have not been saved.\nDo you want to save your changes?");
}

// Save in the question runs File > Save; only a Save that wrote lets the command go on.
TEST_F(UnsavedTest, SaveInTheQuestionSavesFirstAndACancelledOrFailedSaveKeepsEverything) {
  struct Case {
    const char* name;
    // Empty stands for a save dialog that was cancelled.
    std::optional<std::string> save_to;
    bool goes_on;
  };
  const Case cases[] = {
      {"saved", path("kept.spa"), true},
      {"save dialog cancelled", std::nullopt, false},
      {"save failed", path("no such folder/kept.spa"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.open_path(write("a.spa", one_texture()));
    dialogs.color_answers.push_back(ChosenColor{0, 0, 0, "#000000"});
    editor.edit_color(*view.binding, 1);
    // Taken before the question, as this is what must be in the saved file or, if the save did not
    // happen, still in memory.
    const Bytes changed = doc().bytes();
    dialogs.boxes.clear();
    dialogs.open_requests.clear();
    // Three answers are queued in the order they are used: Save in the question, the path to save
    // to, then the file to open. When the save does not succeed the third one is never reached.
    dialogs.discard_answers.push_back(DiscardAnswer::save);
    dialogs.save_answers.push_back(c.save_to);
    dialogs.open_answers.push_back(write("b.spa", one_texture()));
    editor.open_file();
    EXPECT_EQ(dialogs.open_requests.size(), c.goes_on ? 1u : 0u);
    if (c.goes_on) {
      // The window already shows b.spa here, so the edits can only be checked in the file that was
      // written.
      EXPECT_EQ(read_whole_file(*c.save_to), changed);
      EXPECT_EQ(doc().path(), path("b.spa"));
      // The save comes before the open, so its box is the first one.
      EXPECT_EQ(dialogs.boxes.front().title, "Saved");
    } else {
      // Removes the unused answer, which would otherwise be taken by the next case.
      dialogs.open_answers.clear();
      EXPECT_EQ(doc().path(), path("a.spa"));
      EXPECT_EQ(doc().bytes(), changed);
      EXPECT_TRUE(doc().unsaved());
    }
  }
}

TEST_F(UnsavedTest, WithoutChangesNothingIsAsked) {
  // A cancelled chooser, an import of the image already shown and a successful Save leave no changes.
  editor.edit_color(*view.binding, 1);
  // The image on screen is written out and imported again, so the result equals what the document
  // already holds.
  write_png_file(path("same.png"), *view.image);
  dialogs.open_answers.push_back(path("same.png"));
  editor.import_png();
  EXPECT_FALSE(doc().unsaved());

  dialogs.color_answers.push_back(ChosenColor{0, 0, 0, "#000000"});
  editor.edit_color(*view.binding, 1);
  dialogs.save_answers.push_back(path("saved.spa"));
  editor.save();
  EXPECT_FALSE(doc().unsaved());

  EXPECT_TRUE(editor.confirm_discard());
  // Counted as a difference, because the import above went through the same kind of dialog.
  const std::size_t requests = dialogs.open_requests.size();
  editor.open_file();
  EXPECT_EQ(dialogs.open_requests.size(), requests + 1);  // straight to the file dialog
  EXPECT_TRUE(dialogs.questions.empty());
}

class OversizeTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The oversized texture sits between two normal ones, so both showing it after a good one and
    // going on past it can be tested.
    bytes = ArchiveBuilder()
                .block(PLTT16_8, repeat(32, 0x10), words({0x001F, 0x03E0, 0x7C00}))
                .block(HUGE, repeat(32, 0x10), words({0x7FFF, 0x0000}))
                .block(PLTT16_8, repeat(32, 0x21), words({0x001F, 0x03E0, 0x7C00}))
                .build();
    open(bytes);
  }
  Bytes bytes;
};

TEST_F(OversizeTest, SelectingItEmptiesBothViewsWithTheLimitSentenceAndOldSwatchesWriteNothing) {
  // A copy, since selecting the oversized texture empties view.binding.
  const PaletteBinding shown = *view.binding;
  view.selection = 1;
  const CommandResult shown_result = editor.update_preview();
  EXPECT_EQ(refusal_of(shown_result), RefusalKind::too_large);
  EXPECT_EQ(dialogs.boxes, std::vector<Box>{error("Error", TOO_LARGE)});
  EXPECT_FALSE(view.image.has_value());
  EXPECT_FALSE(view.binding.has_value());
  EXPECT_TRUE(view.swatches.empty());

  // A click that arrives through a swatch of the texture shown before.
  dialogs.color_answers.push_back(ChosenColor{0, 0, 0, "#000000"});
  // The queued colour would be written if the old binding were still accepted. The refusal has to
  // come before the colour chooser, hence zero requests.
  EXPECT_EQ(editor.edit_color(shown, 0).status, CommandStatus::refused);
  EXPECT_EQ(dialogs.color_requests, 0);
  EXPECT_EQ(doc().bytes(), bytes);
  EXPECT_FALSE(doc().unsaved());
}

TEST_F(OversizeTest, OpenShowsTheBoxBeforeReadyWhenItIsTheFirstTexture) {
  dialogs.open_answers.push_back(write("huge.spa", ArchiveBuilder().block(HUGE, repeat(8, 0)).build()));
  editor.open_file();
  // The order matters: the refusal of the first texture is shown while opening, then the count.
  // The texture is still counted and listed, only not drawn.
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{error("Error", TOO_LARGE), info("Ready", "1 textures loaded")}));
  EXPECT_EQ(view.rows.size(), 1u);
  EXPECT_FALSE(view.image.has_value());
  EXPECT_FALSE(view.binding.has_value());
}

TEST_F(OversizeTest, ExportPngShowsTheBoxAndExportAllGoesPastIt) {
  view.selection = 1;
  editor.export_png();
  // Refused before a file name is asked for.
  EXPECT_TRUE(dialogs.save_requests.empty());
  EXPECT_EQ(dialogs.boxes, std::vector<Box>{error("Error", TOO_LARGE)});
  dialogs.boxes.clear();

  dialogs.folder_answers.push_back(path("out"));
  editor.export_all();
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{error("Error", "Texture 01: " + TOO_LARGE),
                                             info("Exported", "2 textures saved in:\n" + path("out") +
                                                                  "\n\nLeft out: Texture 01.")}));
  // Files keep the number of their texture, so the one left out leaves a gap and texture 2 is not
  // renumbered to 01.
  EXPECT_TRUE(std::filesystem::exists(path("out/texture_00.png")));
  EXPECT_FALSE(std::filesystem::exists(path("out/texture_01.png")));
  EXPECT_TRUE(std::filesystem::exists(path("out/texture_02.png")));
}

TEST(RowDetails, SayWhatTheCutRowDoesNot) {
  struct Case {
    std::uint32_t tex_param;
    std::size_t pal_bytes;
    std::string second_line;
  };
  // Colours are palette bytes divided by two: 32 bytes give 16, and 2 bytes give 1, with the
  // singular word. The part about colour 0 appears only for PLTT4 and PLTT16; DIRECT and A3I5 have
  // the flag set here and their lines do not mention it.
  const std::vector<Case> cases = {
      {make_tex_param(TextureFormat::pltt16, 64, 32, true), 32,
       "Texture 03: PLTT16, 64 x 32, 16 palette colours, colour 0 transparent, block at 0x01A40"},
      {make_tex_param(TextureFormat::pltt4, 8, 16), 2,
       "Texture 03: PLTT4, 8 x 16, 1 palette colour, colour 0 opaque, block at 0x01A40"},
      {make_tex_param(TextureFormat::direct, 1024, 8, true), 0,
       "Texture 03: DIRECT, 1024 x 8, no palette, block at 0x01A40"},
      {make_tex_param(TextureFormat::a3i5, 8, 8, true), 64,
       "Texture 03: A3I5, 8 x 8, 32 palette colours, block at 0x01A40"},
  };
  for (const Case& c : cases) {
    TextureRecord rec;
    rec.id = 3;
    // The same for all cases whatever their size, because the second line does not use the stored
    // length.
    rec.tex_len = 2048;
    rec.tex_param = c.tex_param;
    rec.offset = 0x1A40;
    rec.pal_data = Bytes(c.pal_bytes, 0);
    EXPECT_EQ(row_details(rec), summary_line(rec) + "\n" + c.second_line);
  }
}

TEST_F(EditorTest, OpenGivesEachRowItsDetails) {
  open(one_texture());
  ASSERT_EQ(view.row_details.size(), 1u);
  // Two lines in one string: the list row itself, then the details. The three colours come from
  // the six palette bytes of one_texture.
  EXPECT_EQ(view.row_details[0],
            "Texture 00       32 bytes    PLTT16      0x00010\nTexture 00: PLTT16, 8 x 8, 3 palette colours, "
            "colour 0 opaque, block at 0x00010");
}

}  // namespace
}  // namespace quibor::testing
