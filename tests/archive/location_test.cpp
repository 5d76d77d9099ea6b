/*
 * Checks how an operand such as game.nds#a/1/8/8#2 is turned into a file, a path inside a ROM
 * image and a member number, and then into the bytes of a particle archive. Small archives, NARCs
 * and ROM images are built in memory, and written to a temporary folder where the code under test
 * must find them on disk. The tests follow the operand's path: parsing the text, telling the kind
 * of file, listing a container's archives with their byte ranges, and resolving a name to one of
 * those ranges. The last two go through a Workspace, whose reader callback counts the reads, to
 * show that a container is kept between operands.
 */
#include "archive/location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/file_io.h"
#include "archive/named_archives.h"
#include "archive/utf8_path.h"
#include "archive/workspace.h"
#include "support/archive_builder.h"
#include "support/narc_builder.h"
#include "support/rom_builder.h"
#include "support/temp_folder.h"

namespace quibor {
namespace {

using testing::NarcBuilder;
using testing::RomBuilder;

// The number of textures serves as a fingerprint: giving the archives of a container different
// counts lets a test tell which one it got. An 8 by 8 pltt4 texture has 64 texels of 2 bits, hence
// 16 bytes, and its 8 palette bytes are four 16-bit colours.
Bytes particle_archive(std::size_t textures) {
  testing::ArchiveBuilder builder;
  for (std::size_t i = 0; i < textures; ++i)
    builder.block(testing::make_tex_param(TextureFormat::pltt4, 8, 8), Bytes(16, 0x11), Bytes(8, 0x22));
  return testing::as_particle_archive(builder.build());
}

// Member 1 is nine bytes that are no particle archive. Listings must pass over it and still call
// the last one 2, so numbers are positions in the NARC and not a count of archives found.
Bytes two_member_narc() {
  return NarcBuilder().member(particle_archive(2)).member(Bytes(9, 1)).member(particle_archive(3)).build();
}

Bytes small_game() {
  return RomBuilder()
      .file("a/1/8/8", two_member_narc())
      .file("data/fire.spa", particle_archive(1))
      .file("data/notes.txt", Bytes(40, 'a'))
      .build();
}

class Locations : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing::make_temp_folder("quibor-location"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const std::string& name) const { return join_path(utf8_text(dir_), name); }
  // Returns the full path, which the tests then use as the operand or as the key into a Workspace.
  std::string write(const std::string& name, const Bytes& bytes) {
    write_whole_file(path(name), bytes);
    return path(name);
  }

  std::filesystem::path dir_;
};

TEST_F(Locations, OperandTextsNameTheirArchivesOrSayWhyNot) {
  write("a.spa", particle_archive(1));
  write("a.narc", two_member_narc());
  // A file whose own name holds a # must win over splitting the text there, so this one and name#7
  // have to exist on disk before the cases run.
  write("fire#2.spa", particle_archive(1));
  write("name#7", particle_archive(1));
  write("9", particle_archive(1));
  write("game.nds", small_game());
  write("odd#name.nds", small_game());
  write("BROKEN.NDS", Bytes(600, 0x5A));  // named so, with no header CRC that holds
  write("rom.bin", small_game());         // no name, but a header whose CRC holds

  struct Case {
    std::string text;
    std::string file;
    // Holds everything after the # that follows the image, including a second # and member number:
    // game.nds#a/1/8/8#2 gives a/1/8/8#2 here and leaves member empty. The member field is for a
    // NARC that is itself the file on disk.
    std::optional<std::string> in_rom;
    std::optional<std::uint64_t> member;
    std::string error;  // what() of the OperandError, with the folder left out
  };
  // A missing file can still be split when its name says NARC, as missing.narc#4 is, while
  // nothing#x stays one file name. In odd#name.nds#a/1/8/8#0 the split comes at the second #,
  // after the name of the image. The twenty-digit member is above the 64-bit limit of about
  // 1.8e19, so it must be refused and not wrap to a small number.
  const std::vector<Case> cases = {
      {"a.spa", "a.spa", {}, {}, ""},
      {"a.narc#2", "a.narc", {}, 2, ""},
      {"a.narc#02", "a.narc", {}, 2, ""},
      {"missing.narc#4", "missing.narc", {}, 4, ""},
      {"fire#2.spa", "fire#2.spa", {}, {}, ""},
      {"name#7", "name#7", {}, {}, ""},
      {"9", "9", {}, {}, ""},
      {"nothing#x", "nothing#x", {}, {}, ""},
      {"game.nds", "game.nds", {}, {}, ""},
      {"game.nds#data/fire.spa", "game.nds", "data/fire.spa", {}, ""},
      {"game.nds#a/1/8/8#2", "game.nds", "a/1/8/8#2", {}, ""},
      {"odd#name.nds#a/1/8/8#0", "odd#name.nds", "a/1/8/8#0", {}, ""},
      {"BROKEN.NDS#a/1", "BROKEN.NDS", "a/1", {}, ""},
      {"rom.bin#data/fire.spa", "rom.bin", "data/fire.spa", {}, ""},
      {"a.narc#x", "", {}, {}, "a.narc#x: 'x' is not a member of a.narc (digits only, counted from 0)"},
      {"a.narc#-1", "", {}, {}, "a.narc#-1: '-1' is not a member of a.narc (digits only, counted from 0)"},
      {"a.narc#", "", {}, {}, "a.narc#: name a member after the #, as a.narc#3"},
      {"a.narc#99999999999999999999",
       "",
       {},
       {},
       "a.narc#99999999999999999999: no NARC has that many members"},
      {"game.nds#",
       "",
       {},
       {},
       "game.nds#: name a particle archive after the #, as game.nds#PATH (quibor-spa list game.nds shows "
       "them)"},
  };
  const std::string folder = utf8_text(dir_) + "/";
  const auto in_folder = [&](std::string text) {
    // A message may carry the path more than once, so the search repeats until no copy of the
    // folder is left.
    for (std::size_t at; (at = text.find(folder)) != std::string::npos;) text.erase(at, folder.size());
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (!c.error.empty()) {
      try {
        parse_location(path(c.text));
        ADD_FAILURE() << "no error";
      } catch (const OperandError& e) {
        EXPECT_EQ(in_folder(e.what()), c.error);
      }
      continue;
    }
    const Location where = parse_location(path(c.text));
    EXPECT_EQ(where.file, path(c.file));
    EXPECT_EQ(where.in_rom, c.in_rom);
    EXPECT_EQ(where.member, c.member);
    // Writing a location out and parsing it again must give the same location. For a.narc#02 this
    // holds through the number 2, whatever the spelling.
    EXPECT_EQ(parse_location(where.text()), where);
  }
}

TEST_F(Locations, KindComesFromTheNameOrTheFirstBytes) {
  const struct {
    std::string name;
    Bytes bytes;
    FileKind kind;
  } cases[] = {
      {"a.spa", particle_archive(1), FileKind::plain},
      {"a.narc", two_member_narc(), FileKind::narc},
      {"NARC.bin", Bytes{'N', 'A', 'R', 'C'}, FileKind::narc},
      {"game.nds", small_game(), FileKind::rom_image},
      {"game.bin", small_game(), FileKind::rom_image},
      {"BROKEN.NDS", Bytes(600, 0x5A), FileKind::rom_image},
      {"short.bin", Bytes(3, 0), FileKind::plain},
  };
  // BROKEN.NDS is an image by name alone and game.bin by its header alone. NARC.bin needs no more
  // than its first four bytes, and the three bytes of short.bin must not be read past their end.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first call has to look at the file on disk, the second is handed the bytes; both must
    // agree.
    EXPECT_EQ(file_kind(write(c.name, c.bytes)), c.kind);
    EXPECT_EQ(file_kind(path(c.name), c.bytes), c.kind);
  }
  EXPECT_EQ(file_kind(path("missing.nds")), FileKind::plain);
}

// Each listed archive's range holds exactly its bytes, and a listed location opens the same bytes.
void expect_listing(const Container& c, const std::vector<std::string>& inner,
                    const std::vector<std::size_t>& textures) {
  // inner and textures run in parallel, one entry for each archive in listing order. The size
  // check must stop the helper before the loop indexes them.
  const std::vector<ListedArchive> listed = list_archives(c);
  ASSERT_EQ(listed.size(), inner.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE(inner[i]);
    const Location& where = listed[i].location;
    EXPECT_EQ(where.file, c.path);
    EXPECT_EQ(where.inner(), inner[i]);
    EXPECT_EQ(listed[i].textures, textures[i]);
    EXPECT_EQ(where.range.end - where.range.begin, listed[i].size);
    const ByteView bytes = location_bytes(c, where);
    // Subtracting the pointers works because location_bytes gives a view into the container's own
    // buffer; the difference is the archive's offset, which must equal the start of the range.
    EXPECT_EQ(static_cast<std::uint64_t>(bytes.data() - c.bytes.data()), where.range.begin);
    EXPECT_EQ(scan_texture_blocks(bytes).size(), textures[i]);
  }
}

TEST_F(Locations, ListingGivesEveryParticleArchiveWithItsRange) {
  expect_listing(make_container("a.spa", particle_archive(4)), {""}, {4});
  expect_listing(make_container("notes.txt", Bytes(40, 'a')), {}, {});
  expect_listing(make_container("a.narc", two_member_narc()), {"0", "2"}, {2, 3});
  expect_listing(make_container("game.nds", small_game()), {"a/1/8/8#0", "a/1/8/8#2", "data/fire.spa"},
                 {2, 3, 1});
  // Six bytes hold the NARC mark and then break off. The container is still made: it carries the
  // failure as text, has no narc and lists nothing, so one bad file need not end a listing by
  // throwing.
  const Container broken = make_container("cut.narc", Bytes{'N', 'A', 'R', 'C', 0, 0});
  EXPECT_FALSE(broken.narc);
  EXPECT_FALSE(broken.failure.empty());
  expect_listing(broken, {}, {});
}

TEST_F(Locations, ANamedRomLocationResolvesToTheListedOne) {
  const Container game = make_container("game.nds", small_game());
  const std::vector<ListedArchive> listed = list_archives(game);
  for (const ListedArchive& a : listed) {
    // Starts with the name alone and an empty range, as a parsed operand would; resolve_in_rom
    // fills in the rest in place.
    Location where{"game.nds", a.location.inner(), {}, {}};
    resolve_in_rom(game, where);
    EXPECT_EQ(where, a.location);
    // The range is compared field by field, so the test does not depend on whether equality of
    // locations takes it in.
    EXPECT_EQ(where.range.begin, a.location.range.begin);
    EXPECT_EQ(where.range.end, a.location.range.end);
  }
  // The NARC has members 0 to 2, so 7 names nothing and resolving must throw.
  Location missing{"game.nds", "a/1/8/8#7", {}, {}};
  EXPECT_THROW(resolve_in_rom(game, missing), Failure);
}

TEST_F(Locations, AWorkspaceReadsAContainerOnceUntilItChanges) {
  const std::string narc = write("a.narc", two_member_narc());
  const std::string plain = write("a.spa", particle_archive(1));
  std::vector<std::string> reads;
  Workspace workspace([&](const std::string& p) {
    reads.push_back(p);
    return read_whole_file(p);
  });
  const auto first = workspace.read(narc);
  EXPECT_EQ(workspace.read(narc), first);
  workspace.read(plain);
  workspace.read(plain);
  // The NARC was read once for two requests, the plain archive twice: a plain file is not kept.
  EXPECT_EQ(reads, (std::vector<std::string>{narc, plain, plain}));
  write("a.narc", NarcBuilder().member(particle_archive(1)).build());
  // The workspace is told of the change with forget, after the new file is written. The next read
  // then goes to the callback again, making four in all, and finds the single member.
  workspace.forget(narc);
  EXPECT_EQ(workspace.read(narc)->narc->members.size(), 1u);
  EXPECT_EQ(reads.size(), 4u);
}

TEST_F(Locations, AnOperandNamesTheArchivesOfANarcFolderOrGlobInARomImage) {
  // The files are added out of alphabetical order, a/1/8/8 before a/0/5/9, and the expected lists
  // keep that order. The NARC a/0/0/1 holds no particle archive, which tells a wider pattern that
  // passes over it from an operand that names it outright and must fail.
  const std::string game =
      write("game.nds", RomBuilder()
                            .file("a/1/8/8", two_member_narc())
                            .file("a/0/5/9", NarcBuilder().member(particle_archive(1)).build())
                            .file("a/0/0/1", NarcBuilder().member(Bytes(9, 1)).build())
                            .file("data/top.spa", particle_archive(1))
                            .file("data/effect/fire.spa", particle_archive(2))
                            .file("data/effect/ice.spa", particle_archive(1))
                            .file("msg/notes.txt", Bytes(40, 'a'))
                            .build());
  write("a.narc", two_member_narc());
  write("a.spa", particle_archive(1));
  using Scope = NamedArchives::Scope;
  struct Case {
    std::string text;
    Scope scope;
    std::vector<std::string> inner;  // of each archive named, or of the one location
    std::string error;               // what() of the Failure, the folder left out
  };
  const std::vector<std::string> narc_188 = {"a/1/8/8#0", "a/1/8/8#2"};
  const std::vector<std::string> effect = {"data/effect/fire.spa", "data/effect/ice.spa"};
  const std::vector<Case> cases = {
      {"a.spa", Scope::one, {""}, ""},
      {"a.narc", Scope::narc, {"0", "2"}, ""},
      {"a.narc#2", Scope::one, {"2"}, ""},
      {"game.nds",
       Scope::rom,
       {"a/1/8/8#0", "a/1/8/8#2", "a/0/5/9#0", "data/top.spa", "data/effect/fire.spa", "data/effect/ice.spa"},
       ""},
      {"game.nds#a/1/8/8", Scope::rom_part, narc_188, ""},
      {"game.nds#/a/1/8/8", Scope::rom_part, narc_188, ""},
      {"game.nds#a/1/8/8#2", Scope::one, {"a/1/8/8#2"}, ""},
      {"game.nds#//data/top.spa", Scope::one, {"data/top.spa"}, ""},
      {"game.nds#data/effect", Scope::rom_part, effect, ""},
      {"game.nds#data/effect/", Scope::rom_part, effect, ""},
      {"game.nds#a/1", Scope::rom_part, narc_188, ""},
      {"game.nds#a/0/*", Scope::rom_part, {"a/0/5/9#0"}, ""},
      {"game.nds#a/?/8/8", Scope::rom_part, narc_188, ""},
      {"game.nds#/data/*.spa", Scope::rom_part, {"data/top.spa"}, ""},
      {"game.nds#data/**",
       Scope::rom_part,
       {"data/top.spa", "data/effect/fire.spa", "data/effect/ice.spa"},
       ""},
      {"game.nds#**/i*.spa", Scope::rom_part, {"data/effect/ice.spa"}, ""},
      {"game.nds#**",
       Scope::rom_part,
       {"a/1/8/8#0", "a/1/8/8#2", "a/0/5/9#0", "data/top.spa", "data/effect/fire.spa", "data/effect/ice.spa"},
       ""},
      {"game.nds#msg/none.txt", Scope::one, {"msg/none.txt"}, ""},  // opening it says there is none
      {"game.nds#x/*", Scope::one, {}, "game.nds#x/*: no particle archive of the ROM image matches x/*"},
      {"game.nds#data/?",
       Scope::one,
       {},
       "game.nds#data/?: no particle archive of the ROM image matches data/?"},
      {"game.nds#msg/", Scope::one, {}, "game.nds#msg/: the folder msg holds no particle archive"},
      {"game.nds#nope/", Scope::one, {}, "game.nds#nope/: the ROM image has no folder nope"},
      {"game.nds#a/0/0/1", Scope::one, {}, "game.nds#a/0/0/1: the NARC a/0/0/1 holds no particle archive"},
  };
  std::size_t reads = 0;
  Workspace workspace([&](const std::string& p) {
    // Counts reads of the image alone; a.spa and a.narc go through the same callback uncounted.
    reads += p == game ? 1 : 0;
    return read_whole_file(p);
  });
  const std::string folder = utf8_text(dir_) + "/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (!c.error.empty()) {
      try {
        name_archives(workspace, path(c.text));
        ADD_FAILURE() << "no error";
      } catch (const Failure& e) {
        std::string what = e.what();
        // Strips the folder from the front of the message when it starts with it; otherwise zero
        // characters are erased and the comparison shows the full text.
        what.erase(0, what.starts_with(folder) ? folder.size() : 0);
        EXPECT_EQ(what, c.error);
      }
      continue;
    }
    const NamedArchives named = name_archives(workspace, path(c.text));
    EXPECT_EQ(named.scope, c.scope);
    std::vector<std::string> inner;
    // With a scope of many, the result is in archives; otherwise it is the single location, whose
    // inner text is empty for a plain file.
    if (named.many()) {
      for (const ListedArchive& a : named.archives) inner.push_back(a.location.inner());
    } else {
      inner.push_back(named.location.inner());
    }
    EXPECT_EQ(inner, c.inner);
  }
  // Holds because one workspace serves the whole loop, the failing operands included; making it
  // inside the loop would read the image anew for each case.
  EXPECT_EQ(reads, 1u);  // every operand of the image, one read
}

}  // namespace
}  // namespace quibor
