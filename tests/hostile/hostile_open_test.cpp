// Broken and hostile archives through File > Open: a clear "Open error" and the archive that
// was open before left exactly as it was, or, where the file opens, refusals that change nothing.

#include <filesystem>

#include "hostile_fixture.h"

namespace quibor::testing {
namespace {

// Feeds damaged or extreme archives to the editor's open command through scripted dialog answers,
// then compares the message boxes and a snapshot of the visible and saved state. Two tests cover
// input that cannot be opened, where the archive opened beforehand must survive; the other two
// open archives with huge lengths or dimensions and check that later commands refuse them. The
// order in each test matters: files that a full snapshot comparison would notice are written
// first, then the snapshot is taken, then the commands run.
constexpr std::uint32_t ALL_ONES = 0xFFFFFFFF;

// The magic lands at byte 20, and 4 magic bytes plus 23 of filler bring the file to 47 bytes. That
// leaves 27 bytes from the start of the block, one short of the 28 a block header needs.
Bytes magic_27_bytes_before_the_end() {
  Bytes bytes = ArchiveBuilder().count(1).padding(4).build();
  bytes.insert(bytes.end(), {0x20, 0x54, 0x50, 0x53});
  bytes.resize(bytes.size() + 23, 0xAB);
  return bytes;
}

TEST_F(HostileTest, BrokenArchivesShowOpenErrorAndKeepTheOpenArchive) {
  struct Case {
    std::string name;
    Bytes bytes;
    std::string text;
  };
  // The first three sizes stay below the 12-byte header, with 11 as the closest miss; the last
  // gets past that check and fails at its block.
  const std::vector<Case> cases = {
      {"zero.spa", {}, "The file has 0 bytes, but an archive header needs 12."},
      {"five.spa", repeat(5, 0x20), "The file has 5 bytes, but an archive header needs 12."},
      {"eleven.spa", repeat(11, 0xFF), "The file has 11 bytes, but an archive header needs 12."},
      {"near_end.spa", magic_27_bytes_before_the_end(),
       "A texture block starts at byte 20, but the file ends after 47 bytes; a block header needs 28 bytes."},
  };
  open(good_archive());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written before the snapshot, which lists the folder's regular files; the other way round,
    // the input itself would count as a change.
    dialogs.open_answers.push_back(write(c.name, c.bytes));
    const Snapshot before = snapshot();
    editor.open_file();
    EXPECT_EQ(dialogs.boxes, (std::vector<Box>{error("Open error", c.text)}));
    EXPECT_EQ(snapshot(), before);
    dialogs.boxes.clear();
  }
}

// A pipe with no writer must not hang Open: it is refused unopened.
TEST_F(HostileTest, UnreadablePathsShowOpenErrorAndKeepTheOpenArchive) {
  std::filesystem::create_directory(path("folder.spa"));
  std::vector<std::string> names = {"folder.spa", "absent.spa"};
  std::vector<Box> expected = {
      error("Open error", "Cannot read \"" + path("folder.spa") + "\": Is a directory."),
      error("Open error", "Cannot read \"" + path("absent.spa") + "\": No such file or directory.")};
  // Name and expected box are added together, so the two lists stay in step when no pipe can be
  // made.
  if (make_empty_pipe(path("pipe.spa"))) {
    names.push_back("pipe.spa");
    expected.push_back(error("Open error", "Cannot read \"" + path("pipe.spa") +
                                               "\": it is not a regular file (a pipe or a device)."));
  }
  open(good_archive());
  // One snapshot serves every name because the loop writes no files. The folder and the pipe are
  // not in it, as it reads regular files only.
  const Snapshot before = snapshot();
  for (const std::string& name : names) {
    dialogs.open_answers.push_back(path(name));
    editor.open_file();
  }
  EXPECT_EQ(dialogs.boxes, expected);
  EXPECT_EQ(snapshot(), before);
}

// Lengths of 0xFFFFFFFF: the record keeps the values, reads are clipped, and the imports,
// which would have to write 4 GiB, refuse with a sentence instead.
TEST_F(HostileTest, LengthsOfAllOnesOpenAndBothImportsRefuse) {
  const std::string texel_limit =
      "The texture's texel area is 4294967295 bytes, more than the limit of 8388608 bytes.";
  struct Case {
    std::string name;
    // True claims all ones for the palette and t44 lengths too; false does so for the texel length
    // alone.
    bool all_lengths;
    Box new_palette;
    Box original_palette;
  };
  const std::vector<Case> cases = {
      {"every_length.spa", true,
       error("Error", "The texture's palette length (4294967295 bytes) is too large to import into."),
       error("Error", texel_limit)},
      {"texel_length.spa", false, error("Error", texel_limit), error("Error", texel_limit)},
  };
  // 8x8 like the texture, so the size check passes and the lengths are what gets refused.
  png_file("in.png");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockLayout layout;
    layout.tex_param = make_tex_param(TextureFormat::pltt16, 8, 8);
    layout.texels = repeat(32, 0x10);
    layout.palette = words({0x001F, 0x03E0, 0x7C00, 0x7FFF});
    // Only the claimed length changes; the block still carries 32 bytes of texels.
    layout.tex_len = ALL_ONES;
    if (c.all_lengths) layout.pal_len = layout.t44_len = ALL_ONES;
    const Bytes bytes = ArchiveBuilder().block(layout).padding(40, 0x55).build();
    open(bytes, c.name);
    // Stops the test here if the count is wrong, since the next line indexes the first record.
    ASSERT_EQ(editor.document().records().size(), 1u);
    EXPECT_EQ(editor.document().records()[0].tex_len, ALL_ONES);

    const Snapshot before = snapshot();
    dialogs.open_answers.push_back(path("in.png"));
    editor.import_png();
    dialogs.open_answers.push_back(path("in.png"));
    editor.import_with_original_palette();
    EXPECT_EQ(dialogs.boxes, (std::vector<Box>{c.new_palette, c.original_palette}));
    EXPECT_EQ(snapshot(), before);
    dialogs.boxes.clear();

    dialogs.save_answers.push_back(path("saved.spa"));
    editor.save();
    // Saving must give back the claimed lengths unchanged, not values clipped to the data present.
    EXPECT_EQ(read_whole_file(path("saved.spa")), bytes);
    dialogs.boxes.clear();
  }
}

// The format allows 262144 x 262144 texels (256 GiB as RGBA): refused before any allocation.
TEST_F(HostileTest, HugeTextureIsRefusedWithItsSizeByEveryCommand) {
  const Box too_large =
      error("Error", "The image is 262144x262144 pixels, more than the limit of 4194304 pixels (2048x2048).");
  open(good_archive());
  dialogs.open_answers.push_back(
      write("huge.spa", ArchiveBuilder()
                            .block(make_tex_param(TextureFormat::direct, 262144, 262144), repeat(64, 0xFF))
                            .build()));
  editor.open_file();
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{too_large, info("Ready", "1 textures loaded")}));
  ASSERT_EQ(view.rows.size(), 1u);  // the new archive is open, with nothing on show
  EXPECT_FALSE(view.image.has_value());
  EXPECT_TRUE(view.swatches.empty());
  dialogs.boxes.clear();

  dialogs.folder_answers.push_back(path("out"));
  const Snapshot before = snapshot();
  editor.export_png();
  editor.export_all();
  dialogs.open_answers.push_back(png_file("in.png"));
  editor.import_png();
  // The export refuses before it asks where to save.
  EXPECT_TRUE(dialogs.save_requests.empty());
  // In command order: one box from the single export, two from the export of all (the failure,
  // then the summary), and one from the import, whose 8x8 PNG fails the size check.
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{too_large, error("Error", "Texture 00: " + too_large.text),
                                             info("Exported", "0 textures saved in:\n" + path("out") +
                                                                  "\n\nLeft out: Texture 00."),
                                             error("Size error", "The PNG must be exactly 262144x262144")}));
  // Only the bytes are compared, because in.png was written after the snapshot and would make the
  // file lists differ.
  EXPECT_EQ(snapshot().bytes, before.bytes);
}

}  // namespace
}  // namespace quibor::testing
