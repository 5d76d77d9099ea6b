// Open, Save, the texture list and the selection refresh, driven headless.
#include <algorithm>
#include <filesystem>

#include "archive/file_io.h"
#include "support/editor_fixture.h"
#include "support/narc_builder.h"

namespace quibor::testing {
namespace {

// Four bits a texel for 64 texels, so blocks of this kind carry 32 texel bytes.
const std::uint32_t PLTT16_8 = make_tex_param(TextureFormat::pltt16, 8, 8);
// The compressed format needs two bits a texel, 16 bytes here, plus the index data that the
// builder takes as a further argument.
const std::uint32_t COMP_8 = make_tex_param(TextureFormat::comp4x4, 8, 8);

// Two formats with different texel sizes (32 and 16 bytes) and palettes of three and two words, so
// a mix-up of the textures shows in the list and in the swatches.
Bytes two_textures() {
  return ArchiveBuilder()
      .block(PLTT16_8, repeat(32, 0x21), words({0x001F, 0x03E0, 0x7C00}))
      .padding(4)
      .block(make_tex_param(TextureFormat::pltt4, 8, 8), repeat(16, 0x00), words({0x7FFF, 0x0000}))
      .build();
}

// The size is set to the right in five characters and the offset filled to five hex digits. Wider
// values are printed whole and push the rest along: 123456 takes six characters, 0x123456 six
// digits. The format name comes from tex_param, 3 giving PLTT16 and 7 DIRECT.
TEST(SummaryLine, PadsEachPieceIntoItsColumn) {
  TextureRecord rec;
  rec.id = 3;
  rec.tex_len = 2048;
  rec.tex_param = 3;
  rec.offset = 0x1A40;
  EXPECT_EQ(summary_line(rec), "Texture 03     2048 bytes    PLTT16      0x01A40");
  rec.id = 100;
  rec.tex_len = 123456;
  rec.offset = 0x123456;
  rec.tex_param = 7;
  EXPECT_EQ(summary_line(rec), "Texture 100    123456 bytes    DIRECT      0x123456");
}

// Zeros fill the number up to two digits; a third digit is kept and not cut off.
TEST(TextureFileName, NumbersTakeTwoDigitsAtLeast) {
  EXPECT_EQ(texture_file_name(3), "texture_03.png");
  EXPECT_EQ(texture_file_name(42), "texture_42.png");
  EXPECT_EQ(texture_file_name(123), "texture_123.png");
}

TEST(PaletteSwatches, OnePerWordWithUpperCaseColourText) {
  // Seven bytes make three little-endian words, and the odd last byte gives no swatch. In 0x5294
  // all three channels are 20, which widens to 20 << 3 | 20 >> 2 = 165, or A5.
  const auto swatches = palette_swatches(Bytes{0x1F, 0x00, 0xFF, 0xFF, 0x94, 0x52, 0x07});
  ASSERT_EQ(swatches.size(), 3u);
  EXPECT_EQ(swatches[0].text, "#FF0000");
  EXPECT_EQ(swatches[1].text, "#FFFFFF");  // bit 15 carries nothing
  EXPECT_EQ(swatches[2].text, "#A5A5A5");
}

TEST_F(EditorTest, OpenAsksForAnArchiveAndShowsTheFirstTexture) {
  const Bytes bytes = two_textures();
  dialogs.open_answers.push_back(write("a.spa", bytes));
  // The count in the result is the number of textures found, the same 2 that the Ready box
  // reports.
  EXPECT_EQ(editor.open_file(), DONE.loaded(2));

  ASSERT_EQ(dialogs.open_requests.size(), 1u);
  EXPECT_EQ(dialogs.open_requests[0],
            (OpenFileRequest{"Select a .spa file",
                             {{"All supported", {"*.spa", "*.bin", "*.narc", "*.nds"}},
                              {"SPA files", {"*.spa", "*.bin"}},
                              {"NARC files", {"*.narc"}},
                              {"DS ROM images", {"*.nds"}},
                              {"All files", {"*"}}}}));
  EXPECT_EQ(doc().bytes(), bytes);
  EXPECT_EQ(doc().path(), path("a.spa"));
  ASSERT_EQ(view.rows.size(), 2u);
  // The first block starts straight after the 16 header bytes, hence 0x00010.
  EXPECT_EQ(view.rows[0], "Texture 00       32 bytes    PLTT16      0x00010");
  EXPECT_TRUE(view.loaded);
  EXPECT_EQ(view.selection, 0u);
  ASSERT_TRUE(view.image.has_value());
  EXPECT_EQ(view.image->width, 8u);
  // One swatch for each of the three words in texture 0's palette, not for the sixteen slots the
  // format could address.
  ASSERT_EQ(view.swatches.size(), 3u);
  EXPECT_EQ(view.swatches[1].text, "#00FF00");
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{info("Ready", "2 textures loaded")}));
}

TEST_F(EditorTest, OpenCancelledChangesNothing) {
  // The fixture's open() leaves no box behind; the check for empty boxes at the end depends on
  // that.
  open(two_textures());
  const Document before = doc();
  EXPECT_EQ(editor.open_file(), CANCELLED);  // no answer queued
  EXPECT_EQ(doc().bytes(), before.bytes());
  EXPECT_EQ(doc().path(), before.path());
  EXPECT_EQ(doc().generation(), before.generation());
  EXPECT_EQ(view.rows.size(), 2u);
  EXPECT_TRUE(view.image.has_value());
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(EditorTest, ArchiveWithoutTexturesAfterOneWithTexturesEmptiesBothViews) {
  // Opening an archive with textures first puts a picture and swatches on show, so the test can
  // tell emptied views from views that were never filled.
  open(two_textures());
  dialogs.open_answers.push_back(write("empty.spa", as_particle_archive(ArchiveBuilder().count(0).build())));
  editor.open_file();
  EXPECT_TRUE(view.rows.empty());
  EXPECT_FALSE(view.selection.has_value());
  EXPECT_FALSE(view.image.has_value());
  EXPECT_TRUE(view.swatches.empty());
  // `loaded` says that an archive is open, not that it has textures, so it stays true here with no
  // row to select.
  EXPECT_TRUE(view.loaded);
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{info("Ready", "0 textures loaded")}));
}

TEST_F(EditorTest, AFileThatIsNoArchiveOpensWithAWarningThatSaysSo) {
  const std::string text = "# Notes\nNothing here is a particle archive.\n";
  dialogs.open_answers.push_back(write("README.md", Bytes(text.begin(), text.end())));
  // The file is long enough to be read, so this is a successful open with nothing found. The
  // warning comes before the Ready box, and the result still carries a count of 0.
  EXPECT_EQ(editor.open_file(), DONE.loaded(0));
  EXPECT_EQ(dialogs.boxes,
            (std::vector<Box>{warning("Attention", "README.md holds no texture block; is it a .spa archive?"),
                              info("Ready", "0 textures loaded")}));
}

// The sentences quibor-spa warns with, in one box before "Ready".
TEST_F(EditorTest, AnArchiveCutShortSaysSoAndNamesEachTextureThatRunsPastTheEnd) {
  // The block promises 32 bytes of header, 32 of texels and 32 of palette, 96 in all. It brings 32
  // + 32 + 6 = 70, which leaves the 26 missing bytes of the message. It has to be the last block,
  // or the next one would supply the bytes.
  BlockLayout past_end;
  past_end.tex_param = PLTT16_8;
  past_end.texels = repeat(32, 0x21);
  past_end.palette = words({0x001F, 0x03E0, 0x7C00});
  past_end.pal_len = 32;  // 6 of its 32 palette bytes are there
  // The header's count of 15 disagrees with the two blocks that follow, which calls up the first
  // of the two sentences.
  const Bytes cut = ArchiveBuilder().count(15).block(PLTT16_8, repeat(32, 0)).block(past_end).build();
  dialogs.open_answers.push_back(write("cut.spa", cut));
  const std::vector<Box> said{
      warning("Attention",
              "cut.spa: the header says 15 textures, 2 were found; the file may be cut short\n"
              "cut.spa: texture 1 runs past the end of the file (26 of its 96 bytes missing)"),
      info("Ready", "2 textures loaded")};
  EXPECT_EQ(editor.open_file(), DONE.loaded(2));
  EXPECT_EQ(dialogs.boxes, said);
  // Without the archive's magic the blocks and the header count are read as quibor-spa reads them.
  dialogs.boxes.clear();
  // Overwrites the four magic bytes and nothing else, so the count and the blocks are the same and
  // the boxes must match `said` again.
  Bytes no_magic = cut;
  std::fill_n(no_magic.begin(), 4, std::uint8_t{'Q'});
  dialogs.discard_answers.push_back(DiscardAnswer::discard);
  dialogs.open_answers.push_back(write("cut.spa", no_magic));
  EXPECT_EQ(editor.open_file(), DONE.loaded(2));
  EXPECT_EQ(dialogs.boxes, said);
  dialogs.boxes.clear();
  dialogs.discard_answers.push_back(DiscardAnswer::discard);
  // An undamaged archive opened afterwards gets no warning: what was found in one file must not
  // carry over to the next.
  dialogs.open_answers.push_back(write("whole.spa", two_textures()));
  editor.open_file();
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{info("Ready", "2 textures loaded")}));
}

TEST_F(EditorTest, OneTextureStillSaysTexturesLoaded) {
  dialogs.open_answers.push_back(write("one.spa", ArchiveBuilder().block(PLTT16_8, repeat(32, 0)).build()));
  editor.open_file();
  EXPECT_EQ(dialogs.boxes.back(), info("Ready", "1 textures loaded"));
}

TEST_F(EditorTest, FailedOpenKeepsThePreviousArchiveWhole) {
  open(two_textures());
  // Both failures are checked against this one copy at the end, so neither may leave a trace, not
  // even the second on top of the first.
  const Document before = doc();
  const auto rows_before = view.rows;

  // Five bytes are too few to be read as an archive at all. Unlike the text file above, which
  // opens with no textures, this one fails.
  dialogs.open_answers.push_back(write("short.spa", Bytes{1, 2, 3, 4, 5}));
  const CommandResult short_file = editor.open_file();
  dialogs.open_answers.push_back(path("missing.spa"));
  const CommandResult missing = editor.open_file();

  ASSERT_EQ(dialogs.boxes.size(), 2u);
  // The result carries the same sentence as the box, so a caller without dialogs learns as much as
  // the user. The boxes appear in the order of the two opens.
  EXPECT_EQ(short_file, CommandResult::fail(dialogs.boxes[0].text));
  EXPECT_EQ(missing, CommandResult::fail(dialogs.boxes[1].text));
  EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::error);
  EXPECT_EQ(dialogs.boxes[0].title, "Open error");
  EXPECT_NE(dialogs.boxes[0].text.find("5 bytes"), std::string::npos) << dialogs.boxes[0].text;
  EXPECT_EQ(dialogs.boxes[1].title, "Open error");
  EXPECT_NE(dialogs.boxes[1].text.find("missing.spa"), std::string::npos) << dialogs.boxes[1].text;

  EXPECT_EQ(doc().path(), before.path());
  EXPECT_EQ(doc().bytes(), before.bytes());
  EXPECT_EQ(doc().records().size(), before.records().size());
  // An unchanged generation shows that the old document was kept and not loaded afresh.
  EXPECT_EQ(doc().generation(), before.generation());
  EXPECT_EQ(view.rows, rows_before);
  EXPECT_TRUE(view.image.has_value());
}

TEST_F(EditorTest, CompressedTextureWarnsOnEveryRefreshAndEmptiesTheViews) {
  dialogs.open_answers.push_back(
      write("c.spa", ArchiveBuilder().block(COMP_8, repeat(16, 0), words({0x1F}), repeat(8, 1)).build()));
  editor.open_file();
  // Open refreshes the preview before it reports, so the warning about the compressed texture
  // stands ahead of Ready. The open itself still succeeds.
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{COMP4X4_WARNING, info("Ready", "1 textures loaded")}));
  EXPECT_FALSE(view.image.has_value());
  EXPECT_TRUE(view.swatches.empty());

  dialogs.boxes.clear();
  // Called twice on purpose: the warning is not held back after the first time, so two refreshes
  // give two boxes.
  EXPECT_EQ(refusal_of(editor.update_preview()), RefusalKind::compressed_4x4);
  EXPECT_EQ(refusal_of(editor.update_preview()), RefusalKind::compressed_4x4);
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{COMP4X4_WARNING, COMP4X4_WARNING}));
}

TEST_F(EditorTest, SelectingARefusedTextureThenAShownOneRestoresTheViews) {
  open(ArchiveBuilder()
           .block(PLTT16_8, repeat(32, 0x10), words({0x001F, 0x7C00}))
           .block(COMP_8, repeat(16, 0), {}, repeat(4, 1))
           .build());
  // Setting the selection does not redraw anything; the views follow at update_preview(). Row 0
  // was on show after the open, so the emptying here is a real change.
  view.selection = 1;
  editor.update_preview();
  EXPECT_FALSE(view.image.has_value());
  EXPECT_TRUE(view.swatches.empty());
  view.selection = 0;
  // Going back must rebuild picture and swatches from the record, as the refused texture cleared
  // both.
  EXPECT_EQ(editor.update_preview(), DONE.on(0));
  EXPECT_TRUE(view.image.has_value());
  EXPECT_EQ(view.swatches.size(), 2u);
}

TEST_F(EditorTest, NothingSelectedEmptiesBothViews) {
  open(two_textures());
  // The open had selected row 0 and filled the views. Taking the selection away is refused without
  // a box, since having nothing selected is an ordinary state of the window.
  view.selection.reset();
  EXPECT_EQ(command_refusal_of(editor.update_preview()), CommandRefusal::no_selection);
  EXPECT_FALSE(view.image.has_value());
  EXPECT_TRUE(view.swatches.empty());
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(EditorTest, OpenThenSaveWritesTheSameBytes) {
  const Bytes bytes = two_textures();
  open(bytes);
  dialogs.save_answers.push_back(path("out.spa"));
  EXPECT_EQ(editor.save(), DONE);

  ASSERT_EQ(dialogs.save_requests.size(), 1u);
  // The proposed name is fixed and does not repeat the name of the file that was opened, so
  // accepting it does not aim at the source file.
  EXPECT_EQ(dialogs.save_requests[0], (SaveFileRequest{"", {}, ".spa", "edited.spa"}));
  EXPECT_EQ(read_whole_file(path("out.spa")), bytes);
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{info("Saved", ".spa saved:\n" + path("out.spa"))}));
}

TEST_F(EditorTest, SaveBeforeOpenAsksToOpenAFile) {
  // The check for an open archive comes before the dialog; the empty list of save requests proves
  // that no path was asked for.
  EXPECT_EQ(command_refusal_of(editor.save()), CommandRefusal::no_archive);
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{warning("Attention", "Open a file first")}));
  EXPECT_TRUE(dialogs.save_requests.empty());
}

TEST_F(EditorTest, SaveCancelledWritesNothing) {
  open(two_textures());
  // No answer is queued, which the dialogs report as a cancel. The file name checked below is the
  // one the dialog would have proposed.
  EXPECT_EQ(editor.save(), CANCELLED);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(path("edited.spa")));
}

TEST_F(EditorTest, FailedSaveShowsSaveErrorAndKeepsTheFileOnDisk) {
  open(two_textures());
  // Three bytes that no archive could be mistaken for, so any write to keep.spa would show.
  const Bytes old_file{9, 9, 9};
  write("keep.spa", old_file);
  std::filesystem::create_directory(path("folder.spa"));

  // Both targets are impossible for a different reason, and the operating system's own reason has
  // to reach the box. Neither attempt may touch keep.spa, though the first has it in its path.
  dialogs.save_answers.push_back(path("keep.spa/inside.spa"));  // a folder that is a file
  EXPECT_EQ(editor.save().status, CommandStatus::failed);
  dialogs.save_answers.push_back(path("folder.spa"));  // a target that is a folder
  EXPECT_EQ(editor.save().status, CommandStatus::failed);
  EXPECT_EQ(dialogs.boxes,
            (std::vector<Box>{
                error("Save error", "Cannot write \"" + path("keep.spa/inside.spa") + "\": Not a directory."),
                error("Save error", "Cannot write \"" + path("folder.spa") + "\": Is a directory.")}));
  EXPECT_EQ(read_whole_file(path("keep.spa")), old_file);

  // Failed saves must leave the document usable, so the same archive is written once more without
  // being opened again.
  dialogs.save_answers.push_back(path("later.spa"));  // a later Save to a writable place works
  editor.save();
  EXPECT_EQ(read_whole_file(path("later.spa")), doc().bytes());
}

}  // namespace
}  // namespace quibor::testing
