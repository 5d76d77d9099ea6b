// quibor-spa run as a program: its output, exit status and the files it writes or leaves alone.
#ifndef _WIN32
#include <fcntl.h>
#endif
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "archive/file_io.h"
#include "cli/cli_support.h"
#include "cli/run_program.h"
#include "exchange/png_io.h"
#include "support/archive_builder.h"
#include "support/image_helpers.h"
#include "support/json_value.h"

namespace quibor::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Channel order is red, green, blue, alpha. Channels of 0 and 255 survive the trip through 5 bits
// unchanged, so images painted in these two colours can be compared for exact equality after an
// export or import.
constexpr Rgba RED{255, 0, 0, 255};
constexpr Rgba WHITE{255, 255, 255, 255};

// Slot colours: black, red, white, grey, red with bit 15 set, green, blue, then black.
Bytes pltt16_palette() {
  // Each word holds red in bits 0-4, green in bits 5-9 and blue in bits 10-14. The grey 0x5294 is
  // 20 in all three; 20 widens to 20 * 8 + 20 / 4 = 165, the A5 that CliPalette expects. There
  // must be 16 words in all, since the offsets below count on a 32-byte palette.
  return words({0x0000, 0x001F, 0x7FFF, 0x5294, 0x801F, 0x03E0, 0x7C00, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

// Three 8x8 textures: PLTT16 in red and white columns, DIRECT all red, COMP4x4 with compression
// data (which the decoder refuses).
ArchiveBuilder sample_builder() {
  ArchiveBuilder builder;
  // Two texels share a byte, the left one in the low nibble: 0x21 puts slot 1 (red) at even x and
  // slot 2 (white) at odd x, which is the picture texture0_image() paints. 64 texels at 4 bits
  // make the 32 bytes.
  builder.block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x21), pltt16_palette());
  Bytes direct;
  // The pair is 0x801F with its low byte first: red 31 with bit 15, the opaque bit, set. 64 texels
  // of two bytes give a 128-byte block.
  for (int i = 0; i < 64; ++i) direct.insert(direct.end(), {0x1F, 0x80});
  builder.block(make_tex_param(TextureFormat::direct, 8, 8), direct);
  // 16 bytes are the 2 bits per texel of an 8x8 image. The empty third argument is the palette, so
  // that the 8 bytes of compression data land in the fourth.
  builder.block(make_tex_param(TextureFormat::comp4x4, 8, 8), repeat(16, 0), {}, repeat(8, 0));
  return builder;
}

// Byte positions in the built sample, used to patch an expected copy or to look at single bytes.
// Block 0 starts at 0x10, and 32 bytes of block header come before its texels. Header, 32 texel
// bytes and 32 palette bytes make 0x60, so block 1 starts at 0x70. A change to the textures in
// sample_builder() has to be carried over here.
constexpr std::size_t TEXELS0_AT = 0x10 + 32;
constexpr std::size_t PALETTE0_AT = TEXELS0_AT + 32;
constexpr std::size_t TEXELS1_AT = 0x70 + 32;

// What texture 0 of the sample must decode to, painted from coordinates rather than decoded, so it
// does not depend on the code under test.
RgbaImage texture0_image() {
  return painted_image(8, 8, [](std::uint32_t x, std::uint32_t) { return x % 2 == 0 ? RED : WHITE; });
}

void write_bytes_file(const std::string& path, const Bytes& bytes) {
  // Binary mode keeps Windows from turning a 0x0A byte into two. The stream is a temporary, so it
  // is flushed and closed at the end of this statement, before a test starts the program on the
  // file. An existing file is truncated.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes file_bytes(const std::string& path) {
  return read_whole_file(path);
}

RgbaImage read_png(const std::string& path) {
  return decode_png(read_whole_file(path)).rgba;
}

// Paths are relative to `folder` and use forward slashes on every platform, so tests can compare
// with plain literals. Folders are listed too: an archive's own folder appears as "sample" beside
// "sample/texture_00.png". Comparing the whole set also catches files nobody asked for, such as a
// leftover temporary.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.insert(fs::relative(entry.path(), folder).generic_string());
  }
  return names;
}

// A temporary folder holding sample.spa.
struct Workspace {
  // Members are initialised in this order, and `archive` is built from `dir`, so `dir` has to stay
  // first. `sample` keeps the bytes in memory, which lets a test prove that the file on disk was
  // left alone or differs only where expected.
  TempDir dir;
  Bytes sample = sample_builder().build();
  std::string archive = dir / "sample.spa";
  Workspace() { write_bytes_file(archive, sample); }
};

// Exit status 2 is for a command line that cannot be understood, 1 for a well-formed command that
// fails. The index cases pin down that only plain digits count: a sign, a leading space, a 0x
// prefix and an empty string are all refused. The archive and PNG named here do exist, so the
// refusal can come only from the arguments.
TEST(CliUsage, MalformedCommandLinesAreUsageErrorsThatWriteNothing) {
  Workspace ws;
  const std::string png = ws.dir / "in.png";
  const std::string out = ws.dir / "out.spa";
  write_png_file(png, texture0_image());
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"list"},
      {"list", ws.archive, "extra"},
      {"list", ws.archive, "--bogus"},
      {"palette", ws.archive, "0", "--original-palette"},
      {"export", ws.archive, "x", out},
      {"export", ws.archive, "-1", out},
      {"export", ws.archive, "0x1", out},
      {"export", ws.archive, "", out},
      {"export", ws.archive, " 1", out},
      {"export-all", ws.archive},
      {"import", ws.archive, "0", png},
      {"import", ws.archive, "0", png, "-o"},
      {"import", ws.archive, "0", png, "-o", out, "-o", out},
      {"set-color", ws.archive, "0", "1", "#12345", "-o", out},
      {"set-color", ws.archive, "0", "1", "#GG0000", "-o", out},
      {"set-color", ws.archive, "0", "+1", "#FF0000", "-o", out},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const ProgramRun run = spa(args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_THAT(run.err, HasSubstr("usage: quibor-spa"));
    EXPECT_EQ(run.out, "");
  }
  // `out` lies in this folder, so a command that went ahead in spite of its bad arguments would
  // show up as a third name.
  EXPECT_EQ(names_in(ws.dir.path()), (std::set<std::string>{"sample.spa", "in.png"}));
  EXPECT_EQ(file_bytes(ws.archive), ws.sample);
}

// Covers help asked for as a command and the suggestions for misspelt words. The file a.spa is not
// created here, so the complaint about the spelling has to come before any attempt to open an
// archive, which would end in status 1 rather than 2.
TEST(CliUsage, HelpCommandAndNearMisses) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out_starts, err_starts;
  };
  const std::vector<Case> cases = {
      {{"help", "import"}, 0, "usage: quibor-spa import ARCHIVE INDEX IMAGE.png", ""},
      {{"help"}, 0, "usage: quibor-spa COMMAND ARGUMENTS...", ""},
      {{"exprt", "a.spa", "0", "a.png"},
       2,
       "",
       "quibor-spa: 'exprt' is not a command; did you mean 'export'?\n"},
      {{"help", "improt"}, 2, "", "quibor-spa: 'improt' is not a command; did you mean 'import'?\n"},
      {{"frobnicate"}, 2, "", "quibor-spa: unknown command 'frobnicate'\n"},
      {{"info", "a.spa", "--jsno"}, 2, "", "quibor-spa: unknown option '--jsno'; did you mean '--json'?\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ProgramRun run = spa(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    // StartsWith("") matches any text, so a case with an empty prefix makes no demand on that
    // stream.
    EXPECT_THAT(run.out, StartsWith(c.out_starts));
    EXPECT_THAT(run.err, StartsWith(c.err_starts));
  }
}

TEST(CliUsage, HelpAndVersionGoToStandardOutput) {
  const ProgramRun help = spa({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.err, "");
  for (const char* command :
       {"list", "palette", "export", "export-all", "import", "import-all", "set-color"}) {
    // The newline and two spaces tie the match to the start of a line in the command list. The
    // space after the name keeps "export" from being satisfied by the "export-all" line, and
    // likewise "import" by "import-all".
    EXPECT_THAT(help.out, HasSubstr(std::string("\n  ") + command + " ")) << command;
  }

  const ProgramRun command_help = spa({"import", "--help"});
  EXPECT_EQ(command_help.exit_code, 0);
  EXPECT_THAT(command_help.out, StartsWith("usage: quibor-spa import ARCHIVE INDEX IMAGE.png -o OUT.spa "
                                           "[--original-palette] [--dither] [--min-psnr DB] [--json]\n"));

  const ProgramRun version = spa({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  // QUIBOR_VERSION is a macro the test is compiled with, so a release does not need an edit here.
  EXPECT_EQ(version.out, std::string("quibor-spa ") + QUIBOR_VERSION + "\n");
}

TEST(CliList, PrintsTheEditorsListLinesAndNothingElse) {
  Workspace ws;
  // Checks the builder's layout before the program's output is compared with it: block 1 starts at
  // 0x70 and takes 32 header bytes and 128 texel bytes, 0xA0 together, which puts block 2 at
  // 0x110. If this fails, the fixture has changed, not the list command.
  ASSERT_EQ(sample_builder().offset_of(2), 0x110u);
  const ProgramRun run = spa({"list", ws.archive});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out,
            "Texture 00       32 bytes    PLTT16      0x00010\n"
            "Texture 01      128 bytes    DIRECT      0x00070\n"
            "Texture 02       16 bytes    COMP4x4     0x00110\n");
  EXPECT_EQ(run.err, "");  // neither "Ready" nor a warning about a texture the command does not show

  const std::string empty = ws.dir / "empty.spa";
  write_bytes_file(empty, ArchiveBuilder().build());
  const ProgramRun empty_run = spa({"list", empty});
  EXPECT_EQ(empty_run.exit_code, 0);
  // Joining both streams checks in one go that each is empty. An archive without textures is valid
  // and simply has no lines to list.
  EXPECT_EQ(empty_run.out + empty_run.err, "");
}

TEST(CliList, ArchiveThatCannotBeOpenedIsAnOpenError) {
  Workspace ws;
  const std::string tiny = ws.dir / "tiny.spa";
  write_bytes_file(tiny, {1, 2, 3, 4, 5});
  // Three ways to fail: a file too short to be an archive, a path that does not exist, and a
  // folder. All share the prefix; the rest of the message is left open because it differs by
  // cause.
  for (const std::string& path : {tiny, ws.dir / "missing.spa", ws.dir.path().string()}) {
    SCOPED_TRACE(path);
    const ProgramRun run = spa({"list", path});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, StartsWith("Open error: "));
  }
}

#ifndef _WIN32  // /dev/full
TEST(CliList, StandardOutputThatCannotBeWrittenFailsTheCommand) {
  Workspace ws;
  RunOptions options;
  // The Linux device /dev/full opens normally and fails on writing with "no space left". The
  // program therefore meets the error only when its output is written or flushed, and must still
  // turn it into status 1 instead of reporting success.
  options.stdout_path = "/dev/full";
  const ProgramRun run = spa({"list", ws.archive}, options);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.err, HasSubstr("cannot write to standard output"));
}
#endif

#ifndef _WIN32  // a pseudo-terminal
TEST(CliOutput, BinaryFilesAreNotWrittenToATerminal) {
  Workspace ws;
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  // The slave side cannot be opened until grantpt and unlockpt have succeeded on the master. The
  // && chain stops at the first failure, so neither is called with a negative descriptor. O_NOCTTY
  // above keeps the pseudo-terminal from becoming the controlling terminal of the test process.
  ASSERT_TRUE(terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0);
  RunOptions options;
  options.stdout_path = ptsname(terminal);
  // Each command is asked to write to "-", standard output, which here is the terminal. PNG,
  // archive and ACT palette are binary and refused with 1; the hex palette is lines of text and
  // goes through with 0.
  const std::vector<std::pair<std::vector<std::string>, int>> cases = {
      {{"export", ws.archive, "0", "-"}, 1},
      {{"set-color", ws.archive, "0", "1", "#FF8000", "-o", "-"}, 1},
      {{"palette", ws.archive, "0", "--format", "act", "-o", "-"}, 1},
      {{"palette", ws.archive, "0", "--format", "hex", "-o", "-"}, 0},  // text is fine there
  };
  for (const auto& [args, exit_code] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const ProgramRun run = spa(args, options);
    EXPECT_EQ(run.exit_code, exit_code);
    if (exit_code != 0) {
      EXPECT_THAT(run.err, HasSubstr("standard output is a terminal; not writing binary data"));
    }
  }
  // The master has to stay open until the last run is over: closing it hangs up the slave side
  // that the program is given as its standard output.
  close(terminal);
  EXPECT_EQ(file_bytes(ws.archive), ws.sample);
}
#endif

TEST(CliPalette, PrintsOneColourTextPerSlotAsTheSwatchesShowIt) {
  Workspace ws;
  // "00" is the form the list command prints, so an index with leading zeros must be accepted as
  // 0.
  const ProgramRun run = spa({"palette", ws.archive, "00"});
  EXPECT_EQ(run.exit_code, 0);
  // Seven named slots and nine black ones make 16 lines. Slot 4 is stored as 0x801F and slot 1 as
  // 0x001F, yet both print #FF0000: bit 15 takes no part in the colour.
  EXPECT_EQ(
      run.out, "#000000\n#FF0000\n#FFFFFF\n#A5A5A5\n#FF0000\n#00FF00\n#0000FF\n" + [] {
        std::string black;
        for (int i = 0; i < 9; ++i) black += "#000000\n";
        return black;
      }());
  EXPECT_EQ(run.err, "");

  // A DIRECT texture holds its colours in the texels and has no palette. That is an empty answer
  // with status 0, not a refusal.
  const ProgramRun direct = spa({"palette", ws.archive, "1"});
  EXPECT_EQ(direct.exit_code, 0);
  EXPECT_EQ(direct.out + direct.err, "");
}

TEST(CliPalette, RefusalsExitWithOneAndSayWhy) {
  Workspace ws;
  // The long run of nines does not fit in 64 bits. It is still made of digits only, so it counts
  // as a texture that does not exist (status 1), not as a usage error (status 2), and must not
  // wrap round to a small valid index.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"3", "quibor-spa: texture 3 does not exist: the archive has 3 textures\n"},
      {"99999999999999999999999", "does not exist"},
      {"2", "COMP4x4: Compressed format -> use NitroPaint.\n"},
  };
  for (const auto& [index, message] : cases) {
    SCOPED_TRACE(index);
    const ProgramRun run = spa({"palette", ws.archive, index});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr(message));
  }
}

// Checks the pixels by decoding the PNG rather than comparing file bytes, so the encoder may
// change its compression without breaking the test.
TEST(CliExport, WritesTheDecodedTextureAsPng) {
  Workspace ws;
  const std::string png = ws.dir / "t0.png";
  const ProgramRun run = spa({"export", ws.archive, "0", png});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "Exported: texture 0 saved as " + png + "\n");
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(images_match(texture0_image(), read_png(png)));
}

TEST(CliExport, RefusedOrUnwritableExportLeavesNoFile) {
  Workspace ws;
  // The first two cases fail because of the texture, the last two because of the destination: one
  // path treats the archive file as a folder, the other names a device that refuses the data. For
  // those only the program's prefix is checked.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"2", ws.dir / "t2.png"}, "COMP4x4: Compressed format -> use NitroPaint.\n"},
      {{"7", ws.dir / "t7.png"}, "quibor-spa: texture 7 does not exist"},
      {{"0", ws.archive + "/t0.png"}, "quibor-spa: "},
      {{"0", "/dev/full"}, "quibor-spa: "},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args[1]);
    const ProgramRun run = spa({"export", ws.archive, args[0], args[1]});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr(message));
  }
  // The sample alone may remain, so a failed export must not leave an empty or half-written PNG,
  // nor a temporary file, in the folder.
  EXPECT_EQ(names_in(ws.dir.path()), std::set<std::string>{"sample.spa"});
}

TEST(CliExportAll, OneArchiveWritesTextureNnAndSkipsTheRefusedOnes) {
  Workspace ws;
  // Neither "out" nor "deeper" exists yet, so the command has to make the whole chain of folders.
  const std::string out = ws.dir / "out/deeper";
  const ProgramRun run = spa({"export-all", ws.archive, "-o", out});
  // A texture that cannot be shown is skipped with a message on standard error and does not fail
  // the command. Texture 2 is the one refused, which leaves two files for three textures.
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "Exported: 2 textures saved\n");
  EXPECT_EQ(run.err, "COMP4x4: Compressed format -> use NitroPaint.\n");
  EXPECT_EQ(names_in(out), (std::set<std::string>{"texture_00.png", "texture_01.png"}));
  EXPECT_TRUE(images_match(texture0_image(), read_png(out + "/texture_00.png")));
  EXPECT_TRUE(images_match(solid_image(8, 8, RED), read_png(out + "/texture_01.png")));

  const std::string empty = ws.dir / "empty.spa";
  write_bytes_file(empty, ArchiveBuilder().build());
  const ProgramRun empty_run = spa({"export-all", empty, "-o", ws.dir / "none"});
  EXPECT_EQ(empty_run.exit_code, 0);
  EXPECT_EQ(empty_run.out, "Exported: 0 textures saved\n");
}

// With more than one archive, each gets a folder named after its file without the extension:
// second.bin goes to out/second. Messages then start with the archive's path, since a texture
// number alone would not tell which archive is meant. The total of 3 is two from the sample and
// one from the second.
TEST(CliExportAll, SeveralArchivesEachGetTheirOwnFolder) {
  Workspace ws;
  const std::string second = ws.dir / "second.bin";
  write_bytes_file(
      second, ArchiveBuilder().block(make_tex_param(TextureFormat::direct, 8, 8), repeat(128, 0xFF)).build());
  const std::string out = ws.dir / "out";
  const ProgramRun run = spa({"export-all", ws.archive, second, "-o", out});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_THAT(run.out, EndsWith("\nExported: 3 textures saved\n"));
  EXPECT_THAT(run.err, HasSubstr(ws.archive + ": COMP4x4: Compressed format -> use NitroPaint.\n"));
  EXPECT_EQ(run.err.find('\r'), std::string::npos);  // no progress bar on a pipe
  EXPECT_EQ(names_in(out), (std::set<std::string>{"sample", "sample/texture_00.png", "sample/texture_01.png",
                                                  "second", "second/texture_00.png"}));
}

TEST(CliExportAll, ABrokenArchiveFailsTheBatchWithoutStoppingIt) {
  Workspace ws;
  const std::string broken = ws.dir / "broken.spa";
  write_bytes_file(broken, {1, 2, 3});
  const std::string out = ws.dir / "out";
  // The broken archive comes first, so finding files from the second one proves the loop went on
  // after the failure. Files already exported stay even though the status is 1, whereas a failing
  // import-all writes nothing.
  const ProgramRun run = spa({"export-all", broken, ws.archive, "-o", out});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.err, HasSubstr(broken + ": Open error: "));
  EXPECT_THAT(run.out, EndsWith("Exported: 2 textures saved\n"));
  EXPECT_TRUE(fs::exists(out + "/sample/texture_01.png"));
}

// Both files are called sample.spa, so both would export into out/sample and overwrite each
// other's texture_00.png. The clash has to be found before anything is created, hence the check
// that even `out` is absent.
TEST(CliExportAll, ArchivesThatWouldShareAFolderAreRefusedBeforeAnyWrite) {
  Workspace ws;
  fs::create_directory(ws.dir / "other");
  const std::string twin = ws.dir / "other/sample.spa";
  fs::copy_file(ws.archive, twin);
  const ProgramRun run = spa({"export-all", ws.archive, twin, "-o", ws.dir / "out"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.err, HasSubstr("would both export into"));
  EXPECT_FALSE(fs::exists(ws.dir / "out"));
}

TEST(CliExportAll, AFolderThatCannotBeMadeStopsTheCommand) {
  Workspace ws;
  const std::string second = ws.dir / "second.spa";
  fs::copy_file(ws.archive, second);
  // One archive exports straight into the -o folder and several into subfolders of it, so the
  // failure to make a folder is tried in both forms. The -o path runs through the archive, a
  // regular file, and so can never become a folder.
  for (const auto& archives :
       {std::vector<std::string>{ws.archive}, std::vector<std::string>{ws.archive, second}}) {
    SCOPED_TRACE(archives.size());
    std::vector<std::string> args = {"export-all"};
    args.insert(args.end(), archives.begin(), archives.end());
    args.insert(args.end(), {"-o", ws.archive + "/out"});
    const ProgramRun run = spa(args);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.err, HasSubstr("quibor-spa: "));
    EXPECT_THAT(run.out, Not(HasSubstr("Exported")));
  }
}

#ifndef _WIN32  // a pseudo-terminal
TEST(CliExportAll, ShowsAProgressBarOnATerminal) {
  Workspace ws;
  const std::string second = ws.dir / "second.spa";
  fs::copy_file(ws.archive, second);
  RunOptions options;
  // Gives the program a terminal as standard error only. The bar goes there, so the summary on
  // standard output stays free of control characters.
  options.stderr_terminal = true;
  const ProgramRun batch = spa({"export-all", ws.archive, second, "-o", ws.dir / "out"}, options);
  EXPECT_EQ(batch.exit_code, 0);
  // Carriage return followed by the escape code ESC [ K moves to the start of the line and clears
  // it. The bar counts archives, here 1 of 2, while the summary counts textures, two from each
  // copy.
  EXPECT_THAT(batch.err, HasSubstr("] 1/2 "));
  EXPECT_THAT(batch.err, HasSubstr("\r\033[K"));  // erased before the summary
  EXPECT_THAT(batch.out, EndsWith("Exported: 4 textures saved\n"));
}
#endif

TEST(CliImport, TheExportedImageComesBackUnchangedAndExact) {
  Workspace ws;
  const std::string png = ws.dir / "t0.png";
  const std::string out = ws.dir / "out.spa";
  ASSERT_EQ(spa({"export", ws.archive, "0", png}).exit_code, 0);
  const ProgramRun run = spa({"import", ws.archive, "0", png, "-o", out});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "Imported: Texture 0 updated.\nQuality: exact\nSaved: " + out + "\n");
  EXPECT_EQ(run.err, "");
  // The whole file must match, including palette slots the picture does not use, such as green,
  // blue and the second red. Building a fresh palette from the image's two colours alone would
  // lose them.
  EXPECT_EQ(file_bytes(out), ws.sample);
}

TEST(CliImport, DirectTextureReportsThePsnrOfItsRoundedColours) {
  Workspace ws;
  const std::string png = ws.dir / "grey.png";
  const std::string out = ws.dir / "out.spa";
  // 4 rounds to 5-bit 0, so every channel is off by 4: MSE 16, PSNR 10 log10(255^2 / 16).
  write_png_file(png, solid_image(8, 8, {4, 4, 4, 255}));
  const ProgramRun run = spa({"import", ws.archive, "1", png, "-o", out});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_THAT(run.out, StartsWith("Imported: Texture 1 updated.\nQuality: PSNR RGB 36.09 dB, alpha exact\n"));

  Bytes expected = ws.sample;
  for (std::size_t i = 0; i < 64; ++i) {
    // Black with the opaque bit is 0x8000, stored low byte first as 00 80. The rest of `expected`
    // is still the sample, so the comparison also shows that headers and the other textures were
    // not touched.
    expected[TEXELS1_AT + 2 * i] = 0x00;
    expected[TEXELS1_AT + 2 * i + 1] = 0x80;
  }
  EXPECT_EQ(file_bytes(out), expected);
}

TEST(CliImport, APoorImportIsWarnedAboutOrRefusedUnderMinPsnr) {
  Workspace ws;
  const std::string half_clear = ws.dir / "half.png";
  const std::string grey = ws.dir / "grey.png";
  // DIRECT keeps one bit of alpha, so alpha 128 comes out about 6 dB close; the grey 36.09 dB.
  write_png_file(half_clear, solid_image(8, 8, {200, 40, 40, 128}));
  write_png_file(grey, solid_image(8, 8, {4, 4, 4, 255}));
  const struct {
    std::string png;
    std::vector<std::string> flags;
    int exit_code;
    std::string err;
  } cases[] = {
      {half_clear, {}, 0, "warning: texture 1 comes out at PSNR 6.0"},
      {half_clear, {"--min-psnr", "30"}, 1, "quibor-spa: texture 1 would come out at PSNR 6.0"},
      {half_clear, {"--min-psnr=5.5"}, 0, "warning: texture 1 comes out at PSNR 6.0"},
      {grey, {"--min-psnr", "36"}, 0, ""},
      {grey, {"--min-psnr", "37"}, 1, "under --min-psnr 37.00; not imported"},
      {grey, {"--min-psnr", "high"}, 2, "'high' is not a number for --min-psnr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.png + " " + (c.flags.empty() ? "" : c.flags.back()));
    const std::string out = ws.dir / "out.spa";
    // The cases share one output path. Without this, a file saved by an earlier case would make a
    // refusal look as if it had written something. Removing a file that does not exist is not an
    // error.
    fs::remove(out);
    std::vector<std::string> args = {"import", ws.archive, "1", c.png, "-o", out};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const ProgramRun run = spa(args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    // An empty `err` stands for silence, which needs its own comparison, because HasSubstr("")
    // would accept any text.
    if (c.err.empty())
      EXPECT_EQ(run.err, "");
    else
      EXPECT_THAT(run.err, HasSubstr(c.err));
    EXPECT_EQ(fs::exists(out), c.exit_code == 0);
  }
  // import-all counts the refusal like any other, and writes nothing.
  const std::string dir = ws.dir / "pngs";
  ASSERT_EQ(spa({"export-all", ws.archive, "-o", dir}).exit_code, 0);
  // Removed first: MinGW's copy_file refuses to overwrite ("File exists").
  fs::remove(dir + "/texture_01.png");
  fs::copy_file(half_clear, dir + "/texture_01.png");
  const ProgramRun all = spa({"import-all", ws.archive, dir, "-o", ws.dir / "all.spa", "--min-psnr", "20"});
  EXPECT_EQ(all.exit_code, 1);
  // The total is 1 and not 2 because texture_00.png still shows what the archive holds; an
  // unchanged texture is not counted as an import.
  EXPECT_THAT(all.err, HasSubstr("1 of 1 imports failed; nothing was written"));
  EXPECT_FALSE(fs::exists(ws.dir / "all.spa"));
}

TEST(CliImport, APalettedTextureTakesANewPaletteFromTheImage) {
  Workspace ws;
  const std::string png = ws.dir / "orange.png";
  const std::string out = ws.dir / "out.spa";
  const std::string back = ws.dir / "back.png";
  // Orange is in no slot of the palette; both colours are exact in RGB555.
  const RgbaImage image = painted_image(8, 8, [](std::uint32_t x, std::uint32_t y) {
    // 132 is what the 5-bit value 16 widens to (16 * 8 + 16 / 4), so this orange survives storage
    // exactly. With two colours in 16 slots nothing needs to be reduced, and the image exported
    // again must match pixel for pixel.
    return (x + y) % 2 == 0 ? Rgba{255, 132, 0, 255} : Rgba{0, 0, 255, 255};
  });
  write_png_file(png, image);
  const ProgramRun run = spa({"import", ws.archive, "0", png, "-o", out});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_THAT(run.out, StartsWith("Imported: Texture 0 updated.\nQuality: exact\n"));
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(spa({"export", out, "0", back}).exit_code, 0);
  EXPECT_TRUE(images_match(image, read_png(back)));
}

TEST(CliImport, SaysWhenThePaletteReducedTheImagesColours) {
  Workspace ws;
  // 37 colours: 36 of a ramp and white, plus clear pixels that are no colour of the image.
  const RgbaImage many = painted_image(8, 8, [](std::uint32_t x, std::uint32_t y) {
    const std::uint32_t i = y * 8 + x;
    // In reading order, texels 0 to 35 are the ramp, with red running from 0 to 245 in steps of 7
    // so that no two are equal; 36 to 39 are white, and 40 to 63 are clear. The clear texels have
    // a colour of their own, {1, 2, 3}, which must not be counted as a 38th.
    return i < 36 ? Rgba{static_cast<std::uint8_t>(i * 7), 90, 30, 255} : i < 40 ? WHITE : Rgba{1, 2, 3, 0};
  });
  const std::string png = ws.dir / "many.png";
  write_png_file(png, many);
  const std::string flagged = ws.dir / "flagged.spa";
  // The last argument of make_tex_param sets the flag that makes slot 0 transparent. One of the
  // four PLTT4 slots is then taken, which leaves three for the image's colours.
  write_bytes_file(flagged, ArchiveBuilder()
                                .block(make_tex_param(TextureFormat::pltt4, 8, 8, true), repeat(16, 0),
                                       words({0, 0x001F, 0x03E0, 0x7C00}))
                                .build());
  struct Case {
    std::string archive, alpha, line;
  };
  // Without the flag the PLTT16 texture has no clear texel, hence the alpha figure.
  for (const Case& c :
       {Case{ws.archive, "4.26 dB", "Palette: 16 slots; the image's 37 colours were reduced to 16.\n"},
        Case{flagged, "exact",
             "Palette: 4 slots (1 kept for transparency); the image's 37 colours were reduced to 3.\n"}}) {
    SCOPED_TRACE(c.archive);
    const ProgramRun run = spa({"import", c.archive, "0", png, "-o", ws.dir / "out.spa"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_THAT(run.out, StartsWith("Imported: Texture 0 updated.\nQuality: PSNR RGB "));
    // 24 of the 64 texels are clear but come out opaque in the unflagged texture, an error of 255
    // each. The mean square error is 0.375 * 255^2, and -10 log10(0.375) gives 4.26 dB. With the
    // flag they take slot 0 and alpha is exact.
    EXPECT_THAT(run.out, HasSubstr(" dB, alpha " + c.alpha + "\n" + c.line + "Saved: "));
  }

  const std::string dir = ws.dir / "pngs";
  fs::create_directories(dir);
  write_png_file(dir + "/texture_00.png", many);
  const ProgramRun batch = spa({"import-all", flagged, dir, "-o", ws.dir / "out.spa"});
  // In a batch the palette line carries the PNG's path in front, as the other lines about a single
  // texture do.
  EXPECT_THAT(batch.out, HasSubstr(dir + "/texture_00.png: Palette: 4 slots (1 kept for transparency)"));

  // Colours that fit say nothing of the palette.
  write_png_file(png, texture0_image());
  // Red and white fit the three slots left beside the transparent one, so nothing was reduced.
  EXPECT_THAT(spa({"import", flagged, "0", png, "-o", ws.dir / "out.spa"}).out, Not(HasSubstr("Palette:")));
}

TEST(CliImport, OriginalPaletteEncodesAgainstThePaletteInTheFile) {
  Workspace ws;
  const std::string png = ws.dir / "green_blue.png";
  const std::string out = ws.dir / "out.spa";
  // Green is slot 5 and blue slot 6 of the palette as the file holds it.
  write_png_file(png, painted_image(8, 8, [](std::uint32_t x, std::uint32_t) {
                   return x % 2 == 0 ? Rgba{0, 255, 0, 255} : Rgba{0, 0, 255, 255};
                 }));
  const ProgramRun run = spa({"import", ws.archive, "0", png, "--original-palette", "-o", out});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_THAT(run.out, StartsWith("Imported: Texture 0 updated.\nQuality: exact\n"));
  Bytes expected = ws.sample;
  // Low nibble 5 (green) is the left texel and high nibble 6 (blue) the right one, hence 0x65 in
  // all 32 bytes. The palette bytes of `expected` stay as they were: with --original-palette only
  // the texels may change.
  for (std::size_t i = 0; i < 32; ++i) expected[TEXELS0_AT + i] = 0x65;
  EXPECT_EQ(file_bytes(out), expected);
}

// The size is compared before the format is judged: texture 2 is COMP4x4, yet the 16x8 image gets
// the size message and not the one about the format. text.png has the right extension but no PNG
// inside, so it fails on being read and not on its name.
TEST(CliImport, ARefusedImportWritesNothing) {
  Workspace ws;
  const std::string big = ws.dir / "big.png";
  const std::string text = ws.dir / "text.png";
  write_png_file(big, solid_image(16, 8, RED));
  write_bytes_file(text, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
  const std::string out = ws.dir / "out.spa";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"0", big}, "Size error: the PNG is 16x8, texture 0 is 8x8\n"},
      {{"0", big, "--original-palette"}, "Size error: the PNG is 16x8, texture 0 is 8x8\n"},
      {{"0", text}, "Error: "},
      {{"0", ws.dir / "missing.png"}, "Error: "},
      {{"3", big}, "quibor-spa: texture 3 does not exist"},
      {{"2", big}, "Size error: "},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    std::vector<std::string> full = {"import", ws.archive};
    full.insert(full.end(), args.begin(), args.end());
    full.insert(full.end(), {"-o", out});
    const ProgramRun run = spa(full);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.err, HasSubstr(message));
    // Checked after each case, because all of them share the same output path and none may create
    // it.
    EXPECT_FALSE(fs::exists(out));
  }
}

// The input has to be read completely before the output replaces it, since both are the same path.
// The size must not change, and the list of names shows that no helper file stays behind next to
// the archive.
TEST(CliImport, OutputNamingTheInputReplacesItWhole) {
  Workspace ws;
  const std::string png = ws.dir / "grey.png";
  write_png_file(png, solid_image(8, 8, {4, 4, 4, 255}));
  const ProgramRun run = spa({"import", ws.archive, "1", png, "-o", ws.archive});
  EXPECT_EQ(run.exit_code, 0);
  const Bytes now = file_bytes(ws.archive);
  ASSERT_EQ(now.size(), ws.sample.size());
  EXPECT_EQ(now[TEXELS1_AT + 1], 0x80);
  EXPECT_EQ(names_in(ws.dir.path()), (std::set<std::string>{"sample.spa", "grey.png"}));
}

TEST(CliImport, AnOutputThatCannotBeWrittenFailsAndLeavesNothing) {
  Workspace ws;
  const std::string png = ws.dir / "grey.png";
  write_png_file(png, solid_image(8, 8, {4, 4, 4, 255}));
  // std::string is spelled out for the second path because a braced list in a range-for needs
  // elements of one type. As in the export test, one path uses a file as a folder and the other
  // names a device that refuses data.
  for (const std::string& out : {ws.archive + "/out.spa", std::string("/dev/full")}) {
    SCOPED_TRACE(out);
    const ProgramRun run = spa({"import", ws.archive, "1", png, "-o", out});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.err, StartsWith("quibor-spa: "));
    EXPECT_THAT(run.out, Not(HasSubstr("Saved")));
  }
  EXPECT_EQ(names_in(ws.dir.path()), (std::set<std::string>{"sample.spa", "grey.png"}));
  EXPECT_EQ(file_bytes(ws.archive), ws.sample);
}

TEST(CliImportAll, PutsEveryPngBackInOrderAndSaves) {
  Workspace ws;
  const std::string dir = ws.dir / "pngs";
  const std::string out = ws.dir / "out.spa";
  ASSERT_EQ(spa({"export-all", ws.archive, "-o", dir}).exit_code, 0);
  write_png_file(dir + "/texture_01.png", solid_image(8, 8, {4, 4, 4, 255}));

  // The lines are built in advance as the program should print them: PNGs in texture order, each
  // line with its file's path in front, then "Saved", then the summary. Texture 0 was exported and
  // not edited, so only -v mentions it.
  const std::string unchanged =
      dir + "/texture_00.png: Unchanged: texture 0 already shows this image; skipped\n";
  const std::string imported = dir + "/texture_01.png: Imported: Texture 1 updated.\n" + dir +
                               "/texture_01.png: Quality: PSNR RGB 36.09 dB, alpha exact\n";
  const std::string summary = "1 texture imported, 1 unchanged, 0 refused\n";
  // By default only what changed, -v every texture, -q the summary alone.
  const struct {
    std::string flag, out;
  } cases[] = {
      {"", imported + "Saved: " + out + "\n" + summary},
      {"-v", unchanged + imported + "Saved: " + out + "\n" + summary},
      {"--quiet", summary},
  };
  ProgramRun run;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    std::vector<std::string> args = {"import-all", ws.archive, dir, "-o", out};
    if (!c.flag.empty()) args.push_back(c.flag);
    // The source is always the original archive, not `out` from the run before. Otherwise the
    // second run would find texture 1 already grey and report it as unchanged.
    run = spa(args);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, c.out);
  }
  // Asking for less and more output at once contradicts itself and counts as a usage error.
  EXPECT_EQ(spa({"import-all", ws.archive, dir, "-o", out, "-q", "-v"}).exit_code, 2);
  const Bytes written = file_bytes(out);
  ASSERT_EQ(written.size(), ws.sample.size());
  EXPECT_EQ(written[TEXELS1_AT + 1], 0x80);
}

// One 8x8 texture of every format, texels and palettes from a fixed pseudo-random sequence; the
// COMP4x4 one has compression data, so export-all skips it.
Bytes every_format_archive() {
  std::uint32_t state = 12345;
  const auto bytes = [&](std::size_t n) {
    Bytes out(n);
    for (auto& b : out) {
      // A linear congruential generator; unsigned arithmetic wraps modulo 2^32, which is well
      // defined. Bits 16 to 23 are taken because the lowest bits of such a generator repeat after
      // very few steps. `state` is captured by reference, so each call carries on where the last
      // one stopped. The test compares against the built bytes themselves, so no particular value
      // matters.
      state = state * 1103515245u + 12345u;
      b = static_cast<std::uint8_t>(state >> 16);
    }
    return out;
  };
  using F = TextureFormat;
  ArchiveBuilder builder;
  // Texel sizes follow from 64 texels times the bits of the format, and palettes hold two bytes
  // per colour: PLTT4 has 2 bits (16 bytes) and 4 colours (8 bytes), A3I5 has 8 bits (64 bytes)
  // and a 5-bit index, so 32 colours (64 bytes). A new format has to keep this arithmetic.
  builder.block(make_tex_param(F::pltt4, 8, 8, true), bytes(16), bytes(8));
  builder.block(make_tex_param(F::pltt16, 8, 8), bytes(32), bytes(32));
  builder.block(make_tex_param(F::pltt256, 8, 8, true), bytes(64), bytes(512));
  builder.block(make_tex_param(F::a3i5, 8, 8), bytes(64), bytes(64));
  builder.block(make_tex_param(F::a5i3, 8, 8), bytes(64), bytes(16));
  builder.block(make_tex_param(F::direct, 8, 8), bytes(128));
  builder.block(make_tex_param(F::none, 8, 8), {});
  builder.block(make_tex_param(F::comp4x4, 8, 8), bytes(16), bytes(8), bytes(8));
  return builder.build();
}

// Random palettes can hold equal colours in different slots and bit 15 in either state, neither of
// which a PNG can show. The bytes can come back only if a texture that already shows the image is
// left alone instead of being encoded again, with a new palette as well as with the original one.
TEST(CliImportAll, WhatExportAllWroteComesBackByteForByteInBothModes) {
  TempDir dir;
  const std::string archive = dir / "every.spa";
  const Bytes bytes = every_format_archive();
  write_bytes_file(archive, bytes);
  ASSERT_EQ(spa({"export-all", archive, "-o", dir / "pngs"}).exit_code, 0);
  for (const bool original : {false, true}) {
    SCOPED_TRACE(original ? "original palette" : "new palette");
    std::vector<std::string> args = {"import-all", archive, dir / "pngs", "-o", dir / "out.spa", "-v"};
    if (original) args.push_back("--original-palette");
    const ProgramRun run = spa(args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_THAT(run.out,
                HasSubstr("/texture_06.png: Unchanged: texture 6 already shows this image; skipped\n"));
    // Textures 0 to 6 were exported, including the one without a format, which has no data to
    // store. Texture 7 is COMP4x4 and has no PNG, and its absence is not a refusal.
    EXPECT_THAT(run.out, EndsWith("0 textures imported, 7 unchanged, 0 refused\n"));
    EXPECT_EQ(file_bytes(dir / "out.spa"), bytes);
  }
}

TEST(CliImportAll, ReadsBothNamesExportWritesAndWarnsAboutEveryFileLeftUnused) {
  const RgbaImage grey = solid_image(8, 8, {4, 4, 4, 255});
  struct Case {
    std::string name;
    std::vector<std::string> files;  // written as the grey image; a .png name as a PNG
    int exit_code;
    std::vector<std::string> out;
    std::vector<std::string> err;
  };
  // Accepted names have one or two digits and a lower-case "texture_". Two files that mean the
  // same texture stop the command, as there is no telling which should win. Any other file is only
  // warned about and leaves the status at 0. notes.txt holds valid PNG data as well, so it is
  // turned down purely for its name.
  const Case cases[] = {
      {"short name", {"texture_1.png"}, 0, {"texture_1.png: Imported: Texture 1 updated."}, {}},
      {"two names for one texture",
       {"texture_1.png", "texture_01.png"},
       1,
       {},
       {"quibor-spa: PNGS/texture_01.png and PNGS/texture_1.png are both texture 1; keep one of them"}},
      {"unknown names and an index past the last texture",
       {"texture_01.png", "notes.txt", "texture_001.png", "Texture_00.png", "texture_3.png",
        "texture_12.png"},
       0,
       {"texture_01.png: Imported: Texture 1 updated.", "1 texture imported, 0 unchanged, 0 refused\n"},
       {"warning: PNGS/notes.txt was not used: the name is not texture_NN.png",
        "warning: PNGS/texture_001.png was not used: the name is not texture_NN.png",
        "warning: PNGS/Texture_00.png was not used: the name is not texture_NN.png",
        "warning: PNGS/texture_3.png was not used: the archive has 3 textures",
        "warning: PNGS/texture_12.png was not used: the archive has 3 textures"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace ws;
    const std::string pngs = ws.dir / "pngs";
    const std::string out = ws.dir / "out.spa";
    fs::create_directory(pngs);
    for (const auto& file : c.files) write_png_file(pngs + "/" + file, grey);
    const ProgramRun run = spa({"import-all", ws.archive, pngs, "-o", out});
    EXPECT_EQ(run.exit_code, c.exit_code);
    const auto in_pngs = [&](std::string text) {
      // The cases are written before the temporary folder exists, so PNGS stands in for its path
      // and is filled in here. One message names the folder twice, hence the loop. Each search
      // starts again from the front, so the path put in must not contain PNGS itself.
      for (auto at = text.find("PNGS"); at != std::string::npos; at = text.find("PNGS"))
        text.replace(at, 4, pngs);
      return text;
    };
    for (const auto& line : c.out) EXPECT_THAT(run.out, HasSubstr(in_pngs(line)));
    for (const auto& line : c.err) EXPECT_THAT(run.err, HasSubstr(in_pngs(line) + "\n"));
    // One newline per expected line: together with the substring checks this rules out additional
    // warnings, for example about a file that was used.
    EXPECT_EQ(static_cast<std::size_t>(std::count(run.err.begin(), run.err.end(), '\n')), c.err.size())
        << run.err;
    EXPECT_EQ(fs::exists(out), c.exit_code == 0);
  }
}

TEST(CliImportAll, OneRefusedPngFailsTheBatchAndNothingIsWritten) {
  Workspace ws;
  const std::string dir = ws.dir / "pngs";
  const std::string out = ws.dir / "out.spa";
  ASSERT_EQ(spa({"export-all", ws.archive, "-o", dir}).exit_code, 0);
  // The refused PNG belongs to the first texture, so the import of texture 1 reported below can
  // only come from a batch that went on after it. Both images differ from the archive, so both
  // count in "1 of 2".
  write_png_file(dir + "/texture_00.png", solid_image(16, 16, RED));
  write_png_file(dir + "/texture_01.png", solid_image(8, 8, {4, 4, 4, 255}));

  const ProgramRun run = spa({"import-all", ws.archive, dir, "-o", out});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.err, HasSubstr(dir + "/texture_00.png: Size error: the PNG is 16x16, texture 0 is 8x8\n"));
  EXPECT_THAT(run.err, HasSubstr("1 of 2 imports failed; nothing was written"));
  EXPECT_THAT(run.out, HasSubstr("Imported: Texture 1 updated."));  // the later PNG was still tried
  EXPECT_FALSE(fs::exists(out));
}

TEST(CliImportAll, AFolderWithoutPngsIsRefused) {
  Workspace ws;
  fs::create_directory(ws.dir / "empty");
  const std::string out = ws.dir / "out.spa";
  // An empty folder, a regular file and a path that does not exist. The sample has textures to
  // fill, so having no PNG at all is taken as a mistake and not as nothing to do.
  for (const std::string& dir : {ws.dir / "empty", ws.archive, ws.dir / "missing"}) {
    SCOPED_TRACE(dir);
    const ProgramRun run = spa({"import-all", ws.archive, dir, "-o", out});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.err, StartsWith("quibor-spa: "));
    EXPECT_FALSE(fs::exists(out));
  }
}

// The counterpart of the test above: with zero textures no PNG can be missing, so even a folder
// that does not exist is accepted, and the output is a byte-for-byte copy.
TEST(CliImportAll, AnArchiveWithoutTexturesIsSavedAsItIs) {
  Workspace ws;
  const std::string empty = ws.dir / "empty.spa";
  const Bytes bytes = ArchiveBuilder().build();
  write_bytes_file(empty, bytes);
  const std::string out = ws.dir / "out.spa";
  // export-all made no folder for it, so a batch loop passes one that does not exist.
  const ProgramRun run = spa({"import-all", empty, ws.dir / "missing", "-o", out});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_THAT(run.out, EndsWith("0 textures imported, 0 unchanged, 0 refused\n"));
  EXPECT_EQ(file_bytes(out), bytes);
}

TEST(CliSetColor, StoresTheColourRoundedToRgb555AndSaves) {
  Workspace ws;
  for (const std::string color : {"#FF8000", "ff8000"}) {
    SCOPED_TRACE(color);
    const std::string out = ws.dir / "out.spa";
    const ProgramRun run = spa({"set-color", ws.archive, "0", "1", color, "-o", out});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "Colour: slot 1 of texture 0 is now #FF8400\nSaved: " + out + "\n");
    Bytes expected = ws.sample;
    // Green 0x80 is 128 * 31 / 255 = 15.6, rounded to 16, which reads back as 132 or 0x84; that is
    // why the message says #FF8400. The stored word is 31 + 16 * 32 = 0x021F, low byte first. Slot
    // 1 begins two bytes into the palette.
    expected[PALETTE0_AT + 2] = 0x1F;
    expected[PALETTE0_AT + 3] = 0x02;
    EXPECT_EQ(file_bytes(out), expected);
  }
}

TEST(CliSetColor, RefusalsWriteNothing) {
  Workspace ws;
  const std::string out = ws.dir / "out.spa";
  // Slots run from 0 to 15, so 16 is the first one past the end. A DIRECT texture has no slots, so
  // not even 0 is valid there. The COMP4x4 texture is refused for its format whatever the slot.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"0", "16"}, "quibor-spa: slot 16 does not exist: texture 0 has 16 palette slots\n"},
      {{"1", "0"}, "quibor-spa: slot 0 does not exist: texture 1 has 0 palette slots\n"},
      {{"2", "0"}, "COMP4x4: Compressed format -> use NitroPaint.\n"},
      {{"9", "0"}, "quibor-spa: texture 9 does not exist"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const ProgramRun run = spa({"set-color", ws.archive, args[0], args[1], "#FF0000", "-o", out});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.err, HasSubstr(message));
    EXPECT_FALSE(fs::exists(out));
  }
}

// --json of the batch commands: one document on standard output, parsed, with what the text says.
TEST(CliJson, ExportImportListAndDiffEachPrintOneDocument) {
  Workspace ws;
  const std::string dir = ws.dir / "pngs";
  const ProgramRun exported = spa({"export-all", ws.archive, "-o", dir, "--json"});
  ASSERT_EQ(exported.exit_code, 0) << exported.err;
  const JsonValue files = parse_json(exported.out);
  EXPECT_TRUE(files["done"].boolean());
  ASSERT_EQ(files["files"].array().size(), 2u);  // texture 2 cannot be shown
  EXPECT_EQ(files["written"].number(), 2.0);
  for (const JsonValue& file : files["files"].array()) EXPECT_TRUE(fs::exists(file["path"].string()));

  write_png_file(dir + "/texture_01.png", solid_image(8, 8, {4, 4, 4, 255}));
  const std::string out = ws.dir / "out.spa";
  const ProgramRun imported = spa({"import-all", ws.archive, dir, "-o", out, "--json"});
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  const JsonValue all = parse_json(imported.out);
  EXPECT_TRUE(all["written"].boolean());
  EXPECT_EQ(all["imported"].number(), 1.0);
  EXPECT_EQ(all["unchanged"].number(), 1.0);
  const JsonValue& changed = all["textures"][1];
  EXPECT_EQ(changed["done"].string(), "imported");
  EXPECT_NEAR(changed["psnr_rgb"].number(), 36.09, 0.005);
  // Equal alpha has no finite PSNR, and JSON cannot express infinity, so the value is null where
  // the text output says "alpha exact".
  EXPECT_TRUE(changed["psnr_alpha"].is_null());
  EXPECT_EQ(all["textures"][0]["done"].string(), "unchanged");

  // One import that is refused: the document still comes, saying nothing was written.
  write_png_file(ws.dir / "big.png", solid_image(16, 16, {4, 4, 4, 255}));
  const ProgramRun refused =
      spa({"import", ws.archive, "1", ws.dir / "big.png", "-o", ws.dir / "x.spa", "--json"});
  EXPECT_EQ(refused.exit_code, 1);
  // A refusal must still print a complete document on standard output, so a script can read the
  // reason there and need not rely on the exit status alone.
  const JsonValue one = parse_json(refused.out);
  EXPECT_FALSE(one["written"].boolean());
  EXPECT_EQ(one["textures"][0]["done"].string(), "refused");

  const ProgramRun listed = spa({"list", out, "--json"});
  EXPECT_EQ(listed.exit_code, 0);
  // The list includes texture 2, although export-all could not show it, hence 3 here against 2
  // files above.
  EXPECT_EQ(parse_json(listed.out)["textures"].array().size(), 3u);

  const ProgramRun differs = spa({"diff", ws.archive, out, "--json"});
  // Finding differences gives status 1 with nothing having gone wrong, so a caller has to look at
  // the document to tell. Only texture 1 was changed by the import, so the first difference must
  // name it.
  EXPECT_EQ(differs.exit_code, 1);
  const JsonValue diff = parse_json(differs.out);
  EXPECT_FALSE(diff["identical"].boolean());
  ASSERT_FALSE(diff["differences"].array().empty());
  EXPECT_THAT(diff["differences"][0].string(), StartsWith("texture 1: "));
}

}  // namespace
}  // namespace quibor::testing
