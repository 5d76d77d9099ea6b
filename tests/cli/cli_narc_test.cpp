// quibor-spa on particle archives inside NARC files: FILE#N in every command that takes an
// archive, and a NARC named whole in list, export-all and import-all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "archive/file_io.h"
#include "archive/narc.h"
#include "cli/cli_support.h"
#include "cli/run_program.h"
#include "exchange/png_io.h"
#include "support/archive_builder.h"
#include "support/image_helpers.h"
#include "support/narc_builder.h"

namespace quibor::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Two 8x8 PLTT16 textures in red and white, the second with a palette that runs past the end,
// so an import into it grows the archive.
Bytes particle_archive(std::uint16_t second_color) {
  // Slot 1 is red (0x001F) and slot 2 white (0x7FFF). `second_color` fills slot 3, which no texel
  // uses, so archives built with different values show the same pictures and still differ in
  // bytes.
  const Bytes palette =
      words({0x0000, 0x001F, 0x7FFF, second_color, 0x03E0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  BlockLayout grows;
  grows.tex_param = make_tex_param(TextureFormat::pltt16, 8, 8);
  grows.texels = repeat(32, 0x21);
  grows.palette = Bytes(palette.begin(), palette.begin() + 8);
  // The declared length stays at 32 bytes while 8 are stored, so slots 4 to 15 lie beyond the end
  // of this last block.
  grows.pal_len = 32;
  return as_particle_archive(
      ArchiveBuilder()
          .block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x12), palette)
          .block(grows)
          .build());
}

RgbaImage striped(Rgba a, Rgba b) {
  return painted_image(8, 8, [&](std::uint32_t x, std::uint32_t) { return x % 2 == 0 ? a : b; });
}

// Lists folders as well as files. generic_string gives forward slashes on Windows too, and the set
// removes the unspecified order in which a directory is walked. A missing `folder` throws.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.insert(fs::relative(entry.path(), folder).generic_string());
  return names;
}

// Member 0 and 2 are particle archives, member 1 is not.
struct NarcWorkspace {
  // Declared first because the paths below are built from it, and members are initialised in order
  // of declaration.
  TempDir dir;
  // The two archives agree in size and pictures and differ in slot 3 of their palettes, so a
  // command that took the wrong one shows up in the bytes, not in the texture count.
  std::vector<Bytes> members = {particle_archive(0x5294), repeat(7, 0x44), particle_archive(0x7C00)};
  Bytes narc_bytes =
      NarcBuilder().alignment(4).member(members[0]).member(members[1]).member(members[2]).build();
  std::string narc = dir / "a029.narc";
  std::string plain = dir / "member.spa";
  // `plain` gets the bytes of member 2, so NARC#2 and that file are two names for one archive. The
  // PNG matches the textures' 8x8 size, and the hex palette holds one colour, green.
  NarcWorkspace() {
    write_file(narc, narc_bytes);
    write_file(plain, members[2]);
    write_png(dir / "in.png", striped({0, 0, 255, 255}, {255, 255, 0, 255}));
    write_file(dir / "in.hex", {'#', '0', '0', 'F', 'F', '0', '0', '\n'});
  }
  static void write_png(const std::string& path, const RgbaImage& image) {
    write_file(path, encode_png_rgba(image));
  }

  // The members of a NARC file, each checked against the original but `changed`.
  std::vector<Bytes> members_of(const std::string& path) const {
    // Copies the members out, so they outlive `file`. Comparing the resulting vectors checks the
    // members' number, order and bytes, but not the container's tables or padding.
    const Bytes file = read_whole_file(path);
    const Narc layout = read_narc(file);
    std::vector<Bytes> out;
    for (std::size_t i = 0; i < layout.members.size(); ++i) out.push_back(narc_member(file, layout, i));
    return out;
  }
};

// Each command on NARC#2 does what it does on the member cut out as a file: the same output,
// the same files, and a written NARC whose member 2 is the archive the plain command wrote.
TEST(CliNarc, AMemberNamedAsFileHashNActsAsTheMemberItself) {
  enum class Writes { nothing, png, archive, folder, sheet };
  struct Case {
    std::vector<std::string> args;  // "ARCHIVE" and "OUT" are filled in
    Writes writes;
  };
  // `png` marks a single output file that must match byte for byte, which is why the ACT palette
  // carries it too. DONOR is member 0, whose slot 3 differs from that of member 2, so copying a
  // palette from it does change something.
  const Case cases[] = {
      {{"list", "ARCHIVE"}, Writes::nothing},
      {{"palette", "ARCHIVE", "1"}, Writes::nothing},
      {{"info", "ARCHIVE"}, Writes::nothing},
      {{"diff", "ARCHIVE", "ARCHIVE"}, Writes::nothing},
      {{"sheet", "ARCHIVE", "-o", "OUT"}, Writes::sheet},
      {{"export", "ARCHIVE", "1", "OUT"}, Writes::png},
      {{"export-all", "ARCHIVE", "-o", "OUT"}, Writes::folder},
      {{"set-color", "ARCHIVE", "0", "3", "#FF8000", "-o", "OUT"}, Writes::archive},
      {{"import", "ARCHIVE", "1", "IN", "-o", "OUT"}, Writes::archive},
      {{"import", "ARCHIVE", "0", "IN", "-o", "OUT", "--original-palette"}, Writes::archive},
      {{"palette", "ARCHIVE", "0", "--format", "act", "-o", "OUT"}, Writes::png},
      {{"set-palette", "ARCHIVE", "0", "PAL", "-o", "OUT"}, Writes::archive},
      {{"copy-palette", "ARCHIVE", "0", "1", "-o", "OUT", "--from-archive", "DONOR"}, Writes::archive},
      {{"recolor", "ARCHIVE", "-o", "OUT", "--hue", "90"}, Writes::archive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    NarcWorkspace ws;
    const auto args_for = [&](const std::string& archive, const std::string& out) {
      std::vector<std::string> args;
      for (const auto& a : c.args) {
        // Placeholders are matched as whole arguments, so both operands of diff become the same
        // archive, and slot numbers and options pass through as they are.
        const std::string replaced = a == "ARCHIVE" ? archive
                                     : a == "OUT"   ? out
                                     : a == "IN"    ? ws.dir / "in.png"
                                     : a == "PAL"   ? ws.dir / "in.hex"
                                     : a == "DONOR" ? ws.narc + "#0"
                                                    : a;
        args.push_back(replaced);
      }
      return args;
    };
    const ProgramRun plain = spa(args_for(ws.plain, ws.dir / "plain.out"));
    const ProgramRun member = spa(args_for(ws.narc + "#2", ws.dir / "narc.out"));
    // The plain run is the yardstick: if it fails there is nothing to compare with, and the test
    // ends here.
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_EQ(member.exit_code, 0) << member.err;
    if (c.writes == Writes::nothing) {
      EXPECT_EQ(member.out, plain.out);
    } else if (c.writes == Writes::sheet) {
      // The headings name the archive, so the two sheets differ in them.
      EXPECT_EQ(decode_png(read_whole_file(ws.dir / "narc.out")).rgba.height,
                decode_png(read_whole_file(ws.dir / "plain.out")).rgba.height);
    } else if (c.writes == Writes::png) {
      EXPECT_EQ(read_whole_file(ws.dir / "narc.out"), read_whole_file(ws.dir / "plain.out"));
    } else if (c.writes == Writes::folder) {
      EXPECT_EQ(names_in(ws.dir / "narc.out"), names_in(ws.dir / "plain.out"));
    } else {
      const std::vector<Bytes> expected = {ws.members[0], ws.members[1],
                                           read_whole_file(ws.dir / "plain.out")};
      // Guards the comparison below: if the command changed nothing, a mere copy of the NARC would
      // satisfy it.
      EXPECT_NE(expected[2], ws.members[2]);
      EXPECT_EQ(ws.members_of(ws.dir / "narc.out"), expected);
    }
  }
}

// Named whole, a NARC is edited member by member by the commands that change palettes: each
// particle archive as the command changes it alone, the others kept, the NARC written once.
TEST(CliNarc, PaletteEditsOfAWholeNarcChangeEachMemberAsAloneAndWriteItOnce) {
  const std::vector<std::vector<std::string>> cases = {
      {"set-palette", "ARCHIVE", "0", "PAL", "-o", "OUT"},
      {"copy-palette", "ARCHIVE", "0", "1", "-o", "OUT", "--from-archive", "DONOR"},
      {"recolor", "ARCHIVE", "-o", "OUT", "--hue", "90"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    NarcWorkspace ws;
    // The donor's slot 3, 0x0010, differs from both 0x5294 and 0x7C00, so copying from it alters
    // members 0 and 2 alike. With member 0 as donor, that member would stay the same and the
    // inequality check in the loop would fail.
    write_file(ws.dir / "donor.spa", particle_archive(0x0010));
    const auto args_for = [&](const std::string& archive, const std::string& out) {
      std::vector<std::string> args;
      for (const auto& a : c) {
        args.push_back(a == "ARCHIVE" ? archive
                       : a == "OUT"   ? out
                       : a == "PAL"   ? ws.dir / "in.hex"
                       : a == "DONOR" ? ws.dir / "donor.spa"
                                      : a);
      }
      return args;
    };
    const ProgramRun whole = spa(args_for(ws.narc, ws.dir / "whole.narc"));
    ASSERT_EQ(whole.exit_code, 0) << whole.err;
    EXPECT_THAT(whole.out, HasSubstr(ws.narc + "#0: "));
    EXPECT_THAT(whole.out, HasSubstr(ws.narc + "#2: "));
    // The first and last positions agree only if the text does not occur twice, which is how a
    // second save would show.
    EXPECT_EQ(whole.out.find("Saved: "), whole.out.rfind("Saved: "));
    std::vector<Bytes> expected = ws.members;
    for (const std::size_t member : {0u, 2u}) {
      // Each lone run starts from the untouched NARC and writes its own file, so the edits do not
      // pile up. One member is then taken from each result, and member 1 keeps its original bytes
      // in `expected`.
      const std::string alone = ws.dir / ("alone" + std::to_string(member) + ".narc");
      ASSERT_EQ(spa(args_for(ws.narc + "#" + std::to_string(member), alone)).exit_code, 0);
      expected[member] = ws.members_of(alone)[member];
      EXPECT_NE(expected[member], ws.members[member]);
    }
    EXPECT_EQ(ws.members_of(ws.dir / "whole.narc"), expected);
  }
}

// Member 1 is listed rather than skipped, so the numbers printed are the ones to write after the
// #.
TEST(CliNarc, ListAndInfoOfAWholeNarcNameEveryMember) {
  NarcWorkspace ws;
  for (const char* command : {"list", "info"}) {
    SCOPED_TRACE(command);
    const ProgramRun run = spa({command, ws.narc});
    EXPECT_EQ(run.exit_code, 0);
    // The 184 bytes are 16 for the archive, 96 for the first block and 72 for the second, which
    // stores 8 palette bytes in place of 32.
    EXPECT_EQ(run.out,
              "Member 0000       184 bytes    2 textures\n"
              "Member 0001         7 bytes    not a particle archive\n"
              "Member 0002       184 bytes    2 textures\n");
  }
  // A member that is not a particle archive has no `textures` key in the JSON.
  EXPECT_THAT(spa({"info", "--json", ws.narc}).out,
              HasSubstr("{\"index\": 1, \"size\": 7, \"particle_archive\": false},\n"
                        "  {\"index\": 2, \"size\": 184, \"particle_archive\": true, \"textures\": 2}"));
}

TEST(CliNarc, MembersThatCannotBeOpenedAreRefusedAndNothingIsWritten) {
  NarcWorkspace ws;
  const std::string out = ws.dir / "out.narc";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The NARC has members 0 to 2, so #3 is the first index past the end. For the missing file just
  // its name is expected, not the wording of the error.
  const Case cases[] = {
      {{"palette", ws.narc, "0"}, "is a NARC: name one of its particle archives as " + ws.narc + "#N"},
      {{"set-color", ws.narc + "#1", "0", "1", "#FF0000", "-o", out},
       "Member 1 of the NARC is not a particle archive."},
      {{"list", ws.narc + "#3"}, "The NARC has 3 members; there is no member 3."},
      {{"list", ws.dir / "missing.narc#0"}, "missing.narc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ProgramRun run = spa(c.args);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST(CliNarc, AFileWhoseNameEndsInHashNIsTakenWhole) {
  NarcWorkspace ws;
  // A particle archive whose name looks like an operand. Cut at the #, it would mean member 2 of a
  // file `odd` that does not exist, so the full name has to be taken as a file.
  const std::string odd = ws.dir / "odd#2";
  write_file(odd, ws.members[0]);
  const ProgramRun run = spa({"list", odd});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, spa({"list", ws.narc + "#0"}).out);
}

TEST(CliNarc, ANarcWhoseNameHoldsAHashOpensTheMemberAfterTheLast) {
  NarcWorkspace ws;
  fs::create_directory(ws.dir / "fx");
  // With #0 added the operand holds two # signs and must be cut at the last one. Cut at the first,
  // it would name a file `a` and leave `b.narc#0` as the member.
  const std::string hashed = ws.dir / "fx/a#b.narc";
  write_file(hashed, ws.narc_bytes);
  const ProgramRun run = spa({"list", hashed + "#0"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, spa({"list", ws.narc + "#0"}).out);
}

TEST(CliNarc, ExportAllThenImportAllOfAWholeNarcGivesTheSameBytes) {
  NarcWorkspace ws;
  const ProgramRun exported = spa({"export-all", ws.narc, "-o", ws.dir / "pngs"});
  ASSERT_EQ(exported.exit_code, 0) << exported.err;
  // The folders are the NARC's name without its extension, then the member index in four digits.
  // Member 1 gets none, and the numbering does not close up over it.
  EXPECT_EQ(
      names_in(ws.dir / "pngs"),
      (std::set<std::string>{"a029", "a029/0000", "a029/0000/texture_00.png", "a029/0000/texture_01.png",
                             "a029/0002", "a029/0002/texture_00.png", "a029/0002/texture_01.png"}));
  EXPECT_THAT(exported.out, HasSubstr("Exported: 4 textures saved"));
  // import-all accepts the export folder or the NARC's own folder inside it.
  for (const std::string& dir : {ws.dir / "pngs", ws.dir / "pngs/a029"}) {
    SCOPED_TRACE(dir);
    const ProgramRun imported =
        spa({"import-all", ws.narc, dir, "-o", ws.dir / "back.narc", "--original-palette"});
    ASSERT_EQ(imported.exit_code, 0) << imported.err;
    EXPECT_THAT(imported.out, HasSubstr("0 textures imported, 4 unchanged, 0 refused"));
    // Compares the whole container, so its offsets and padding must come back the same too.
    EXPECT_EQ(read_whole_file(ws.dir / "back.narc"), ws.narc_bytes);
  }
}

TEST(CliNarc, ImportAllOfAWholeNarcChangesMembersAndGrowsOne) {
  NarcWorkspace ws;
  ASSERT_EQ(spa({"export-all", ws.narc, "-o", ws.dir / "pngs"}).exit_code, 0);
  NarcWorkspace::write_png(ws.dir / "pngs/a029/0002/texture_01.png",
                           striped({0, 255, 0, 255}, {0, 0, 255, 255}));
  const ProgramRun run = spa({"import-all", ws.narc, ws.dir / "pngs", "-o", ws.dir / "out.narc"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<Bytes> members = ws.members_of(ws.dir / "out.narc");
  EXPECT_EQ(members[0], ws.members[0]);
  EXPECT_EQ(members[1], ws.members[1]);
  EXPECT_GT(members[2].size(), ws.members[2].size());  // its palette ran past the end
  // Reads the grown archive back through a plain export. Channels of 0 and 255 survive the 5 bits
  // a palette colour has for each, so the pixels must match exactly.
  write_file(ws.dir / "grown.spa", members[2]);
  ASSERT_EQ(spa({"export", ws.dir / "grown.spa", "1", ws.dir / "check.png"}).exit_code, 0);
  EXPECT_EQ(decode_png(read_whole_file(ws.dir / "check.png")).rgba.pixels,
            striped({0, 255, 0, 255}, {0, 0, 255, 255}).pixels);
}

TEST(CliNarc, ImportAllOfAWholeNarcIsAllOrNothing) {
  NarcWorkspace ws;
  ASSERT_EQ(spa({"export-all", ws.narc, "-o", ws.dir / "pngs"}).exit_code, 0);
  // The texture is 8x8, so a 16x8 image is refused. The three unchanged PNGs do not count as
  // imports, hence "1 of 1" in the message.
  NarcWorkspace::write_png(ws.dir / "pngs/a029/0002/texture_00.png", solid_image(16, 8, {1, 2, 3, 255}));
  const std::string out = ws.dir / "out.narc";
  const ProgramRun run = spa({"import-all", ws.narc, ws.dir / "pngs", "-o", out});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.err, HasSubstr("1 of 1 imports failed; nothing was written"));
  EXPECT_FALSE(fs::exists(out));

  // The workspace folder holds `pngs`, but neither `a029` nor a numbered folder directly. The
  // message counts the 2 particle archives, not the 3 members.
  const ProgramRun none = spa({"import-all", ws.narc, ws.dir.path().string(), "-o", out});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_THAT(none.err, HasSubstr("no NNNN folder for the 2 particle archives of " + ws.narc));
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace quibor::testing
