// The loop with an outside image editor, driven as the window's timer drives it.
// The loop serves the window, which the Windows build does not have.
#ifndef _WIN32
#include <chrono>
#include <fstream>
#include <thread>

#include "editor/edit_loop.h"
#include "exchange/png_io.h"
#include "support/editor_fixture.h"

namespace quibor::testing {
namespace {

class EditLoopTest : public EditorTest {
 protected:
  // Opens two 8x8 textures and sends texture 1 out; the file it was written to.
  std::string start_editing() {
    open(particle_archive(0x001F, 2), "fire.spa");
    view.select_row(1);
    std::string file;
    EXPECT_EQ(editor.edit_in_image_editor(path("cache"), file).status, CommandStatus::done);
    EXPECT_EQ(file, path("cache") + "/fire-spa/texture_01.png");
    return file;
  }

  // Polls as the timer does until a line comes or a few seconds pass.
  std::vector<std::string> poll_until_line() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      auto lines = editor.poll_edits();
      if (!lines.empty() || std::chrono::steady_clock::now() > end) return lines;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Writes in place, as an editor does, not by rename.
  static void overwrite(const std::string& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

TEST_F(EditLoopTest, EachWholeSaveIsOneImportStepToldInTheStatusLine) {
  const std::string file = start_editing();
  ASSERT_TRUE(read_png_info(read_whole_file(file)).width == 8);
  const RgbaImage drawn = painted_image(8, 8, [](std::uint32_t x, std::uint32_t) {
    return x < 4 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
  });
  const Bytes png = encode_png_rgba(drawn);

  // Half a file first: it waits for the rest.
  overwrite(file, Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2)));
  std::this_thread::sleep_for(SAVE_SETTLE * 3);
  EXPECT_TRUE(editor.poll_edits().empty());
  EXPECT_FALSE(doc().can_undo());

  const std::uint64_t decodes = png_decode_count();
  overwrite(file, png);
  EXPECT_EQ(poll_until_line(), std::vector<std::string>{"Texture 1 updated from texture_01.png (exact)"});
  EXPECT_EQ(png_decode_count() - decodes, 1u);  // the import and its quality share one decoding
  EXPECT_EQ(doc().undo_name(), "Edit in image editor");
  ASSERT_TRUE(view.image.has_value());
  EXPECT_TRUE(images_match(drawn, *view.image));
  EXPECT_TRUE(images_match(drawn, *doc().decode(1)));
  EXPECT_TRUE(dialogs.boxes.empty());
  std::this_thread::sleep_for(SAVE_SETTLE * 2);
  EXPECT_TRUE(editor.poll_edits().empty());  // told once

  editor.undo();
  EXPECT_FALSE(doc().can_undo());  // exactly one step
}

TEST_F(EditLoopTest, ARefusedSaveIsToldAndChangesNothing) {
  const std::string file = start_editing();
  const Bytes before = doc().bytes();
  overwrite(file, encode_png_rgba(solid_image(16, 16, Rgba{1, 2, 3, 255})));
  EXPECT_EQ(poll_until_line(), std::vector<std::string>{
                                   "Texture 1 not updated from texture_01.png: The PNG must be exactly 8x8"});
  EXPECT_EQ(doc().bytes(), before);
  EXPECT_FALSE(doc().can_undo());
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(EditLoopTest, OpeningAnotherArchiveEndsTheWatch) {
  const std::string file = start_editing();
  open(particle_archive(0x03E0), "other.spa");
  overwrite(file, encode_png_rgba(solid_image(8, 8, Rgba{255, 0, 0, 255})));
  std::this_thread::sleep_for(SAVE_SETTLE * 3);
  EXPECT_TRUE(editor.poll_edits().empty());
  EXPECT_EQ(editor.edits_watched(), 0u);
  EXPECT_FALSE(doc().can_undo());
}

TEST_F(EditLoopTest, SeveralTexturesAreWatchedAtOnce) {
  const std::string first = start_editing();
  view.select_row(0);
  std::string second;
  editor.edit_in_image_editor(path("cache"), second);
  EXPECT_EQ(editor.edits_watched(), 2u);
  // The second file's own export is no save of it.
  std::this_thread::sleep_for(SAVE_SETTLE * 3);
  EXPECT_TRUE(editor.poll_edits().empty());
  overwrite(second, encode_png_rgba(solid_image(8, 8, Rgba{0, 255, 0, 255})));
  EXPECT_EQ(poll_until_line(), std::vector<std::string>{"Texture 0 updated from texture_00.png (exact)"});
  overwrite(first, encode_png_rgba(solid_image(8, 8, Rgba{0, 0, 255, 255})));
  EXPECT_EQ(poll_until_line(), std::vector<std::string>{"Texture 1 updated from texture_01.png (exact)"});
}

TEST(EditorCommand, SplitsIntoWordsWithTheFileAsOneWord) {
  const std::string file = "/tmp/a b/$(rm -rf x);'t.png";
  const struct {
    std::string line;
    std::vector<std::string> words;
  } cases[] = {
      {"gimp %f", {"gimp", file}},
      {"aseprite", {"aseprite", file}},
      {"convert %f -modulate 100,100,150 %f", {"convert", file, "-modulate", "100,100,150", file}},
      {"'/opt/my editor/run' --file=%f", {"/opt/my editor/run", "--file=" + file}},
      {"\"a \\\"b\\\"\" '%f'", {"a \"b\"", file}},
      {"  krita\t%f  ", {"krita", file}},
      {"gimp 'open", {}},
      {"   ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(editor_command(c.line, file), c.words) << c.line;
}

}  // namespace
}  // namespace quibor::testing
#endif
