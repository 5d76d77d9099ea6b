// The texts both front ends show are made once, by the reporter: the window's box and
// quibor-spa's "Title: text" line say the same sentence for the same operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/file_io.h"
#include "cli/cli_support.h"
#include "cli/run_program.h"
#include "editor/editor.h"
#include "exchange/png_io.h"
#include "support/archive_builder.h"
#include "support/editor_fakes.h"
#include "support/image_helpers.h"

namespace quibor::testing {
namespace {

// The box as the command line writes it: "Title: text", one line per line of the text.
std::vector<std::string> as_lines(const Box& box) {
  // Title and text are joined before the split, so the title stands on the first line only:
  // "Texture 0 updated.\nQuality: exact" becomes two lines and the second has no prefix.
  return lines_of(box.title + ": " + box.text);
}

// The first `n` lines of a program's output.
std::vector<std::string> first_lines(const std::string& text, std::size_t n) {
  std::vector<std::string> lines = lines_of(text);
  // Shorter output is returned as it is. Resizing it upwards would add empty lines and blur a
  // comparison that should fail.
  if (lines.size() > n) lines.resize(n);
  return lines;
}

// Window and program work on the same files, and each program run that writes goes to another
// path, so the archive the editor opened stays as it was. The blocks share one editor and depend
// on their order.
TEST(ReportParity, TheWindowsBoxAndTheCommandLinesLineSayTheSameSentence) {
  TempDir dir;
  const std::string archive = dir / "two.spa";
  // Texture 0 can take an import; texture 1 is there for the decoder to refuse.
  write_file(archive,
             ArchiveBuilder()
                 .block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x21),
                        words({0x001F, 0x03E0, 0x7C00, 0x7FFF}))
                 .block(make_tex_param(TextureFormat::comp4x4, 8, 8), repeat(16, 0), {}, repeat(8, 0))
                 .build());
  const std::string red = dir / "red.png";
  write_file(red, encode_png_rgba(solid_image(8, 8, {255, 0, 0, 255})));
  const std::string broken = dir / "broken.png";
  write_file(broken, std::string("not a PNG"));
  const std::string short_file = dir / "short.spa";
  write_file(short_file, Bytes(5, 0));

  ScriptedDialogs dialogs;
  FakeView view;
  Editor editor{dialogs, view};
  // Clears earlier boxes first, so the box returned belongs to this command, and takes the last if
  // there were several. The check is an EXPECT because ASSERT cannot be used in a function that
  // returns a value; hence the empty Box when none came.
  const auto window_box = [&](auto command) {
    dialogs.boxes.clear();
    command();
    EXPECT_FALSE(dialogs.boxes.empty());
    return dialogs.boxes.empty() ? Box{} : dialogs.boxes.back();
  };
  dialogs.open_answers.push_back(archive);
  ASSERT_TRUE(editor.open_file().ok());

  {
    SCOPED_TRACE("an import done, with its quality line");
    view.select_row(0);
    editor.update_preview();
    dialogs.open_answers.push_back(red);
    const Box box = window_box([&] { editor.import_png(); });
    const ProgramRun run = spa({"import", archive, "0", red, "-o", dir / "out.spa"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(box.text, "Texture 0 updated.\nQuality: exact");
    // The program may print more after these, so only the two lines the box has are compared.
    EXPECT_EQ(first_lines(run.out, 2), as_lines(box));
  }
  {
    SCOPED_TRACE("an import of a file that is no PNG");
    dialogs.open_answers.push_back(broken);
    const Box box = window_box([&] { editor.import_png(); });
    const ProgramRun run = spa({"import", archive, "0", broken, "-o", dir / "out.spa"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(box.title, "Error");
    // Failures are read from the error stream, the successful import above from standard output.
    EXPECT_EQ(first_lines(run.err, 1), as_lines(box));
  }
  {
    SCOPED_TRACE("the decoder's refusal of a texture");
    // The selection and the preview are both part of the command, because here the box comes from
    // showing the texture and not from an import or export.
    const Box box = window_box([&] {
      view.select_row(1);
      editor.update_preview();
    });
    const ProgramRun run = spa({"export", archive, "1", dir / "t1.png"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(box.title, "COMP4x4");
    EXPECT_EQ(first_lines(run.err, 1), as_lines(box));
  }
  {
    SCOPED_TRACE("an open that fails");
    // Queued before the open, since the editor asks about unsaved changes on the way to loading
    // another file.
    dialogs.discard_answers.push_back(DiscardAnswer::discard);  // the import above is unsaved
    dialogs.open_answers.push_back(short_file);
    const Box box = window_box([&] { editor.open_file(); });
    const ProgramRun run = spa({"list", short_file});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(box.title, "Open error");
    EXPECT_EQ(first_lines(run.err, 1), as_lines(box));
  }
}

}  // namespace
}  // namespace quibor::testing
