// quibor-spa as people use it every day on game files: each table is one promise, each row a
// command line a person would type.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/file_io.h"
#include "archive/utf8_path.h"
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
using ::testing::StartsWith;

// Two 8x8 textures: PLTT16 with four slots in use, DIRECT.
Bytes two_textures() {
  Bytes direct;
  // 64 texels of two bytes each. 0x1F 0x00 is the little-endian word 0x001F, full red, since red
  // sits in the lowest five bits.
  for (int i = 0; i < 64; ++i) direct.insert(direct.end(), {0x1F, 0x00});
  return ArchiveBuilder()
      .block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x21),
             words({0x0000, 0x001F, 0x7FFF, 0x03E0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))
      .block(make_tex_param(TextureFormat::direct, 8, 8), direct)
      .build();
}

// A folder with fx.spa (two_textures), red.png (8x8 red), fire.gpl (two colours) and the PNGs
// of fx.spa's export-all in pngs/, texture 0 repainted red.
struct Files {
  // Must stay the first member: members are initialised in the order they are declared, and the
  // paths below are built from dir.
  TempDir dir;
  std::string fx = dir / "fx.spa";
  std::string png = dir / "red.png";
  std::string gpl = dir / "fire.gpl";
  std::string pngs = dir / "pngs";
  // Runs after the paths are set. The folder pngs has to exist before the PNG is written into it;
  // the number in texture_00.png ties the image to texture 0.
  Files() {
    write_file(fx, two_textures());
    write_png_file(png, solid_image(8, 8, {255, 0, 0, 255}));
    write_file(gpl, "GIMP Palette\n255 0 0\n0 0 255\n");
    fs::create_directories(pngs);
    write_png_file(pngs + "/texture_00.png", solid_image(8, 8, {255, 0, 0, 255}));
  }
};

// Another name for `target`: a symbolic link, or on Windows, where making one needs rights a
// user seldom has, a hard link.
void make_link(const std::string& target, const std::string& link) {
#ifdef _WIN32
  fs::create_hard_link(target, link);
#else
  fs::create_symlink(target, link);
#endif
}

TEST(CliOutputs, NoOutputMayBeAnInput) {
  Files f;
  const std::string other = f.dir / "other.spa", link = f.dir / "link.spa", hard = f.dir / "hard.spa";
  const std::string png_link = f.dir / "link.png", sheets = f.dir / "sheets/";
  const std::string in_folder = f.dir / "out/texture_00.png";
  write_file(other, two_textures());
  make_link(f.fx, link);
  fs::create_hard_link(f.fx, hard);
  make_link(f.png, png_link);
  fs::create_directories(f.dir / "sheets");
  write_file(f.dir / "sheets/fx.png", two_textures());
  fs::create_directories(f.dir / "out");
  write_file(in_folder, two_textures());
  // Of many archives exported, the second texture of the first would land on the second archive.
  fs::create_directories(f.dir / "many/fx");
  fs::create_hard_link(other, f.dir / "many/fx/texture_01.png");
  struct Case {
    std::vector<std::string> args;
    std::string refused;  // the input named in the refusal; "" when the command may write
  };
  const std::vector<Case> cases = {
      {{"export", f.fx, "0", f.fx}, f.fx},
      {{"export", f.fx, "0", link}, f.fx},
      {{"export", f.fx, "0", hard}, f.fx},
      {{"export", f.fx + "#0", "0", f.fx}, f.fx},
      {{"palette", f.fx, "0", "-o", link}, f.fx},
      {{"palette", f.fx, "0", "--format", "act", "-o", f.fx}, f.fx},
      {{"sheet", f.fx, other, "-o", other}, other},
      {{"sheet", f.dir / "sheets/fx.png", "-o", sheets}, f.dir / "sheets/fx.png"},
      {{"export-all", in_folder, "-o", f.dir / "out"}, in_folder},
      {{"export-all", f.fx, "-o", f.fx}, f.fx},
      {{"export-all", f.fx, other, "-o", f.dir / "many"}, other},
      {{"export", f.fx, "0", f.dir / "pngs/../fx.spa"}, f.fx},
      {{"import", f.fx, "0", png_link, "-o", f.png}, png_link},
      {{"set-palette", f.fx, "0", f.gpl, "-o", f.gpl}, f.gpl},
      {{"copy-palette", f.fx, "0", "0", "--from-archive", other, "-o", other}, other},
      {{"import-all", f.fx, f.pngs, "-o", f.pngs + "/texture_00.png"}, f.pngs + "/texture_00.png"},
      // An archive given as its own -o is edited in place.
      {{"import", f.fx, "0", f.png, "-o", link}, ""},
      {{"set-color", hard, "0", "1", "#00FF00", "-o", f.fx}, ""},
      {{"copy-palette", f.fx, "0", "0", "--from-archive", link, "-o", f.fx}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::pair<std::string, Bytes>> inputs;
    for (const auto& path : {f.fx, other, f.png, f.gpl, f.pngs + "/texture_00.png", in_folder}) {
      inputs.emplace_back(path, read_whole_file(path));
    }
    const ProgramRun run = spa(c.args);
    if (!c.refused.empty()) {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_THAT(run.err, HasSubstr("refusing to write "));
      EXPECT_THAT(run.err, HasSubstr(": it is the input " + c.refused + "\n"));
      EXPECT_EQ(run.out, "");
      for (const auto& [path, bytes] : inputs) EXPECT_EQ(read_whole_file(path), bytes) << path;
    } else {
      EXPECT_EQ(run.exit_code, 0) << run.err;
    }
  }
#ifndef _WIN32
  EXPECT_TRUE(fs::is_symlink(link));
#endif
}

TEST(CliOutputs, EditedPngsAndReadOnlyFilesAreNotReplacedWithoutAWord) {
  Files f;
  const std::string out = f.dir / "out", edited = f.dir / "out/texture_00.png";
  ASSERT_EQ(spa({"export-all", f.fx, "-o", out}).exit_code, 0);
  const Bytes exported = read_whole_file(edited);
  // Written again as it was: nothing is lost, so nothing is refused.
  EXPECT_EQ(spa({"export-all", f.fx, "-o", out}).exit_code, 0);
  write_png_file(edited, solid_image(8, 8, {255, 0, 0, 255}));
  const Bytes red = read_whole_file(edited);
  const ProgramRun refused = spa({"export-all", f.fx, "-o", out});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err,
            "quibor-spa: refusing to replace " + edited +
                ": it shows another image than its texture (edited since?); --force replaces it\n");
  EXPECT_EQ(read_whole_file(edited), red);
  EXPECT_EQ(spa({"export-all", f.fx, "-o", out, "--force"}).exit_code, 0);
  EXPECT_EQ(read_whole_file(edited), exported);

  // Of several archives, one with an edited PNG stops the export before any archive is written.
  const std::string second = f.dir / "second.spa", both = f.dir / "both";
  write_file(second, two_textures());
  ASSERT_EQ(spa({"export-all", f.fx, second, "-o", both}).exit_code, 0);
  fs::remove(both + "/fx/texture_00.png");
  write_png_file(both + "/second/texture_01.png", solid_image(8, 8, {255, 0, 0, 255}));
  const ProgramRun many = spa({"export-all", f.fx, second, "-o", both});
  EXPECT_EQ(many.exit_code, 1);
  EXPECT_EQ(many.err, "quibor-spa: " + second + ": refusing to replace " + both +
                          "/second/texture_01.png: it shows another image than its texture (edited since?); "
                          "--force replaces it\n");
  EXPECT_EQ(many.out, "");
  EXPECT_FALSE(fs::exists(both + "/fx/texture_00.png"));

  const Bytes before = read_whole_file(f.fx);
  fs::permissions(f.fx, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const ProgramRun locked = spa({"set-color", f.fx, "0", "1", "#00FF00", "-o", f.fx});
  EXPECT_EQ(locked.exit_code, 1);
  EXPECT_EQ(locked.err, "quibor-spa: " + f.fx + " is read-only.\n");
  EXPECT_EQ(read_whole_file(f.fx), before);
}

// Names in any script reach the program as they are (on Windows through its UTF-16 command
// line, not the local code page) and name the files it writes.
TEST(CliNames, NamesInAnyScriptWorkAsOperandsAndOutputs) {
  TempDir dir;
  for (const std::string name :
       {"caf\xC3\xA9", "\xE3\x83\x86\xE3\x82\xAF\xE3\x82\xB9\xE3\x83\x81\xE3\x83\xA3", "\xCE\xA9mega"}) {
    SCOPED_TRACE(name);
    const std::string archive = dir / (name + ".spa"), out = dir / (name + " out.spa");
    const std::string pngs = dir / (name + " pngs");
    write_whole_file(archive, two_textures());
    const ProgramRun list = spa({"list", archive});
    EXPECT_EQ(list.exit_code, 0) << list.err;
    EXPECT_THAT(list.out, HasSubstr("Texture 01"));
    const ProgramRun color = spa({"set-color", archive, "0", "1", "#00FF00", "-o", out});
    EXPECT_EQ(color.exit_code, 0) << color.err;
    EXPECT_THAT(color.out, HasSubstr("Saved: " + out + "\n"));
    EXPECT_NE(read_whole_file(out), read_whole_file(archive));
    const ProgramRun all = spa({"export-all", archive, "-o", pngs});
    EXPECT_EQ(all.exit_code, 0) << all.err;
    EXPECT_TRUE(fs::exists(utf8_path(pngs + "/texture_01.png")));
  }
}

TEST(CliExits, AFileThatIsNoParticleArchiveIsRefused) {
  Files f;
  const std::string text = f.dir / "notes.txt", empty = f.dir / "empty.spa";
  write_file(text, "# not an archive\n");
  write_file(empty, ArchiveBuilder().build());  // " APS", a count of 0 and nothing else
#ifndef _WIN32                                  // Windows has no pipes in folders
  const std::string pipe = f.dir / "pipe.spa";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);  // no writer: an open that blocks would hang
#endif
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"list", f.png}, 1, "quibor-spa: " + f.png + " is not a particle archive\n"},
      {{"info", text}, 1, "quibor-spa: " + text + " is not a particle archive\n"},
      {{"export-all", f.png, "-o", f.dir / "out"},
       1,
       "quibor-spa: " + f.png + " is not a particle archive\n"},
      {{"sheet", text, "-o", f.dir / "sheet.png"}, 1, "quibor-spa: " + text + " is not a particle archive\n"},
#ifndef _WIN32
      {{"list", pipe},
       1,
       "Open error: Cannot read \"" + pipe + "\": it is not a regular file (a pipe or a device).\n"},
#endif
      {{"list", empty}, 0, ""},
      {{"info", empty}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ProgramRun run = spa(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_FALSE(fs::exists(f.dir / "out"));
  EXPECT_FALSE(fs::exists(f.dir / "sheet.png"));
}

TEST(CliDamage, ArchivesCutShortSaySo) {
  TempDir dir;
  // The header counts 4 textures; 2 are there, the second's palette runs 8 bytes past the end.
  BlockLayout clipped;
  clipped.tex_param = make_tex_param(TextureFormat::pltt16, 8, 8);
  clipped.texels = repeat(32, 0x11);
  clipped.palette =
      words({0x0000, 0x001F, 0x7FFF, 0x03E0, 0x7C00, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000});
  // The header claims 32 palette bytes, 16 slots, while the 12 words above are only 24 bytes. That
  // leaves 8 bytes missing from a block of 32 header + 32 texel + 32 palette = 96 bytes, the
  // numbers in the warning.
  clipped.pal_len = 32;
  const std::string cut = dir / "cut.spa";
  write_file(cut, ArchiveBuilder()
                      .count(4)
                      .block(make_tex_param(TextureFormat::pltt4, 8, 8), repeat(16, 0), words({0, 0x7FFF}))
                      .block(clipped)
                      .build());
  const std::string warnings = "warning: " + cut + ": the header says 4 textures, 2 were found; the file " +
                               "may be cut short\nwarning: " + cut +
                               ": texture 1 runs past the end of the file (8 of its 96 bytes missing)\n";
  const ProgramRun list = spa({"list", cut});
  // Damage that still leaves textures to read is a warning on the error stream; the command itself
  // succeeds.
  EXPECT_EQ(list.exit_code, 0);
  EXPECT_EQ(list.err, warnings);

  // info and set-color agree on the slots the palette holds.
  const ProgramRun info = spa({"info", cut, "1"});
  EXPECT_THAT(info.out, HasSubstr("  12  opaque "));
  EXPECT_THAT(info.out, HasSubstr("palette cut short: the header says 16 slots"));
  // Twelve whole slots are present, numbered 0 to 11. Slot 12 is the first one missing even though
  // the header promises 16, and slot 11 can still be edited.
  const ProgramRun slot = spa({"set-color", cut, "1", "12", "#FF0000", "-o", dir / "out.spa"});
  EXPECT_EQ(slot.exit_code, 1);
  EXPECT_EQ(slot.err, warnings + "quibor-spa: slot 12 does not exist: texture 1 has 12 palette slots\n");
  EXPECT_EQ(spa({"set-color", cut, "1", "11", "#FF0000", "-o", dir / "out.spa"}).exit_code, 0);
}

TEST(CliDamage, ANarcCutShortIsCalledDamagedWholeOrByMember) {
  TempDir dir;
  const Bytes narc = NarcBuilder().member(as_particle_archive(two_textures())).member(repeat(7, 1)).build();
  const std::string cut = dir / "cut.narc";
  write_file(cut, Bytes(narc.begin(), narc.end() - 20));
  const std::string damage = "The NARC says it has " + std::to_string(narc.size()) +
                             " bytes, but the file has " + std::to_string(narc.size() - 20) + ".\n";
  for (const std::string& operand : {cut, cut + "#0"}) {
    for (const std::string command : {"list", "info"}) {
      SCOPED_TRACE(command + " " + operand);
      const ProgramRun run = spa({command, operand});
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.err, "Open error: " + operand + ": " + damage);
    }
  }
}

// quibor-spa run by the shell in `dir`, so operands can be names without a folder.
#ifndef _WIN32  // run through /bin/sh
ProgramRun spa_in(const std::string& dir, const std::string& arguments) {
  return run_program("/bin/sh",
                     {"-c", "cd '" + dir + "' && '" + std::string(QUIBOR_SPA_EXE) + "' " + arguments});
}
#endif

#ifndef _WIN32  // run through /bin/sh
TEST(CliOperands, AsPeopleWriteThem) {
  Files f;
  write_file(f.dir / "9", two_textures());
  write_file(f.dir / "29", two_textures());
  write_file(f.dir / "fx.narc", NarcBuilder().member(as_particle_archive(two_textures())).build());
  write_file(f.dir / "1", NarcBuilder().member(as_particle_archive(two_textures())).build());
  struct Case {
    std::string arguments;
    int exit_code;
    std::string out_has;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"info 9", 0, "    1  DIRECT ", ""},
      {"info 9 1", 0, "    1  DIRECT ", ""},
      {"info 9 29", 0, "29:\nindex", ""},
      {"list 29", 0, "Texture 01", ""},
      {"list fx.narc#", 2, "",
       "quibor-spa: fx.narc#: name a member after the #, as fx.narc#3\nusage: quibor-spa list ARCHIVE "
       "[--json]\n"},
      {"list fx.narc#-1", 2, "",
       "quibor-spa: fx.narc#-1: '-1' is not a member of fx.narc (digits only, counted from 0)\n"
       "usage: quibor-spa list ARCHIVE [--json]\n"},
      {"export fx.narc#abc 0 x.png", 2, "",
       "quibor-spa: fx.narc#abc: 'abc' is not a member of fx.narc (digits only, counted from 0)\n"
       "usage: quibor-spa export ARCHIVE INDEX FILE.png [--indexed]\n"},
      {"list fx.narc#1", 1, "", "Open error: fx.narc#1: The NARC has 1 member; there is no member 1.\n"},
      {"list 1#1", 1, "", "Open error: 1#1: The NARC has 1 member; there is no member 1.\n"},
      {"export 9 99999999999999999999 x.png", 1, "",
       "quibor-spa: texture 99999999999999999999 does not exist: the archive has 2 textures\n"},
      {"info 9 99999999999999999999", 1, "",
       "quibor-spa: texture 99999999999999999999 does not exist: the archive has 2 textures\n"},
      {"list fx.narc#99999999999999999999", 2, "",
       "quibor-spa: fx.narc#99999999999999999999: no NARC has that many members\n"
       "usage: quibor-spa list ARCHIVE [--json]\n"},
      {"info 9 5", 1, "", "quibor-spa: texture 5 does not exist: the archive has 2 textures\n"},
      {"set-color 9 0 1 '#fff' -o out.spa", 0, "slot 1 of texture 0 is now #FFFFFF\n", ""},
      {"set-color 9 0 1 '#0F0' -o out.spa", 0, "slot 1 of texture 0 is now #00FF00\n", ""},
      {"set-color 9 0 2 00f -o out.spa", 0, "slot 2 of texture 0 is now #0000FF\n", ""},
      {"recolor 9 --map '#f00=#0f0' -o out.spa", 0, "Recolor: texture 0: slot 1\n", ""},
      {"set-color 9 0 1 '#ffff' -o out.spa", 2, "",
       "quibor-spa: '#ffff' is not a colour: write #RRGGBB or #RGB\n"
       "usage: quibor-spa set-color ARCHIVE INDEX SLOT '#RRGGBB' -o OUT.spa\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = spa_in(f.dir.path().string(), c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_THAT(run.out, HasSubstr(c.out_has));
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_FALSE(fs::exists(f.dir / "x.png"));
}
#endif

TEST(CliOperands, AnOutputOfDashIsStandardOutput) {
  Files f;
  const ProgramRun png = spa({"export", f.fx, "0", "-"});
  EXPECT_EQ(png.exit_code, 0);
  const RgbaImage exported = decode_png(Bytes(png.out.begin(), png.out.end())).rgba;
  EXPECT_EQ(exported.width, 8u);

  const ProgramRun act = spa({"palette", f.fx, "0", "--format", "act", "-o", "-"});
  EXPECT_EQ(act.exit_code, 0);
  // 256 colours of three bytes plus a four-byte tail make 772. The exact size also shows that no
  // status line got mixed into the data.
  EXPECT_EQ(act.out.size(), 772u);

  const ProgramRun sheet = spa({"sheet", f.fx, "-o", "-"});
  EXPECT_EQ(sheet.exit_code, 0);
  EXPECT_GT(decode_png(Bytes(sheet.out.begin(), sheet.out.end())).rgba.width, 8u);

  // With a file as output this command reports the changed slot on standard output. Here that line
  // would corrupt the archive, so the test wants it on neither stream: the error text is empty and
  // the output equals the expected bytes exactly.
  const ProgramRun edited = spa({"set-color", f.fx, "0", "1", "#00FF00", "-o", "-"});
  EXPECT_EQ(edited.exit_code, 0);
  EXPECT_EQ(edited.err, "");
  Bytes expected = two_textures();
  const std::size_t slot1 = 16 + 32 + 32 + 2;  // header, block header, texels, slot 0
  // #00FF00 is the word 0x03E0, green in bits 5..9, stored with its low byte first.
  expected[slot1] = 0xE0;
  expected[slot1 + 1] = 0x03;
  EXPECT_EQ(Bytes(edited.out.begin(), edited.out.end()), expected);

  const ProgramRun folder = spa({"export-all", f.fx, "-o", "-"});
  EXPECT_EQ(folder.exit_code, 2);
  EXPECT_THAT(folder.err, HasSubstr("-o - is standard output, and export-all writes a folder"));
  // The dash must not be taken for a name either, so neither the working directory nor the test
  // folder may contain one.
  EXPECT_FALSE(fs::exists("-"));
  EXPECT_FALSE(fs::exists(f.dir / "-"));
}

TEST(CliContainers, SheetDrawsEveryParticleArchiveOfANarc) {
  Files f;
  const std::string narc = f.dir / "fx.narc";
  // Member 1 is seven bytes that are no archive, and the sheet passes over it without failing. The
  // two archives in the NARC and fx.spa itself hold two textures each, hence 6 textures of 3
  // archives.
  write_file(narc, NarcBuilder()
                       .member(as_particle_archive(two_textures()))
                       .member(repeat(7, 1))
                       .member(as_particle_archive(two_textures()))
                       .build());
  const ProgramRun one = spa({"sheet", narc, f.fx, "-o", f.dir / "all.png"});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(one.out, "Sheet: 6 textures of 3 archives saved as " + (f.dir / "all.png") + "\n");
  // The trailing slash makes the output a folder, which does not exist yet. The sheet in it takes
  // its name from fx.narc.
  const ProgramRun folder = spa({"sheet", narc, "-o", f.dir / "sheets/"});
  EXPECT_EQ(folder.exit_code, 0) << folder.err;
  EXPECT_TRUE(fs::exists(f.dir / "sheets/fx.png"));
}

TEST(CliContainers, ASheetPastTheImageLimitGoesOnPages) {
  TempDir dir;
  // 100 textures of 256x256: 48 fit on a page of 2048x2048 pixels in all.
  ArchiveBuilder big;
  for (int i = 0; i < 100; ++i) {
    big.block(make_tex_param(TextureFormat::pltt16, 256, 256), repeat(256 * 256 / 2, 0x10),
              words({0, 0x7FFF}));
  }
  const std::string archive = dir / "big.spa";
  write_file(archive, big.build());
  const ProgramRun run = spa({"sheet", archive, "-o", dir / "sheet.png"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "Sheet: 100 textures of 1 archive saved as 3 pages, " + (dir / "sheet-1.png") + " to " +
                         (dir / "sheet-3.png") + "\nSheet index: the archives of each page listed in " +
                         (dir / "sheet.txt") + "\n");
  const Bytes index = read_whole_file(dir / "sheet.txt");
  EXPECT_EQ(std::string(index.begin(), index.end()),
            "sheet-1.png: big.spa\nsheet-2.png: big.spa\nsheet-3.png: big.spa\n");
  for (const char* page : {"sheet-1.png", "sheet-2.png", "sheet-3.png"}) {
    const RgbaImage image = decode_png(read_whole_file(dir / page)).rgba;
    EXPECT_LE(std::uint64_t{image.width} * image.height, MAX_IMAGE_PIXELS);
  }
  EXPECT_FALSE(fs::exists(dir / "sheet.png"));
  const ProgramRun piped = spa({"sheet", archive, "-o", "-"});
  EXPECT_EQ(piped.exit_code, 1);
  EXPECT_EQ(piped.err, "quibor-spa: the sheet takes 3 pages, and standard output holds one: give -o FILE\n");
}

TEST(CliContainers, DiffComparesTwoNarcsMemberByMember) {
  Files f;
  const Bytes member = as_particle_archive(two_textures());
  const std::string a = f.dir / "a.narc", same = f.dir / "same.narc", edited = f.dir / "edited.narc",
                    longer = f.dir / "longer.narc";
  write_file(a, NarcBuilder().member(member).member(repeat(7, 1)).build());
  write_file(same, NarcBuilder().member(member).member(repeat(7, 1)).build());
  write_file(longer, NarcBuilder().member(member).member(repeat(8, 1)).member(member).build());
  // Editing a#0 writes a whole NARC to the output with only member 0 changed. The row for edited
  // needs that file, so a failure here ends the test.
  ASSERT_EQ(spa({"set-color", a + "#0", "0", "1", "#00FF00", "-o", edited}).exit_code, 0);
  struct Case {
    std::string b;
    int exit_code;
    std::string out;
  };
  // As with the diff tool, 0 means equal, 1 different and 2 that no comparison was possible, here
  // because a NARC is set against a single archive. Members that are no archives are compared too
  // and reported by size.
  const std::vector<Case> cases = {
      {same, 0, ""},
      {edited, 1, "member 0: texture 0: palette slot 1\n"},
      {longer, 1,
       "member count: 2 and 3\nmember 1: 7 bytes and 8, not a particle archive\nmember 2: only in " + longer +
           "\n"},
      {f.fx, 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.b);
    const ProgramRun run = spa({"diff", a, c.b});
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.out, c.out);
  }
}

TEST(CliPaletteFiles, AsOtherProgramsWriteThem) {
  Files f;
  const std::string clear = f.dir / "clear.spa";
  write_file(clear, ArchiveBuilder()
                        .block(make_tex_param(TextureFormat::pltt16, 8, 8, true), repeat(32, 0x21),
                               words({0x7C1F, 0x001F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))
                        .build());
  // ACT: the transparent index is 0 where colour 0 is drawn clear, none (0xFFFF) elsewhere.
  for (const auto& [archive, tail] :
       {std::pair{clear, Bytes{0, 16, 0, 0}}, std::pair{f.fx, Bytes{0, 16, 0xFF, 0xFF}}}) {
    const std::string act = f.dir / "out.act";
    ASSERT_EQ(spa({"palette", archive, "0", "--format", "act", "-o", act}).exit_code, 0);
    const Bytes written = read_whole_file(act);
    ASSERT_EQ(written.size(), 772u);
    EXPECT_EQ(Bytes(written.begin() + 768, written.end()), tail) << archive;
  }

  Bytes plain(768, 0);  // a table without its count: red first, the rest black
  plain[0] = 255;
  write_file(f.dir / "plain.act", plain);
  // Lines starting with ; or a # that opens a remark are skipped, as is the blank line, and a
  // colour may lack its # or use small letters. Two colours remain.
  write_file(f.dir / "notes.hex", "; fire\n# slot 0 first\n#FF0000\n\n00ff00\n");
  write_file(f.dir / "bad.hex", "#FF0000\n# a comment\nzz\n");
  struct Case {
    std::string file;
    int exit_code;
    std::string out_has;
    std::string err;
  };
  // Without a tail nothing says how many of the 256 colours are meant, so as many are taken as the
  // palette of texture 0 has slots, 16, and the output says so.
  const std::vector<Case> cases = {
      {f.dir / "plain.act", 0,
       "Palette: " + (f.dir / "plain.act") +
           " is a table of 256 colours that does not count them; its first 16 were used\n"
           "Palette: texture 0: 16 colours set from ",
       ""},
      {f.dir / "notes.hex", 0, "Palette: texture 0: 2 colours set from ", ""},
      {f.dir / "bad.hex", 1, "",
       "quibor-spa: " + (f.dir / "bad.hex") +
           ": Line 3 of the palette file is not a colour (#RRGGBB): 'zz'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ProgramRun run = spa({"set-palette", f.fx, "0", c.file, "-o", f.dir / "set.spa"});
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_THAT(run.out, HasSubstr(c.out_has));
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(CliNeverSilent, RecolorSaysWhichMappingsMatchedNothing) {
  Files f;
  const std::string out = f.dir / "out.spa";
  struct Case {
    std::vector<std::string> maps;
    int exit_code;
    std::string err;
  };
  // Slot 1 of fx.spa is red, so the first mapping finds it; no slot holds #123456 or #654321. One
  // match is enough to succeed, with a warning for each mapping that found nothing. With no match
  // at all the command fails and writes no file.
  const std::vector<Case> cases = {
      {{"#FF0000=#0000FF"}, 0, ""},
      {{"#FF0000=#0000FF", "#123456=#000000"}, 0, "warning: --map #123456=#000000 matched no slot\n"},
      {{"#123456=#000000", "#654321=#000000"},
       1,
       "warning: --map #123456=#000000 matched no slot\nwarning: --map #654321=#000000 matched no slot\n"
       "quibor-spa: no slot changed; nothing was written\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.maps));
    // Clears the output of the previous case; otherwise the existence check at the end could pass
    // or fail on an old file.
    fs::remove(out);
    std::vector<std::string> args = {"recolor", f.fx, "-o", out};
    for (const auto& map : c.maps) args.insert(args.end(), {"--map", map});
    const ProgramRun run = spa(args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(fs::exists(out), c.exit_code == 0);
  }
}

TEST(CliOrderOfLines, NothingSaysDoneBeforeTheWriteSucceeded) {
  Files f;
  const std::string out = f.dir / "missing/dir/o.spa";
  const std::vector<std::vector<std::string>> cases = {
      {"set-color", f.fx, "0", "1", "#FF0000", "-o", out},
      {"import", f.fx, "0", f.png, "-o", out},
      {"import-all", f.fx, f.pngs, "-o", out},
      {"set-palette", f.fx, "0", f.gpl, "-o", out},
      {"copy-palette", f.fx, "0", "0", "-o", out},
      {"recolor", f.fx, "--hue", "90", "-o", out},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    const ProgramRun run = spa(args);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, StartsWith("quibor-spa: "));
    EXPECT_THAT(run.err, HasSubstr(out));
  }
}

#ifndef _WIN32  // run through /bin/sh
TEST(CliOrderOfLines, BothStreamsIntoOnePipeKeepTheOrder) {
  Files f;
  const std::string missing = f.dir / "missing.spa";
  const std::string command =
      "'" + std::string(QUIBOR_SPA_EXE) + "' info '" + f.fx + "' '" + missing + "' 2>&1";
  const ProgramRun run = run_program("/bin/sh", {"-c", command});
  EXPECT_EQ(run.exit_code, 1);
  const auto lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 5u) << run.out;
  EXPECT_EQ(lines[0], f.fx + ":");
  EXPECT_THAT(lines[4], StartsWith("Open error: "));
}
#endif

#ifndef _WIN32  // names that are not UTF-8 exist only on POSIX
TEST(CliJson, EveryFileNameGivesValidUtf8Json) {
  TempDir dir;
  struct Case {
    std::string name;  // the file's name, any bytes
    std::string json;  // how info --json writes it
  };
  const std::vector<Case> cases = {
      {"plain.spa", "plain.spa"},
      {"caf\xC3\xA9 \xF0\x9F\x94\xA5.spa", "caf\xC3\xA9 \xF0\x9F\x94\xA5.spa"},
      {"latin1-\xE9.spa", "latin1-\\udce9.spa"},
      {"cut-\xE2\x82.spa", "cut-\\udce2\\udc82.spa"},
      {"overlong-\xC0\xAF.spa", "overlong-\\udcc0\\udcaf.spa"},
      {"surrogate-\xED\xA0\x80.spa", "surrogate-\\udced\\udca0\\udc80.spa"},
      {"quote\"back\\slash\ttab.spa", "quote\\\"back\\\\slash\\u0009tab.spa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    write_file(dir / c.name, two_textures());
    const ProgramRun run = spa({"info", dir / c.name, "--json"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("{\"archive\": \"" + (dir / c.json) + "\", \"textures\": ["));
  }
}
#endif

}  // namespace
}  // namespace quibor::testing

namespace quibor::testing {
namespace {

// An artist's round: export --indexed, edit in an indexed editor (or let another program save
// it with a palette of its own), import.
TEST(CliIndexed, ExportIndexedImportsBackByteForByteAndAForeignPaletteSaysItWentByColours) {
  Files f;
  const std::string png = f.dir / "t.png", direct = f.dir / "d.png", back = f.dir / "back.spa";
  EXPECT_EQ(spa({"export", f.fx, "0", png, "--indexed"}).exit_code, 0);
  EXPECT_TRUE(decode_png(read_whole_file(png)).paletted());
  const ProgramRun rgba = spa({"export", f.fx, "1", direct, "--indexed"});
  EXPECT_EQ(rgba.out, "Exported: texture 1 saved as " + direct +
                          "\nTexture 1 is DIRECT and has no palette: written as RGBA.\n");
  EXPECT_EQ(spa({"import", f.fx, "0", png, "-o", back}).exit_code, 0);
  EXPECT_EQ(read_whole_file(back), read_whole_file(f.fx));
  const std::string all = f.dir / "all";
  EXPECT_EQ(spa({"export-all", f.fx, "-o", all, "--indexed"}).exit_code, 0);
  EXPECT_THAT(spa({"import-all", f.fx, all, "-o", back}).out,
              HasSubstr("0 textures imported, 2 unchanged, 0 refused"));
  EXPECT_EQ(read_whole_file(back), read_whole_file(f.fx));

  // Red and white, the texture's slots 1 and 2, as entries 17 and 18 of 20, and one pixel painted
  // green, its slot 3, as entry 19.
  IndexedImage foreign{8, 8, 8, std::vector<std::array<std::uint8_t, 4>>(20, {7, 7, 7, 255}), {}};
  foreign.palette[17] = {255, 0, 0, 255};
  foreign.palette[18] = {255, 255, 255, 255};
  foreign.palette[19] = {0, 255, 0, 255};
  for (std::size_t i = 0; i < 64; ++i) foreign.indices.push_back(i % 2 ? 18 : 17);
  foreign.indices[5] = 19;
  write_file(png, encode_png_indexed(foreign));
  const ProgramRun run = spa({"import", f.fx, "0", png, "-o", back});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("Quality: exact\nThe PNG's palette has 20 entries for 16 slots: imported by "
                                 "its colours.\n"));
}

}  // namespace
}  // namespace quibor::testing
