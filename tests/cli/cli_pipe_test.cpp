// "-" as an input: a PNG or a palette file read from standard input, bounded as a file is, and
// never from a terminal.
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/file_io.h"
#include "cli/cli_support.h"
#include "support/archive_builder.h"

namespace quibor::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// One 8x8 PLTT16 texture in two colours, so an import or a palette has something to change.
struct Piped {
  TempDir dir;
  std::string archive = dir / "fx.spa";
  std::string out = dir / "out.spa";
  Piped() {
    ArchiveBuilder builder;
    // Each texel byte 0x10 gives slot 0 and then slot 1, so the picture is striped in black and
    // red as far as the palette goes; white in slot 2 is not used.
    builder.block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x10),
                  words({0x0000, 0x001F, 0x7FFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    write_file(archive, builder.build());
  }
  // `text` in a file of the folder, for standard input.
  std::string file(const std::string& name, std::string_view text) {
    const std::string path = dir / name;
    write_file(path, text);
    return path;
  }
};

TEST(CliPipe, InputsReadFromStandardInputGiveWhatTheirFilesGive) {
  Piped p;
  const std::string png = p.dir / "t0.png";
  ASSERT_EQ(spa({"export", p.archive, "0", png}).exit_code, 0);
  const std::string hex = p.file("p.hex", "#FF8000\n#0080FF\n");
  struct Case {
    std::string name;
    std::vector<std::string> from_file;  // the command with the file named; "-" in its place reads it
    std::string input;
  };
  // Both argument lists stop after "-o", because the loop appends the output path, a different one
  // for each of the two runs.
  const std::vector<Case> cases = {
      {"a PNG", {"import", p.archive, "0", png, "-o"}, png},
      {"a palette file", {"set-palette", p.archive, "0", hex, "-o"}, hex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string by_file = p.dir / "by_file.spa";
    std::vector<std::string> args = c.from_file;
    args.push_back(by_file);
    ASSERT_EQ(spa(args).exit_code, 0);
    // Turns the file run's arguments into the piped ones: the input's name becomes "-" wherever it
    // stands as a whole argument, and the last argument, the output, is replaced so that both
    // results remain for comparison.
    std::replace(args.begin(), args.end(), c.input, std::string("-"));
    args.back() = p.out;
    RunOptions options;
    options.stdin_path = c.input;
    const ProgramRun run = spa(args, options);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(read_whole_file(p.out), read_whole_file(by_file));
  }
}

#ifndef _WIN32  // a shell's pipe, a pseudo-terminal, a sparse file
TEST(CliPipe, AnExportPipedIntoAnImportGivesTheFileRoundTripsBytes) {
  Piped p;
  const std::string png = p.dir / "t0.png";
  const std::string by_file = p.dir / "by_file.spa";
  ASSERT_EQ(spa({"export", p.archive, "0", png}).exit_code, 0);
  ASSERT_EQ(spa({"import", p.archive, "0", png, "-o", by_file}).exit_code, 0);
  const std::string exe = QUIBOR_SPA_EXE;
  // A pipeline returns the status of its last command, so the exit code is that of the import. The
  // export's standard output is the PNG itself and goes into the pipe, which leaves just the
  // import's lines to compare below. The single quotes keep paths with spaces whole.
  const ProgramRun run =
      run_program("/bin/sh", {"-c", "'" + exe + "' export '" + p.archive + "' 0 - | '" + exe + "' import '" +
                                        p.archive + "' 0 - -o '" + p.out + "'"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "Imported: Texture 0 updated.\nQuality: exact\nSaved: " + p.out + "\n");
  EXPECT_EQ(read_whole_file(p.out), read_whole_file(by_file));
}

TEST(CliPipe, ATerminalOrAnInputOverTheLimitIsRefusedAndNothingWritten) {
  Piped p;
  // O_NOCTTY keeps the new terminal from becoming the test's controlling terminal. grantpt and
  // unlockpt must both succeed before the other end, named by ptsname, can be opened as standard
  // input.
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_TRUE(terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0);
  const std::string huge = p.dir / "huge.png";
  {
    // One byte over the limit is the smallest size that must be refused.
    const int fd = open(huge.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(MAX_INPUT_BYTES + 1)), 0);  // sparse: nothing on the disk
    close(fd);
  }
  struct Case {
    std::string input;
    std::vector<std::string> args;
    std::string says;
  };
  // ptsname returns a buffer it may reuse, so its text is copied into the case's string at once.
  const std::vector<Case> cases = {
      {ptsname(terminal),
       {"import", p.archive, "0", "-", "-o", p.out},
       "Cannot read standard input: it is a terminal; not reading binary data from it"},
      {ptsname(terminal),
       {"set-palette", p.archive, "0", "-", "-o", p.out},
       "standard input: it is a terminal"},
      {huge,
       {"import", p.archive, "0", "-", "-o", p.out},
       "Cannot read standard input: it is larger than 1 GiB"},
      {huge, {"set-palette", p.archive, "0", "-", "-o", p.out}, "standard input: it is larger than 1 GiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " < " + c.input);
    RunOptions options;
    options.stdin_path = c.input;
    const ProgramRun run = spa(c.args, options);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.err, HasSubstr(c.says));
    EXPECT_FALSE(fs::exists(p.out));
  }
  // Closed after the last run, since the terminal named by ptsname is usable only while this end
  // stays open.
  close(terminal);
}
#endif

}  // namespace
}  // namespace quibor::testing
