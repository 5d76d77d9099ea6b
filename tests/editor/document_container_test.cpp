// The Document over containers: a NARC or ROM image read once however many of its archives are
// opened, and a transaction of edits to several of them saved together and undone as one step.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "archive/file_io.h"
#include "editor/document.h"
#include "editor/report.h"
#include "support/archive_builder.h"
#include "support/narc_builder.h"
#include "support/rom_builder.h"
#include "support/temp_folder.h"

namespace quibor::testing {
namespace {

namespace fs = std::filesystem;

// An 8x8 PLTT4 texture takes 2 bits a texel, so 16 bytes hold all 64. The byte 0x1B is 00 01 10 11
// in binary, so each one uses all four palette slots. Only slot 0 follows the argument; two
// archives of different colours therefore have the same length.
Bytes one_texture(std::uint16_t colour) {
  return as_particle_archive(ArchiveBuilder()
                                 .block(make_tex_param(TextureFormat::pltt4, 8, 8), repeat(16, 0x1B),
                                        words({colour, 0x0000, 0x001F, 0x03E0}))
                                 .build());
}

// Members 0 and 2 open as particle archives and start from different slot 0 colours, 0x7FFF and
// 0x1234. Member 1 is nine bytes that do not open as one, so tests can check both a failed open
// and a member that a save must carry over untouched.
Bytes three_members() {
  return NarcBuilder().member(one_texture(0x7FFF)).member(repeat(9, 1)).member(one_texture(0x1234)).build();
}

class DocumentContainers : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_temp_folder("quibor-containers"); }
  void TearDown() override { fs::remove_all(dir_); }

  // Writing a name a second time replaces the file and returns the same path, which the reopening
  // test below relies on.
  std::string write(const std::string& name, const Bytes& bytes) {
    write_whole_file((dir_ / name).string(), bytes);
    return (dir_ / name).string();
  }

  // Every path the workspace's reader is asked for, in order. It is declared before the document
  // whose reader appends to it, so it is built first and destroyed last. Files a test reads itself
  // with read_whole_file do not appear here.
  std::vector<std::string> reads;
  Document doc{std::make_shared<Workspace>([this](const std::string& path) {
    reads.push_back(path);
    return read_whole_file(path);
  })};
  fs::path dir_;
};

TEST_F(DocumentContainers, OpeningSeveralArchivesOfOneContainerReadsItOnce) {
  const std::string narc = write("a.narc", three_members());
  const std::string rom = write(
      "game.nds", RomBuilder().file("fx/a.narc", three_members()).file("fx/b.spa", one_texture(1)).build());
  ASSERT_TRUE(doc.open_member(narc, 0).ok());
  ASSERT_TRUE(doc.open_member(narc, 2).ok());
  EXPECT_FALSE(doc.open_member(narc, 1).ok());  // no particle archive: still no second read
  ASSERT_TRUE(doc.open_rom_archive(rom, "fx/a.narc#2").ok());
  ASSERT_TRUE(doc.open(Location{rom, "fx/b.spa", {}, {}}).ok());
  ASSERT_TRUE(doc.open(Location{rom, "fx/a.narc", 0, {}}).ok());
  // Six opens, one of them refused, lead to two reads: one for the NARC and one for the ROM image.
  // The members inside the ROM's own fx/a.narc cost no read of their own, whether named by "#2" or
  // by a Location.
  EXPECT_EQ(reads, (std::vector<std::string>{narc, rom}));

  // A file written since is read again.
  const std::string other = write("a.narc", NarcBuilder().member(one_texture(5)).build());
  // The path is the one already read, but the file now holds one member instead of three, so what
  // was kept from the first read no longer describes it.
  ASSERT_TRUE(doc.open_member(other, 0).ok());
  EXPECT_EQ(reads.size(), 3u);
}

// Member `m` of the NARC `file`.
Bytes member(const Bytes& file, std::size_t m) {
  return narc_member(file, read_narc(file), m);
}

TEST_F(DocumentContainers, ATransactionOverSeveralMembersSavesOnceAndUndoesAsOneStep) {
  const Bytes original = three_members();
  const std::string narc = write("a.narc", original);
  ASSERT_TRUE(doc.open_member(narc, 0).ok());
  {
    // The step stays open until this object goes out of scope at the closing brace. Until then,
    // opening another member of the same container keeps the edits made so far and the history
    // with them.
    const Document::Transaction step(doc, "Import all");
    ASSERT_TRUE(doc.set_slot_colors({{0, 0, {0, 0, 0}}}).ok());
    ASSERT_TRUE(doc.open_member(narc, 2).ok());
    ASSERT_TRUE(doc.set_slot_colors({{0, 1, {255, 255, 255}}}).ok());
    // Back to the first: it comes back as it was left, and its next edit joins the same step.
    ASSERT_TRUE(doc.open_member(narc, 0).ok());
    // The low byte of slot 0 was 0xFF in 0x7FFF and is 0x00 after the black edit, so this tells
    // the kept member from a fresh one.
    EXPECT_EQ(doc.records()[0].pal_data[0], 0x00);
    ASSERT_TRUE(doc.set_slot_colors({{0, 2, {255, 255, 255}}}).ok());
  }
  EXPECT_EQ(doc.undo_name(), "Import all");
  // Member 0 is the open one here, so these are its bytes with both of its edits, to hold against
  // the member inside the saved NARC.
  const Bytes edited0 = doc.bytes();

  ASSERT_TRUE(doc.save((dir_ / "out.narc").string()).ok());
  const Bytes saved = read_whole_file((dir_ / "out.narc").string());
  EXPECT_EQ(member(saved, 0), edited0);
  // Member 2 was edited but is not the open one, so its change reaches the file only if the save
  // gathers the kept members too. Member 1, which was never opened, must come out byte for byte.
  EXPECT_NE(member(saved, 2), member(original, 2));
  EXPECT_EQ(member(saved, 1), member(original, 1));
  EXPECT_EQ(reads.size(), 1u);

  const StepResult undone = doc.undo();
  EXPECT_EQ(undone.step, "Import all");
  EXPECT_FALSE(doc.can_undo());
  // One undo takes back the edits of both members, although only one of them is open. The document
  // then counts as unsaved, because out.narc was written with the edits in; redo brings it back to
  // that saved state.
  EXPECT_EQ(doc.saved_file(), original);
  EXPECT_TRUE(doc.unsaved());
  ASSERT_TRUE(doc.redo().ok());
  EXPECT_EQ(doc.saved_file(), saved);
  EXPECT_FALSE(doc.unsaved());

  // Outside a transaction another member opens afresh: the kept edits go with the history.
  ASSERT_TRUE(doc.open_member(narc, 2).ok());
  EXPECT_FALSE(doc.can_undo());
  EXPECT_EQ(doc.saved_file(), original);
}

TEST_F(DocumentContainers, ATransactionOverARomImageWritesEachArchiveInPlace) {
  const Bytes image =
      RomBuilder().file("fx/a.narc", three_members()).file("fx/b.spa", one_texture(0x7FFF)).build();
  const std::string rom = write("game.nds", image);
  ASSERT_TRUE(doc.open_rom_archive(rom, "fx/b.spa").ok());
  {
    const Document::Transaction step(doc, "Import all");
    ASSERT_TRUE(doc.set_slot_colors({{0, 0, {0, 0, 0}}}).ok());
    ASSERT_TRUE(doc.open_rom_archive(rom, "fx/a.narc#2").ok());
    ASSERT_TRUE(doc.set_slot_colors({{0, 0, {0, 0, 0}}}).ok());
    // Both edits only replace palette colours, so each archive keeps its length and still fits the
    // place it has in the image.
    EXPECT_EQ(doc.misfit(), std::nullopt);
  }
  const Bytes saved = doc.saved_file();
  // This must hold before the loop, which indexes both images by the length of the first.
  ASSERT_EQ(saved.size(), image.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < image.size(); ++i) differing += saved[i] != image[i];
  // Slot 0 goes from 0x7FFF to 0 in fx/b.spa and from 0x1234 to 0 in member 2, and both bytes of
  // each word differ. A total of exactly 4 also shows that nothing else in the image moved or was
  // rewritten.
  EXPECT_EQ(differing, 4u);  // slot 0 of each archive, two bytes apiece
  doc.undo();
  EXPECT_EQ(doc.saved_file(), image);
}

TEST_F(DocumentContainers, AMappedRomImageSavedOverItselfOrElsewhereComesOutWhole) {
  // Large enough to be mapped instead of read, where the system maps files.
  const Bytes image = RomBuilder()
                          .file("fx/a.narc", three_members())
                          .file("pad.bin", Bytes(static_cast<std::size_t>(MAP_FROM_BYTES), 0xAB))
                          .file("fx/b.spa", one_texture(0x7FFF))
                          .build();
  const std::string rom = write("game.nds", image);
  // The command line's reader: the window reads instead (below).
  Document mapped{std::make_shared<Workspace>(map_shared_file)};
  ASSERT_TRUE(mapped.open_rom_archive(rom, "fx/b.spa").ok());
  {
    const Document::Transaction step(mapped, "Import all");
    ASSERT_TRUE(mapped.set_slot_colors({{0, 0, {0, 0, 0}}}).ok());
    ASSERT_TRUE(mapped.open_rom_archive(rom, "fx/a.narc#2").ok());
    ASSERT_TRUE(mapped.set_slot_colors({{0, 1, {255, 255, 255}}}).ok());
  }
  // Taken before either save, so both files are compared with what the document held and not with
  // each other.
  const Bytes edited = mapped.saved_file();
  ASSERT_TRUE(mapped.save((dir_ / "copy.nds").string()).ok());
  EXPECT_EQ(read_whole_file((dir_ / "copy.nds").string()), edited);
  // Here the target is the very file the image is mapped from, so the write goes to the bytes the
  // document is still reading.
  ASSERT_TRUE(mapped.save(rom).ok());
  EXPECT_EQ(read_whole_file(rom), edited);
  // The mapping shows what was written: a second edit saved over it keeps the first.
  ASSERT_TRUE(mapped.set_slot_colors({{0, 2, {0, 0, 0}}}).ok());
  const Bytes twice = mapped.saved_file();
  ASSERT_TRUE(mapped.save(rom).ok());
  EXPECT_EQ(read_whole_file(rom), twice);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < image.size(); ++i) differing += twice[i] != image[i];
  // Against the first image: slot 0 of fx/b.spa went from 0x7FFF to 0, slot 1 of member 2 from 0
  // to 0x7FFF, and slot 2 of member 2 from 0x001F to 0, where the high byte was zero already. That
  // makes 2 + 2 + 1.
  EXPECT_EQ(differing, 5u);  // slots 0 and 1 two bytes apiece, slot 2 one
}

// Another program rewriting `path` in place (same inode, as ndstool writes its output), some
// seconds after it was opened.
void rewrite_in_place(const std::string& path, const Bytes& bytes) {
  // The old time is kept and put back two seconds later, so the change shows in the file's time
  // without a wait and however coarse the file system's clock is.
  const auto before = fs::last_write_time(path);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  fs::last_write_time(path, before + std::chrono::seconds(2));
}

TEST_F(DocumentContainers, AContainerChangedOnDiskIsNotSavedOverButStillSavesElsewhereAsRead) {
  struct Case {
    std::string name;
    // Builds the same container around a given colour, so two calls give files that differ in
    // content and not in layout.
    Bytes (*build)(std::uint16_t colour);
    // The file name stays empty in the table, as the scratch folder's path is only filled in when
    // the case runs.
    Location where;
  };
  const Case cases[] = {
      {"game.nds", [](std::uint16_t c) { return RomBuilder().file("fx/b.spa", one_texture(c)).build(); },
       Location{"", "fx/b.spa", {}, {}}},
      {"a.narc",
       [](std::uint16_t c) { return NarcBuilder().member(repeat(9, 1)).member(one_texture(c)).build(); },
       Location{"", {}, 1, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes theirs = c.build(0x0421);
    // Equal lengths keep the size from giving the change away; the save has to notice it by other
    // means.
    ASSERT_EQ(c.build(0x7FFF).size(), theirs.size());
    Location where = c.where;
    where.file = write(c.name, c.build(0x7FFF));
    // A document of its own with the default reader, not the fixture's recording one.
    Document window;
    ASSERT_TRUE(window.open(where).ok());
    ASSERT_TRUE(window.set_slot_colors({{0, 2, {0, 0, 0}}}).ok());
    // Taken before the other program's write, so it holds the image as read at the open plus the
    // edit.
    const Bytes ours = window.saved_file();
    rewrite_in_place(where.file, theirs);

    const SaveResult refused = window.save(where.file);
    EXPECT_EQ(refused.status, CommandStatus::failed);
    EXPECT_TRUE(refused.changed_on_disk);
    EXPECT_EQ(save_failed_message(Front::window, refused).text,
              where.file +
                  " was changed by another program since it was opened; nothing was written. Save it "
                  "under another name, or open it again.");
    EXPECT_EQ(save_failed_message(Front::command_line, refused).text,
              where.file +
                  " was changed by another program while it was read; nothing was written. Run the "
                  "command again.");
    // The refusal comes before anything is written: the other program's bytes are all still there,
    // and the edit stays in the document as unsaved.
    EXPECT_EQ(read_whole_file(where.file), theirs);
    EXPECT_TRUE(window.unsaved());

    const std::string copy = (dir_ / ("copy-" + c.name)).string();
    // A new name has nothing to overwrite, so this save goes through. Its content is built from
    // the bytes read at the open, which is why the copy equals ours and has nothing of the other
    // program's colour.
    ASSERT_TRUE(window.save(copy).ok());
    EXPECT_EQ(read_whole_file(copy), ours);
  }
}

TEST_F(DocumentContainers, TheWindowsDocumentReadsALargeImageSoACutFileCannotEndIt) {
  const Bytes image = RomBuilder()
                          .file("pad.bin", Bytes(static_cast<std::size_t>(MAP_FROM_BYTES), 0xAB))
                          .file("fx/b.spa", one_texture(0x7FFF))
                          .build();
  const std::string rom = write("game.nds", image);
  Document window;  // as the window's Editor makes it
  ASSERT_TRUE(window.open_rom_archive(rom, "fx/b.spa").ok());
  ASSERT_TRUE(window.set_slot_colors({{0, 0, {0, 0, 0}}}).ok());
  const Bytes edited = window.saved_file();
  // Mapped, the image's pages would now be gone, and the next look at them a SIGBUS.
  fs::resize_file(rom, 0);
  // The emptied file counts as changed on disk, so the save is refused and the file stays at
  // length 0 instead of being filled again.
  EXPECT_TRUE(window.save(rom).changed_on_disk);
  EXPECT_EQ(fs::file_size(rom), 0u);
  const std::string copy = (dir_ / "copy.nds").string();
  // The whole image, padding included, has to come from memory now, since the file on disk has no
  // bytes left.
  ASSERT_TRUE(window.save(copy).ok());
  EXPECT_EQ(read_whole_file(copy), edited);
}

TEST_F(DocumentContainers, AnImageRolledBackAtItsOpenIsStillSavedOverItself) {
  const Bytes image = RomBuilder().file("fx/b.spa", one_texture(0x7FFF)).build();
  const std::string rom = write("game.nds", image);
  // The first and the last byte are flipped so that a write stopped half way leaves a file that is
  // neither the old image nor the new one.
  Bytes half = image;
  half.front() ^= 1;
  half.back() ^= 1;
  stop_in_place_writes(InPlaceStop::after_half);
  EXPECT_THROW(write_parts_in_place(rom, image.size(), {{0, half}}), InPlaceStopped);
  // The setting belongs to no object and would otherwise still hold for the save at the end of
  // this test.
  stop_in_place_writes(InPlaceStop::never);
  // Stopped a while ago: the roll-back at the open is a change of its own.
  fs::last_write_time(rom, fs::last_write_time(rom) - std::chrono::seconds(10));
  Document window;
  ASSERT_TRUE(window.open_rom_archive(rom, "fx/b.spa").ok());
  // One notice shows that this open did find the interrupted write and roll it back.
  EXPECT_EQ(take_journal_notices().size(), 1u);
  ASSERT_TRUE(window.set_slot_colors({{0, 2, {0, 0, 0}}}).ok());
  const Bytes edited = window.saved_file();
  // The roll-back rewrote the file as part of the open, so it must not be taken for another
  // program's change. Otherwise this save would be refused like the ones above.
  ASSERT_TRUE(window.save(rom).ok());
  EXPECT_EQ(read_whole_file(rom), edited);
}

}  // namespace
}  // namespace quibor::testing
