// Open and Save of a particle archive inside a DS ROM image, driven headless.
#include "archive/rom_image.h"
#include "exchange/png_io.h"
#include "support/editor_fixture.h"
#include "support/narc_builder.h"
#include "support/rom_builder.h"

namespace quibor::testing {
namespace {

// Needs 32 texel bytes for 8 x 8 texels, the size used for the blocks and for the palette's
// position below.
const std::uint32_t PLTT16_8 = make_tex_param(TextureFormat::pltt16, 8, 8);

// Its palette runs past the end, so an import into it grows the archive.
Bytes archive_that_grows() {
  // The block declares 32 palette bytes but brings two words, 4 bytes. The file therefore ends 28
  // bytes early, and writing more of the declared palette has to lengthen it.
  BlockLayout grows;
  grows.tex_param = PLTT16_8;
  grows.texels = repeat(32, 0x21);
  grows.palette = words({0x001F, 0x03E0});
  grows.pal_len = 32;
  return as_particle_archive(ArchiveBuilder().block(grows).build());
}

// A NARC of two particle archives around another file, a loose one, a text, an overlay.
RomBuilder game() {
  // Returned unbuilt, so a test can still set the alignment or add a file before calling build().
  // The chooser rows used below follow the order of these files.
  RomBuilder rom;
  rom.overlay(repeat(64, 0xA0))
      .file("a/1/8/8", NarcBuilder()
                           .member(particle_archive(0x001F, 2))
                           .member(repeat(7, 0x44))
                           .member(particle_archive(0x7C00))
                           .build())
      .file("data/effect/fire.spa", particle_archive(0x03E0))
      .file("data/effect/grows.spa", archive_that_grows())
      .file("msg/notes.txt", repeat(20, 'x'));
  return rom;
}

// Both answers for an open are queued together, first the file and then the row of the chooser.
// Rows count the archives offered: 0 and 1 are the NARC's members, 2 is fire.spa, 3 is grows.spa.
class EditorRomTest : public EditorTest {
 protected:
  // File > Open on the ROM image, the chooser answered with `row`.
  CommandResult open_rom(const Bytes& rom, std::optional<std::size_t> row,
                         const std::string& name = "game.nds") {
    dialogs.open_answers.push_back(write(name, rom));
    dialogs.archive_answers.push_back(row);
    return editor.open_file();
  }
  // Null when the document has no source or has one of another kind. The pointer leads into the
  // document, so ask for it again after another open.
  const RomArchiveSource* rom_source() const {
    return doc().source() ? std::get_if<RomArchiveSource>(&*doc().source()) : nullptr;
  }
};

TEST_F(EditorRomTest, OpenOffersEveryParticleArchiveAndOpensTheOneChosen) {
  const Bytes rom = game().build();
  EXPECT_EQ(open_rom(rom, 1, "game.bin"), DONE.loaded(1));  // told by its header, whatever its name

  // Sizes depend on the number of textures and not on the colour, so any colour word serves here.
  const std::uint64_t two = particle_archive(0, 2).size(), one = particle_archive(0).size();
  ASSERT_EQ(dialogs.archive_requests.size(), 1u);
  // An archive inside a NARC is named by the NARC's path, # and its member number; a loose file by
  // its path alone. Member 1 and the text file are not offered, so row 1 is a/1/8/8#2.
  EXPECT_EQ(dialogs.archive_requests[0],
            (ArchiveChoiceRequest{"Select a particle archive",
                                  "game.bin",
                                  {{"a/1/8/8#0", two, 2},
                                   {"a/1/8/8#2", one, 1},
                                   {"data/effect/fire.spa", one, 1},
                                   {"data/effect/grows.spa", archive_that_grows().size(), 1}}}));
  EXPECT_EQ(doc().bytes(), particle_archive(0x7C00));
  EXPECT_EQ(doc().path(), path("game.bin"));
  ASSERT_NE(rom_source(), nullptr);
  EXPECT_EQ(rom_source()->where.operand, "a/1/8/8#2");
  EXPECT_EQ(view.swatches.at(0).text, "#0000FF");
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{info("Ready", "1 textures loaded")}));
}

TEST_F(EditorRomTest, ChooserCancelledChangesNothing) {
  open(particle_archive(0x001F));
  // Compared with the document after the cancel. The ROM image has been read by then to fill the
  // chooser, and none of that may replace the open archive.
  const Document before = doc();
  EXPECT_EQ(open_rom(game().build(), std::nullopt), CANCELLED);
  EXPECT_EQ(doc().bytes(), before.bytes());
  EXPECT_EQ(doc().path(), before.path());
  EXPECT_EQ(doc().generation(), before.generation());
  EXPECT_EQ(rom_source(), nullptr);
  EXPECT_TRUE(dialogs.boxes.empty());
}

// The window's promise: a swatch edited, the ROM image saved, and only the slot's two bytes differ.
TEST_F(EditorRomTest, SaveWritesTheWholeRomWithOnlyTheEditedColourChanged) {
  // The two ways an archive can lie in the image: row 0 is inside a NARC that is itself a file,
  // row 2 is a file of its own.
  for (const std::size_t row : {0u, 2u}) {
    SCOPED_TRACE(row);
    // Kept for the whole pass: it is the reference for the comparison, and the view of the archive
    // below points into it.
    const Bytes rom = game().alignment(4).build();
    open_rom(rom, row);
    dialogs.color_answers.push_back(ChosenColor{255, 0, 255, ""});
    ASSERT_TRUE(view.binding.has_value());
    editor.edit_color(*view.binding, 1);
    dialogs.save_answers.push_back(path("edited.nds"));
    EXPECT_EQ(editor.save(), DONE);
    EXPECT_EQ(dialogs.save_requests.back(), (SaveFileRequest{"", {}, ".nds", "edited.nds"}));
    EXPECT_EQ(dialogs.boxes.back(), info("Saved", ".nds saved:\n" + path("edited.nds")));

    const Bytes saved = read_whole_file(path("edited.nds"));
    // Offsets compare byte for byte only if nothing moved, so a different size ends the test here.
    ASSERT_EQ(saved.size(), rom.size());
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < saved.size(); ++i)
      if (saved[i] != rom[i]) differing.push_back(i);
    // The archive's place is worked out from the untouched image, not the saved one, so a damaged
    // save cannot shift the expected position.
    const RomImage layout = read_rom_image(rom);
    const ByteView archive = rom_archive_bytes(
        rom, layout, find_rom_archive(rom, layout, row == 0 ? "a/1/8/8#0" : "data/effect/fire.spa"));
    // The view shares memory with `rom`, so subtracting the pointers gives the archive's offset in
    // the image. An archive without a palette is 80 bytes long, where the palette starts, and slot
    // 1 is 2 bytes further.
    const std::size_t slot_at = static_cast<std::size_t>(archive.data() - rom.data()) +
                                ArchiveBuilder().block(PLTT16_8, repeat(32, 0)).build().size() + 2;
    EXPECT_EQ(differing, (std::vector<std::size_t>{slot_at, slot_at + 1}));
    EXPECT_EQ(saved[slot_at], 0x1F);  // #FF00FF as RGB555: 0x7C1F
    EXPECT_EQ(saved[slot_at + 1], 0x7C);
    dialogs.boxes.clear();
  }
}

// The window keeps an image open for hours: it reads it, where the command line maps a large
// one, so another program cutting the file short cannot end it (SIGBUS) with the edits unsaved.
TEST_F(EditorRomTest, ALargeImageCutShortByAnotherProgramIsStillSavedElsewhereWhole) {
  // The padding alone brings the image to the size of the mapping limit. It is no particle
  // archive, so the chooser's rows stay as they are and 2 is still fire.spa.
  const Bytes rom = game().file("pad.bin", Bytes(static_cast<std::size_t>(MAP_FROM_BYTES), 0xAB)).build();
  open_rom(rom, 2);
  dialogs.color_answers.push_back(ChosenColor{255, 0, 255, ""});
  ASSERT_TRUE(view.binding.has_value());
  editor.edit_color(*view.binding, 1);
  // The complete image with the edit in it, taken while the file on disk is still whole; the save
  // at the end must produce exactly this.
  const Bytes edited = doc().saved_file();
  // Plays the other program: the file is still there, but with no bytes left.
  std::filesystem::resize_file(path("game.nds"), 0);
  dialogs.boxes.clear();

  // Saving over the changed file is refused, as it would wipe out what the other program did. The
  // size of 0 further down shows that not even part of the image was written.
  dialogs.save_answers.push_back(path("game.nds"));
  EXPECT_EQ(editor.save().status, CommandStatus::failed);
  EXPECT_EQ(
      dialogs.boxes,
      (std::vector<Box>{error("Save error", path("game.nds") + " was changed by another program since it "
                                                               "was opened; nothing was written. Save it "
                                                               "under another name, or open it again.")}));
  EXPECT_EQ(std::filesystem::file_size(path("game.nds")), 0u);
  EXPECT_TRUE(doc().unsaved());

  // Another path is not affected by the refusal, and the edit is still held in memory, so the same
  // save now succeeds without reopening.
  dialogs.save_answers.push_back(path("elsewhere.nds"));
  EXPECT_EQ(editor.save(), DONE);
  EXPECT_EQ(read_whole_file(path("elsewhere.nds")), edited);
}

TEST_F(EditorRomTest, AnArchiveThatGrewIsNotSavedIntoTheRom) {
  open_rom(game().build(), 3);
  // A plain opaque picture of the texture's own size, so the import goes through and the growth
  // comes from the palette alone.
  dialogs.open_answers.push_back(write("in.png", encode_png_rgba(solid_image(8, 8, {10, 200, 30, 255}))));
  ASSERT_TRUE(editor.import_png().ok());
  const std::uint64_t size = archive_that_grows().size();
  // Makes sure the import really lengthened the archive; without growth the refused save would
  // prove nothing.
  ASSERT_GT(doc().bytes().size(), size);
  dialogs.boxes.clear();
  dialogs.save_answers.push_back(path("out.nds"));
  EXPECT_EQ(editor.save().status, CommandStatus::failed);
  EXPECT_EQ(dialogs.boxes,
            (std::vector<Box>{
                error("Save error", "The file data/effect/grows.spa would grow from " + std::to_string(size) +
                                        " to " + std::to_string(doc().bytes().size()) +
                                        " bytes, but a file inside a ROM image cannot grow.")}));
  // The size is checked before the output is created, so a refused save leaves no partial file
  // even at a new path. The edit stays unsaved.
  EXPECT_FALSE(std::filesystem::exists(path("out.nds")));
  EXPECT_TRUE(doc().unsaved());
}

TEST_F(EditorRomTest, RomImagesThatCannotBeOpenedSayWhyAndKeepTheOpenArchive) {
  Bytes broken = game().build();
  // The table's size is a little-endian number and this is its low byte. 0x39 is 57, or 7 x 8 + 1,
  // one byte more than whole entries.
  broken[0x4C] = 0x39;  // the FAT's size, no longer whole entries
  struct Case {
    std::string name;
    Bytes rom;
    std::string message;
  };
  // Three stages of refusal: a file too short for the header, a header whose table cannot be
  // right, and a sound image with nothing to offer.
  const Case cases[] = {
      {"broken.nds", broken,
       "The ROM's file allocation table has 57 bytes, not a whole number of 8-byte entries."},
      {"none.nds", RomBuilder().file("msg/notes.txt", repeat(20, 'x')).build(),
       "The ROM image holds no particle archive."},
      {"short.nds", repeat(100, 0x20), "The file has 100 bytes, but a ROM header needs 512."},
  };
  open(particle_archive(0x001F));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.boxes.clear();
    const Bytes before = doc().bytes();
    // The row queued along with the file is not used, because each of these opens fails before the
    // chooser. The check after the loop covers all three cases at once.
    EXPECT_EQ(open_rom(c.rom, 0, c.name).status, CommandStatus::failed);
    EXPECT_EQ(dialogs.boxes, (std::vector<Box>{error("Open error", c.message)}));
    EXPECT_EQ(doc().bytes(), before);
  }
  EXPECT_TRUE(dialogs.archive_requests.empty());
}

TEST_F(EditorRomTest, DocumentOpensAnArchiveByItsOperand) {
  const std::string rom = write("game.nds", game().build());
  // A document of its own, without window or dialogs, so the messages come back in the result and
  // not in a box.
  Document document;
  EXPECT_EQ(document.open_rom_archive(rom, "a/1/8/8#2"), loaded(1));
  EXPECT_EQ(document.bytes(), particle_archive(0x7C00));
  // The first two exist but hold something else; the third is one past the last member, 2; the
  // fourth has no such path. Each needs a sentence of its own.
  const std::pair<const char*, const char*> refused[] = {
      {"a/1/8/8#1", "a/1/8/8#1 in the ROM image is not a particle archive."},
      {"msg/notes.txt", "msg/notes.txt in the ROM image is not a particle archive."},
      {"a/1/8/8#3", "The NARC a/1/8/8 has 3 members, so it has no member 3."},
      {"data/none.spa", "The ROM has no file data/none.spa."},
  };
  for (const auto& [operand, message] : refused) {
    SCOPED_TRACE(operand);
    const OpenResult result = document.open_rom_archive(rom, operand);
    EXPECT_EQ(result.status, CommandStatus::failed);
    EXPECT_EQ(result.failure, message);
    // The archive opened at the top has to outlast all four failures, so it is compared again
    // after each one.
    EXPECT_EQ(document.bytes(), particle_archive(0x7C00));
  }
}

}  // namespace
}  // namespace quibor::testing
