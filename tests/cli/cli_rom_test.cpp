// quibor-spa on DS ROM images: GAME.nds#PATH and GAME.nds#PATH#N wherever an archive is taken,
// -o writing the whole ROM image; a ROM image named whole is listed, exported and imported
// particle archive by particle archive, loose ones and NARC members alike.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "archive/file_io.h"
#include "archive/rom_image.h"
#include "exchange/png_io.h"
#include "support/image_helpers.h"

#include "cli/cli_support.h"
#include "cli/run_program.h"
#include "support/archive_builder.h"
#include "support/narc_builder.h"
#include "support/rom_builder.h"

namespace quibor::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The textures are all alike, so archives differ by their count: 16 bytes plus 96 for each
// texture, which gives 112, 208 and 304 bytes for one, two and three. Each palette slot reads
// 0x1F1F, a saturated colour that a hue shift changes, unlike a grey.
Bytes particle_archive(std::size_t textures) {
  ArchiveBuilder builder;
  for (std::size_t i = 0; i < textures; ++i)
    builder.block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x12), repeat(32, 0x1F));
  return as_particle_archive(builder.build());
}

// `notes` fills msg/notes.txt; without `fire` there is no data/effect/fire.spa.
Bytes game(char notes = 'x', bool fire = true) {
  RomBuilder rom;
  // One NARC with particle archives at 0 and 2 and seven other bytes at 1, so member numbers and
  // the count of archives do not run together.
  rom.overlay(repeat(100, 0xA0))
      .file("a/0/2/9", NarcBuilder()
                           .member(particle_archive(2))
                           .member(repeat(7, 0x44))
                           .member(particle_archive(1))
                           .build());
  if (fire) rom.file("data/effect/fire.spa", particle_archive(3));
  // The file is 20 bytes long whatever `notes` is, so two images made with different letters
  // differ in contents and not in layout.
  return rom.file("msg/notes.txt", repeat(20, static_cast<std::uint8_t>(notes))).build();
}

TEST(CliRom, ListAndInfoOfAWholeRomNameEveryParticleArchive) {
  TempDir dir;
  const std::string rom = dir / "game.nds";
  write_file(rom, game());
  // Three archives are named, in the form that goes after the # of an operand. Member 1 of the
  // NARC, the overlay and msg/notes.txt are left out, unlike the list of a NARC file, which has a
  // line for what is no particle archive.
  const std::string lines =
      "a/0/2/9#0                  208 bytes    2 textures\n"
      "a/0/2/9#2                  112 bytes    1 texture\n"
      "data/effect/fire.spa       304 bytes    3 textures\n";
  for (const char* command : {"list", "info"}) {
    SCOPED_TRACE(command);
    const ProgramRun run = spa({command, rom});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, lines);
  }
  // The path goes through json_text because it may hold characters JSON must escape, such as the
  // backslashes of a Windows path.
  const ProgramRun json = spa({"info", "--json", rom});
  EXPECT_EQ(json.out, "{\"archive\": \"" + json_text(rom) +
                          "\", \"particle_archives\": [\n"
                          "  {\"operand\": \"a/0/2/9#0\", \"size\": 208, \"textures\": 2},\n"
                          "  {\"operand\": \"a/0/2/9#2\", \"size\": 112, \"textures\": 1},\n"
                          "  {\"operand\": \"data/effect/fire.spa\", \"size\": 304, \"textures\": 3}\n]}\n");

  // A ROM image is told by its header's CRC, whatever its name, or by its name, in any case,
  // whatever its CRC.
  const std::string renamed = dir / "game.bin";
  write_file(renamed, game());
  EXPECT_EQ(spa({"list", renamed}).out, lines);
  Bytes bad_crc = game();
  // Changing one header byte without renewing the CRC makes the check fail, so this image can be
  // recognised by its name alone, here in capitals. The renamed copy above is the reverse: a good
  // CRC under a name that says nothing.
  bad_crc[0] ^= 1;  // the first letter of the title
  const std::string capitals = dir / "GAME.NDS";
  write_file(capitals, bad_crc);
  EXPECT_EQ(spa({"list", capitals}).out, lines);
}

TEST(CliRom, ARomWhoseFileSystemCannotBeReadIsNamedInASentence) {
  TempDir dir;
  Bytes broken = game();
  // These are the low three bytes of the table's little-endian length. It becomes 0xFFFFFF, or
  // 16777215, and with a start at 512 the end is 16777727, the number in the message below.
  broken[0x44] = 0xFF, broken[0x45] = 0xFF, broken[0x46] = 0xFF;  // the FNT runs far past the end
  const std::string rom = dir / "broken.nds";
  write_file(rom, broken);
  const ProgramRun run = spa({"list", rom});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  // The whole of standard error is compared, so the fault must come as one sentence with nothing
  // before or after it.
  EXPECT_EQ(run.err,
            "quibor-spa: The ROM's file name table (bytes 512 to 16777727) runs past the end of the image (" +
                std::to_string(broken.size()) + " bytes).\n");
}

// The bytes of the particle archive `operand` names in the ROM image at `path`.
Bytes archive_in(const std::string& path, const std::string& operand) {
  // Goes through the library rather than the program, which gives the tests a second way to look
  // into an image. `operand` is what follows the first #: a loose file, a NARC member, or a whole
  // NARC. The view points into `image`, so the bytes are copied before that goes out of scope.
  const Bytes image = read_whole_file(path);
  const RomImage layout = read_rom_image(image);
  const ByteView bytes = rom_archive_bytes(image, layout, find_rom_archive(image, layout, operand));
  return Bytes(bytes.begin(), bytes.end());
}

// Folders are entries of their own, which is why the expected sets below spell out "a", "a/0" and
// so on beside the PNGs.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.insert(fs::relative(entry.path(), folder).generic_string());
  return names;
}

struct RomWorkspace {
  TempDir dir;
  // Kept beside the file on disk, as the reference for round trips and for the comparison byte by
  // byte; tests may overwrite the file but not this copy.
  Bytes rom_bytes = game();
  std::string rom = dir / "game.nds";
  RomWorkspace() {
    write_file(rom, rom_bytes);
    write_file(dir / "in.png", encode_png_rgba(solid_image(8, 8, {0, 0, 255, 255})));
  }
};

// Each command on GAME.nds#PATH[#N] does what it does on the archive cut out as a file: the same
// output, and a written ROM image that differs from the original only inside that archive, which
// is the archive the plain command wrote.
TEST(CliRom, AnArchiveNamedInTheRomActsAsTheArchiveItself) {
  // Picks the comparison: standard output, the height of a sheet, or the bytes of the archive
  // together with those of the image around it.
  enum class Writes { nothing, sheet, archive };
  struct Case {
    std::vector<std::string> args;  // "ARCHIVE" and "OUT" are filled in
    Writes writes;
  };
  const Case cases[] = {
      {{"list", "ARCHIVE"}, Writes::nothing},
      {{"info", "ARCHIVE", "0"}, Writes::nothing},
      {{"palette", "ARCHIVE", "0"}, Writes::nothing},
      {{"diff", "ARCHIVE", "ARCHIVE"}, Writes::nothing},
      {{"sheet", "ARCHIVE", "-o", "OUT"}, Writes::sheet},
      {{"set-color", "ARCHIVE", "0", "1", "#00FF00", "-o", "OUT"}, Writes::archive},
      {{"import", "ARCHIVE", "0", "IN", "-o", "OUT", "--original-palette"}, Writes::archive},
      {{"recolor", "ARCHIVE", "-o", "OUT", "--hue", "90"}, Writes::archive},
  };
  // One archive inside a NARC and one that is a file of its own, since the two are found and
  // written back at different depths of the image.
  for (const std::string operand : {"a/0/2/9#2", "data/effect/fire.spa"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(operand + " " + ::testing::PrintToString(c.args));
      RomWorkspace ws;
      const std::string plain = ws.dir / "plain.spa";
      // The archive is cut out by the library, so the plain run does not depend on the operand
      // handling under test.
      write_file(plain, archive_in(ws.rom, operand));
      const auto args_for = [&](const std::string& archive, const std::string& out) {
        std::vector<std::string> args;
        for (const auto& a : c.args)
          args.push_back(a == "ARCHIVE" ? archive : a == "OUT" ? out : a == "IN" ? ws.dir / "in.png" : a);
        return args;
      };
      const ProgramRun by_hand = spa(args_for(plain, ws.dir / "plain.out"));
      const ProgramRun in_rom = spa(args_for(ws.rom + "#" + operand, ws.dir / "rom.out"));
      ASSERT_EQ(by_hand.exit_code, 0) << by_hand.err;
      EXPECT_EQ(in_rom.exit_code, 0) << in_rom.err;
      if (c.writes == Writes::nothing) {
        EXPECT_EQ(in_rom.out, by_hand.out);
        continue;
      }
      if (c.writes == Writes::sheet) {
        // The headings name the archive ("game.nds#a/0/2/9#2: 1 texture"), so the sheets differ there.
        EXPECT_EQ(decode_png(read_whole_file(ws.dir / "rom.out")).rgba.height,
                  decode_png(read_whole_file(ws.dir / "plain.out")).rgba.height);
        continue;
      }
      const Bytes written = read_whole_file(ws.dir / "rom.out");
      const Bytes archive = read_whole_file(ws.dir / "plain.out");
      // Must hold before the loop below, which reads both images at the same index. These edits
      // keep the archive's length, so nothing in the image has to move.
      ASSERT_EQ(written.size(), ws.rom_bytes.size());
      EXPECT_EQ(archive_in(ws.dir / "rom.out", operand), archive);
      const ByteView inside =
          rom_archive_bytes(ws.rom_bytes, read_rom_image(ws.rom_bytes),
                            find_rom_archive(ws.rom_bytes, read_rom_image(ws.rom_bytes), operand));
      // The view lies inside `ws.rom_bytes`, so the difference of the pointers is the archive's
      // offset in the image.
      const auto begin = static_cast<std::size_t>(inside.data() - ws.rom_bytes.data());
      // Checks the bytes before and after the archive, which takes in the header, the file tables
      // and, for a member, the rest of its NARC. The first difference ends the test instead of
      // reporting thousands.
      for (std::size_t i = 0; i < written.size(); ++i) {
        if (i < begin || i >= begin + inside.size()) {
          ASSERT_EQ(written[i], ws.rom_bytes[i]) << "byte " << i;
        }
      }
    }
  }
}

TEST(CliRom, WhatCannotBeOpenedInARomIsRefusedAndNothingIsWritten) {
  RomWorkspace ws;
  const std::string out = ws.dir / "out.nds";
  struct Case {
    std::vector<std::string> args;
    std::string message;
    // Most cases are failures of the operand's target and end with 1; the operand with nothing
    // after its # is a usage error and sets 2.
    int exit_code = 1;
  };
  // A valid image without a single particle archive: it gets its own message, as there is no name
  // to suggest.
  const std::string bare = ws.dir / "bare.nds";
  write_file(bare, RomBuilder().file("msg/notes.txt", repeat(20, 'x')).build());
  const Case cases[] = {
      {{"palette", ws.rom, "0"}, "is a ROM image: name one of its particle archives as " + ws.rom + "#PATH"},
      {{"palette", bare, "0"}, "The ROM image holds no particle archive."},
      {{"set-color", ws.rom + "#a/0/2/9#1", "0", "1", "#FF0000", "-o", out},
       "a/0/2/9#1 in the ROM image is not a particle archive."},
      // list takes the NARC whole; a command of one archive asks for a member.
      {{"palette", ws.rom + "#a/0/2/9", "0"},
       "a/0/2/9 in the ROM image is a NARC: name one of its particle archives as a/0/2/9#N."},
      {{"list", ws.rom + "#a/0/2/9#3"}, "The NARC a/0/2/9 has 3 members, so it has no member 3."},
      {{"palette", ws.rom + "#**", "0"},
       ws.rom +
           "#** names 3 particle archives, and this command takes one: name one of them (quibor-spa list '" +
           ws.rom + "#**' shows them)"},
      {{"palette", ws.rom + "#x/*", "0"}, ws.rom + "#x/*: no particle archive of the ROM image matches x/*"},
      {{"list", ws.rom + "#msg/none.txt"}, "Open error: " + ws.rom + ": The ROM has no file msg/none.txt.\n"},
      {{"list", ws.rom + "#"},
       ws.rom + "#: name a particle archive after the #, as " + ws.rom + "#PATH (quibor-spa list " + ws.rom +
           " shows them)",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ProgramRun run = spa(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    // Substrings suffice for the wording, but the output path is checked after each case,
    // including those that were given none.
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST(CliRom, DiffComparesTwoRomsArchiveByArchive) {
  RomWorkspace ws;
  // One image for each kind of difference: none, an edited palette, another file's contents, and a
  // missing archive. `fire` is a loose copy of an archive that is also in the image.
  const std::string same = ws.dir / "same.nds", edited = ws.dir / "edited.nds", notes = ws.dir / "notes.nds",
                    fewer = ws.dir / "fewer.nds", fire = ws.dir / "fire.spa";
  write_file(same, game());
  ASSERT_EQ(spa({"set-color", ws.rom + "#a/0/2/9#2", "0", "1", "#00FF00", "-o", edited}).exit_code, 0);
  write_file(notes, game('y'));
  write_file(fewer, game('x', false));
  write_file(fire, particle_archive(3));
  const std::string narc = ws.dir / "a029.narc";
  // Without a member number the operand yields the whole NARC, so this file equals the one inside
  // the image.
  write_file(narc, archive_in(ws.rom, "a/0/2/9"));
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err;
  };
  // Exit codes are 0 for equal, 1 for different and 2 for operands that cannot be compared. The
  // prefix of a difference follows the operands: the path within the image for two ROM operands,
  // "member 2" once a NARC file takes part, and none for two single archives.
  const std::vector<Case> cases = {
      {{"diff", ws.rom, same}, 0, "", ""},
      {{"diff", ws.rom, edited}, 1, "a/0/2/9#2: texture 0: palette slot 1\n", ""},
      {{"diff", ws.rom, notes}, 1, "the ROM images differ outside their particle archives\n", ""},
      {{"diff", fewer, ws.rom},
       1,
       "data/effect/fire.spa: only in " + ws.rom +
           "\nthe ROM images differ outside their particle archives\n",
       ""},
      {{"diff", ws.rom + "#data/effect/fire.spa", fire}, 0, "", ""},
      {{"diff", edited + "#a/0/2/9#2", ws.rom + "#a/0/2/9#2"}, 1, "texture 0: palette slot 1\n", ""},
      // Named whole, a NARC in a ROM image is compared with the other part, or a NARC file, member by member.
      {{"diff", edited + "#a/0/2/9", ws.rom + "#/a/0/2/9"}, 1, "a/0/2/9#2: texture 0: palette slot 1\n", ""},
      {{"diff", narc, edited + "#a/0/2/9"}, 1, "member 2: texture 0: palette slot 1\n", ""},
      {{"diff", ws.rom + "#a/0/2/9", narc}, 0, "", ""},
      {{"diff", ws.rom + "#data/effect", narc},
       2,
       "",
       "quibor-spa: " + ws.rom + "#data/effect names particle archives of a ROM image and " + narc +
           " does not: compare it with another part of one, or one archive with one archive\n"},
      {{"diff", ws.rom, fire},
       2,
       "",
       "quibor-spa: " + ws.rom + " is a ROM image and " + fire +
           " is not: compare one of its particle archives, as " + ws.rom + "#PATH\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ProgramRun run = spa(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.out, c.out);
    // Differences belong on standard output and refusals on standard error, so both streams are
    // compared in full.
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(CliRom, SheetOfAWholeRomDrawsEveryParticleArchive) {
  RomWorkspace ws;
  const ProgramRun one = spa({"sheet", ws.rom, "-o", ws.dir / "all.png"});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  // The 6 textures are 2 and 1 from the NARC and 3 from fire.spa.
  EXPECT_EQ(one.out, "Sheet: 6 textures of 3 archives saved as " + (ws.dir / "all.png") + "\n");
  // The slash at the end makes the output a folder, and the sheet in it is named after the image:
  // game.nds gives game.png.
  const ProgramRun folder = spa({"sheet", ws.rom, "-o", ws.dir / "sheets/"});
  EXPECT_EQ(folder.exit_code, 0) << folder.err;
  EXPECT_EQ(names_in(ws.dir / "sheets"), std::set<std::string>{"game.png"});
  // A part of the image is drawn as its archives, on a sheet named after the image.
  const ProgramRun part = spa({"sheet", ws.rom + "#a/0/2/9", "-o", ws.dir / "part.png"});
  EXPECT_EQ(part.out, "Sheet: 3 textures of 2 archives saved as " + (ws.dir / "part.png") + "\n");
  // The glob matches the folder data/effect, which stands for the archives in it. The file name
  // still comes from the image and not from the pattern.
  const ProgramRun glob = spa({"sheet", ws.rom + "#data/*/", "-o", ws.dir / "parts/"});
  EXPECT_EQ(glob.exit_code, 0) << glob.err;
  EXPECT_EQ(names_in(ws.dir / "parts"), std::set<std::string>{"game.png"});
}

TEST(CliRom, ExportAllThenImportAllOfAWholeRomGivesTheSameBytes) {
  RomWorkspace ws;
  const ProgramRun exported = spa({"export-all", ws.rom, "-o", ws.dir / "pngs"});
  ASSERT_EQ(exported.exit_code, 0) << exported.err;
  // The folders repeat the paths in the image. A NARC becomes a folder with a four-digit folder
  // for each particle archive, and a loose archive becomes a folder that keeps its extension, so
  // fire.spa is a directory here.
  EXPECT_EQ(names_in(ws.dir / "pngs"),
            (std::set<std::string>{
                "a", "a/0", "a/0/2", "a/0/2/9", "a/0/2/9/0000", "a/0/2/9/0000/texture_00.png",
                "a/0/2/9/0000/texture_01.png", "a/0/2/9/0002", "a/0/2/9/0002/texture_00.png", "data",
                "data/effect", "data/effect/fire.spa", "data/effect/fire.spa/texture_00.png",
                "data/effect/fire.spa/texture_01.png", "data/effect/fire.spa/texture_02.png"}));
  EXPECT_THAT(exported.out, HasSubstr("Exported: 6 textures saved"));
  // No --original-palette is needed: a PNG that still shows what the texture shows counts as
  // unchanged, and its archive is left as it was.
  const ProgramRun imported = spa({"import-all", ws.rom, ws.dir / "pngs", "-o", ws.dir / "back.nds"});
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  EXPECT_THAT(imported.out, HasSubstr("0 textures imported, 6 unchanged, 0 refused"));
  EXPECT_EQ(read_whole_file(ws.dir / "back.nds"), ws.rom_bytes);
}

TEST(CliRom, ImportAllOfAWholeRomChangesOnlyTheArchivesItsPngsChange) {
  RomWorkspace ws;
  ASSERT_EQ(spa({"export-all", ws.rom, "-o", ws.dir / "pngs"}).exit_code, 0);
  // The only edited PNG is that of a/0/2/9#2, so the other five textures must count as unchanged.
  write_file(ws.dir / "pngs/a/0/2/9/0002/texture_00.png",
             encode_png_rgba(solid_image(8, 8, {0, 255, 0, 255})));
  const ProgramRun run = spa({"import-all", ws.rom, ws.dir / "pngs", "-o", ws.dir / "out.nds"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("1 texture imported, 5 unchanged, 0 refused"));
  const std::string out = ws.dir / "out.nds";
  // particle_archive builds the same bytes for the same count, so a new one serves as the original
  // to compare with.
  EXPECT_EQ(archive_in(out, "a/0/2/9#0"), particle_archive(2));
  EXPECT_EQ(archive_in(out, "data/effect/fire.spa"), particle_archive(3));
  EXPECT_NE(archive_in(out, "a/0/2/9#2"), particle_archive(1));
  // Exports from the written image by operand, so the check also shows that the image can still be
  // opened and its archive found.
  ASSERT_EQ(spa({"export", out + "#a/0/2/9#2", "0", ws.dir / "check.png"}).exit_code, 0);
  EXPECT_EQ(decode_png(read_whole_file(ws.dir / "check.png")).rgba.pixels,
            solid_image(8, 8, {0, 255, 0, 255}).pixels);
}

TEST(CliRom, ImportAllOfAWholeRomIsAllOrNothing) {
  RomWorkspace ws;
  ASSERT_EQ(spa({"export-all", ws.rom, "-o", ws.dir / "pngs"}).exit_code, 0);
  // Two edits, one that cannot be taken because a 16x8 image does not fit an 8x8 texture, and one
  // in another archive that could. The good one must not be written either, which is what "1 of 2"
  // and the missing output show.
  write_file(ws.dir / "pngs/data/effect/fire.spa/texture_01.png",
             encode_png_rgba(solid_image(16, 8, {1, 2, 3, 255})));
  write_file(ws.dir / "pngs/a/0/2/9/0000/texture_00.png",
             encode_png_rgba(solid_image(8, 8, {0, 255, 0, 255})));
  const std::string out = ws.dir / "out.nds";
  const ProgramRun run = spa({"import-all", ws.rom, ws.dir / "pngs", "-o", out});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.err, HasSubstr("1 of 2 imports failed; nothing was written"));
  EXPECT_FALSE(fs::exists(out));

  const ProgramRun none = spa({"import-all", ws.rom, ws.dir / "in.png", "-o", out});
  EXPECT_THAT(none.err, HasSubstr("is not a folder"));
  // An empty folder is refused rather than taken as an import without changes, which would write a
  // copy of the image.
  fs::create_directory(ws.dir / "empty");
  const ProgramRun no_folder = spa({"import-all", ws.rom, ws.dir / "empty", "-o", out});
  EXPECT_EQ(no_folder.exit_code, 1);
  EXPECT_THAT(no_folder.err, HasSubstr("no folder for any of the 3 particle archives of " + ws.rom));
  EXPECT_FALSE(fs::exists(out));
}

TEST(CliRom, ImportAllNamesEveryFolderAndPngNoArchiveTakes) {
  RomWorkspace ws;
  const std::string pngs = ws.dir / "pngs", out = ws.dir / "out.nds";
  ASSERT_EQ(spa({"export-all", ws.rom, "-o", pngs}).exit_code, 0);
  // The member folder renamed 000 for 0000, with its edit in it: lost without a word before.
  fs::rename(pngs + "/a/0/2/9/0000", pngs + "/a/0/2/9/000");
  write_file(pngs + "/a/0/2/9/000/texture_00.png", encode_png_rgba(solid_image(8, 8, {0, 255, 0, 255})));
  // A PNG beside the archives' folders, and below it an empty folder `fire` that lacks the .spa of
  // the archive's name. Neither is a place an export would use.
  write_file(pngs + "/data/stray.png", encode_png_rgba(solid_image(8, 8, {0, 255, 0, 255})));
  fs::create_directories(pngs + "/data/effect/fire");
  // The warnings come in path order. For a folder that fits no archive the folder alone is named,
  // not the PNGs in it, so there are 3 entries although 000 holds two files.
  const std::vector<std::string> warnings = {
      "warning: " + pngs + "/a/0/2/9/000: no particle archive of " + ws.rom + " is there\n",
      "warning: " + pngs + "/data/effect/fire: no particle archive of " + ws.rom + " is there\n",
      "warning: " + pngs + "/data/stray.png: no particle archive of " + ws.rom + " is there\n"};
  const ProgramRun run = spa({"import-all", ws.rom, pngs, "-o", out});
  // Fails because nothing was imported while entries were left over. The missing folder 0000 is no
  // error in itself, and an import in which everything is unchanged and used ends with 0.
  EXPECT_EQ(run.exit_code, 1);
  std::string expected;
  for (const auto& line : warnings) expected += line;
  EXPECT_EQ(run.err, expected + "quibor-spa: nothing was imported, and 3 entries in " + pngs +
                         " were not used; nothing was written\n");
  EXPECT_FALSE(fs::exists(out));

  // With an edit imported the rest is still named, and the image written.
  write_file(pngs + "/a/0/2/9/0002/texture_00.png", encode_png_rgba(solid_image(8, 8, {0, 0, 255, 255})));
  const ProgramRun some = spa({"import-all", ws.rom, pngs, "-o", out});
  EXPECT_EQ(some.exit_code, 0) << some.err;
  // The same three warnings and no closing error line: leftovers do not stop an import that has
  // something to write.
  EXPECT_EQ(some.err, expected);
  EXPECT_TRUE(fs::exists(out));
}

// A ROM image whose paths climb out of the folder must not write there.
TEST(CliRom, ExportAllWritesNothingOutsideItsFolder) {
  TempDir dir;
  const std::string rom = dir / "odd.nds";
  // Exported to out/pngs, the first path would land in `out`, one level up. The test lists `out`
  // rather than `pngs`, so a stray folder there would be seen.
  write_file(rom,
             RomBuilder().file("../up.spa", particle_archive(1)).file("ok.spa", particle_archive(1)).build());
  const ProgramRun run = spa({"export-all", rom, "-o", dir / "out/pngs"});
  // The refused archive makes the command fail, yet ok.spa is still exported: unlike import-all,
  // an export keeps what it could do.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.err, HasSubstr("../up.spa: its path in the ROM image cannot be a folder"));
  EXPECT_THAT(run.out, ::testing::EndsWith("\nExported: 1 texture saved\n"));
  EXPECT_EQ(names_in(dir / "out"),
            (std::set<std::string>{"pngs", "pngs/ok.spa", "pngs/ok.spa/texture_00.png"}));
}

// A NARC, a folder or a glob in a ROM image is exported into the folders the whole ROM image's
// export uses, and imported from them into the image itself: unchanged PNGs give the same bytes.
TEST(CliRom, ANarcFolderOrGlobInARomIsExportedAndImportedAsTheWholeRomIs) {
  const std::set<std::string> narc = {"a",
                                      "a/0",
                                      "a/0/2",
                                      "a/0/2/9",
                                      "a/0/2/9/0000",
                                      "a/0/2/9/0000/texture_00.png",
                                      "a/0/2/9/0000/texture_01.png",
                                      "a/0/2/9/0002",
                                      "a/0/2/9/0002/texture_00.png"};
  const std::set<std::string> loose = {"data",
                                       "data/effect",
                                       "data/effect/fire.spa",
                                       "data/effect/fire.spa/texture_00.png",
                                       "data/effect/fire.spa/texture_01.png",
                                       "data/effect/fire.spa/texture_02.png"};
  const struct {
    std::string path;
    std::set<std::string> files;
    std::string summary;
  } cases[] = {
      {"a/0/2/9", narc, "0 textures imported, 3 unchanged, 0 refused"},
      {"/a/0/*", narc, "0 textures imported, 3 unchanged, 0 refused"},
      {"a/?/2/9", narc, "0 textures imported, 3 unchanged, 0 refused"},
      {"data/effect", loose, "0 textures imported, 3 unchanged, 0 refused"},
      {"data/effect/", loose, "0 textures imported, 3 unchanged, 0 refused"},
      {"data/**", loose, "0 textures imported, 3 unchanged, 0 refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Made anew for each case, because the import below writes over the image it reads.
    RomWorkspace ws;
    const std::string operand = ws.rom + "#" + c.path;
    const ProgramRun exported = spa({"export-all", operand, "-o", ws.dir / "pngs"});
    ASSERT_EQ(exported.exit_code, 0) << exported.err;
    EXPECT_EQ(names_in(ws.dir / "pngs"), c.files);
    // Input and output are the same file, so the image must be read completely before it is
    // replaced. With --quiet the summary is all that is printed, which allows an exact comparison.
    const ProgramRun imported = spa({"import-all", "--quiet", operand, ws.dir / "pngs", "-o", ws.rom});
    ASSERT_EQ(imported.exit_code, 0) << imported.err;
    EXPECT_EQ(imported.out, c.summary + "\n");
    EXPECT_EQ(read_whole_file(ws.rom), ws.rom_bytes);
  }

  // From the whole image's export, the NARC takes its own PNGs; the other folders are no edits left over.
  RomWorkspace ws;
  ASSERT_EQ(spa({"export-all", ws.rom, "-o", ws.dir / "pngs"}).exit_code, 0);
  write_file(ws.dir / "pngs/a/0/2/9/0002/texture_00.png",
             encode_png_rgba(solid_image(8, 8, {0, 255, 0, 255})));
  // An edit in an archive the operand does not name. It must be passed over without a warning, as
  // its folder belongs to another archive of the image, and fire.spa must keep its bytes.
  write_file(ws.dir / "pngs/data/effect/fire.spa/texture_00.png",
             encode_png_rgba(solid_image(8, 8, {0, 255, 0, 255})));
  const ProgramRun run = spa({"import-all", ws.rom + "#a/0/2/9", ws.dir / "pngs", "-o", ws.rom});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The counts cover the NARC's 3 textures, not the 6 PNGs in the folder.
  EXPECT_THAT(run.out, HasSubstr("1 texture imported, 2 unchanged, 0 refused"));
  EXPECT_NE(archive_in(ws.rom, "a/0/2/9#2"), particle_archive(1));
  EXPECT_EQ(archive_in(ws.rom, "data/effect/fire.spa"), particle_archive(3));

  // Where one archive is asked for, a glob that names one is that archive.
  const ProgramRun one = spa({"palette", ws.rom + "#/**/f?re.spa", "0"});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  // palette takes a single archive, so the pattern is accepted because exactly one path fits
  // f?re.spa.
  EXPECT_EQ(one.out, spa({"palette", ws.rom + "#data/effect/fire.spa", "0"}).out);

  // What names nothing says so, and writes nothing.
  const struct {
    // A pattern without a match, a folder that exists but holds no particle archive, and a folder
    // that does not exist each get their own message.
    std::string path;
    std::string message;
  } nothing[] = {
      {"x/*", "x/*: no particle archive of the ROM image matches x/*"},
      {"msg/", "msg/: the folder msg holds no particle archive"},
      {"nope/", "nope/: the ROM image has no folder nope"},
  };
  for (const auto& c : nothing) {
    SCOPED_TRACE(c.path);
    const ProgramRun refused = spa({"export-all", ws.rom + "#" + c.path, "-o", ws.dir / "none"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, "quibor-spa: " + ws.rom + "#" + c.message + "\n");
    // The output folder itself must not be created when there is nothing to put in it.
    EXPECT_FALSE(fs::exists(ws.dir / "none"));
  }
}

// recolor of several archives of one ROM image changes each as recolor of it alone does, and
// writes the image once; archives of two files are refused, with nothing written.
TEST(CliRom, RecolorOfSeveralArchivesWritesTheirImageOnce) {
  RomWorkspace ws;
  const std::string out = ws.dir / "out.nds";
  // The second operand starts with a slash, but the output names it without one, as the checks
  // below expect.
  const ProgramRun run =
      spa({"recolor", ws.rom + "#a/0/2/9", ws.rom + "#/data/effect/fire.spa", "--hue", "120", "-o", out});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr(ws.rom + "#a/0/2/9#2: Recolor: texture 0: slots 0-15\n"));
  // All 16 slots of each palette hold the same saturated colour, so the shift changes 3 * 16 = 48
  // of them.
  EXPECT_THAT(run.out,
              HasSubstr(ws.rom + "#data/effect/fire.spa: Recolor: 48 slots changed in 3 textures\n"));
  // The position of the first match equals that of the last only if "Saved: " does not occur
  // twice.
  EXPECT_EQ(run.out.find("Saved: "), run.out.rfind("Saved: "));
  for (const char* archive : {"a/0/2/9#0", "a/0/2/9#2", "data/effect/fire.spa"}) {
    SCOPED_TRACE(archive);
    const std::string alone = ws.dir / "alone.nds";
    // Starts from the untouched image each time, so `alone` holds one recoloured archive, which is
    // then compared with the same archive in the combined result.
    ASSERT_EQ(spa({"recolor", ws.rom + "#" + archive, "--hue", "120", "-o", alone}).exit_code, 0);
    EXPECT_EQ(archive_in(out, archive), archive_in(alone, archive));
    // Shows that the shift had an effect; without it, two unchanged archives would pass as equal.
    EXPECT_NE(archive_in(out, archive), archive_in(ws.rom, archive));
  }
  EXPECT_EQ(read_whole_file(out).size(), ws.rom_bytes.size());

  write_file(ws.dir / "fx.spa", particle_archive(1));
  const std::string none = ws.dir / "none.nds";
  // Two operands from different files cannot share the one output, so the command is refused
  // before either is written.
  const ProgramRun two_files =
      spa({"recolor", ws.rom + "#a/0/2/9#0", ws.dir / "fx.spa", "--hue", "9", "-o", none});
  EXPECT_EQ(two_files.exit_code, 1);
  EXPECT_THAT(two_files.err, HasSubstr("lie in different files, and one file is written"));
  EXPECT_FALSE(fs::exists(none));
}

#ifndef _WIN32  // a pseudo-terminal
// The steps of the bars drawn on standard error ("] 1/3 "), as done/total; a bar drawn again
// after a line is one step.
std::vector<std::pair<int, int>> bar_steps(const std::string& err) {
  std::vector<std::pair<int, int>> steps;
  // Kept in a named variable because the iterators hold a pointer to it and it must outlive them.
  const std::regex step(R"(\] (\d+)/(\d+) )");
  for (auto it = std::sregex_iterator(err.begin(), err.end(), step); it != std::sregex_iterator(); ++it) {
    const std::pair<int, int> drawn(std::stoi((*it)[1]), std::stoi((*it)[2]));
    // Drops a step equal to the one before it: 0/3, 0/3, 1/3 gives two steps. A bar that started
    // again would still show, as 0/3 after a later step.
    if (steps.empty() || steps.back() != drawn) steps.push_back(drawn);
  }
  return steps;
}

TEST(CliRom, AJobOverARomImageDrawsOneBarOverAllItsArchivesOnATerminal) {
  RomWorkspace ws;
  const std::string out = ws.dir / "out", other = ws.dir / "other.spa";
  write_file(other, particle_archive(1));
  // Supplies the folder that the import-all case reads.
  ASSERT_EQ(spa({"export-all", ws.rom, "-o", out}).exit_code, 0);
  const struct {
    std::vector<std::string> args;
    int archives;
  } cases[] = {
      {{"export-all", ws.rom, "-o", ws.dir / "again", "--force"}, 3},
      {{"export-all", ws.rom, other, "-o", ws.dir / "both"}, 4},
      {{"import-all", ws.rom, out, "-o", ws.dir / "edited.nds"}, 3},
      {{"sheet", ws.rom, "-o", ws.dir / "sheet.png"}, 3},
      {{"sheet", ws.rom, other, "-o", ws.dir / "sheets/"}, 4},
  };
  RunOptions terminal;
  terminal.stderr_terminal = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ProgramRun run = spa(c.args, terminal);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // Every step of one bar in order, none of a bar started again.
    std::vector<std::pair<int, int>> expected;
    // The bar shows how many archives are done as each one begins, so for three the steps are 0/3,
    // 1/3 and 2/3, and 3/3 is not drawn.
    for (int i = 0; i < c.archives; ++i) expected.emplace_back(i, c.archives);
    EXPECT_EQ(bar_steps(run.err), expected);
    // A carriage return followed by the terminal's code to erase to the end of the line, which
    // removes the bar.
    EXPECT_THAT(run.err, HasSubstr("\r\033[K"));
    // Not on a file.
    EXPECT_TRUE(bar_steps(spa(c.args).err).empty());
  }
}
#endif

}  // namespace
}  // namespace quibor::testing
