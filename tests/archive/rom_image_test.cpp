/*
 * Tests reading a ROM image's file system, finding particle archives in it and writing them back
 * in place. Most tests start from game(), build it into bytes and pass them to read_rom_image; the
 * RomImage is then used together with those same bytes. An operand such as "a/1/8/8#2" names a
 * file and, after the #, a member of the NARC in it. Listing gives such operands, finding turns
 * one into a RomArchive, and that locates the bytes to read or overwrite. Expected positions come
 * from the builder's layout, and broken input must give an exact Failure text.
 */
#include "archive/rom_image.h"

#include <gtest/gtest.h>

#include <string>

#include "archive/narc.h"
#include "support/archive_builder.h"
#include "support/narc_builder.h"
#include "support/rom_builder.h"

namespace quibor {
namespace {

using testing::NarcBuilder;
using testing::RomBuilder;

Bytes counting(std::size_t n, std::uint8_t from = 0) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(from + i);
  return out;
}

// A different from changes the texture bytes alone, so archives with equal texture counts have
// equal sizes but can be told apart by content.
Bytes particle_archive(std::size_t textures, std::uint8_t from = 0) {
  testing::ArchiveBuilder builder;
  for (std::size_t i = 0; i < textures; ++i)
    builder.block(testing::make_tex_param(TextureFormat::pltt4, 8, 8), counting(16, from), counting(8, 0x40));
  return testing::as_particle_archive(builder.build());
}

// Every named file by path, and the bytes of each.
std::map<std::string, Bytes> files_of(const Bytes& image) {
  const RomImage rom = read_rom_image(image);
  std::map<std::string, Bytes> out;
  // Going by names leaves out files that have just an id, such as overlays, so the map can be
  // smaller than rom.files.
  for (const RomName& name : rom.names) {
    const ByteView bytes = rom_file_bytes(image, rom, name.file);
    out[rom_path(image, rom, name)] = Bytes(bytes.begin(), bytes.end());
  }
  return out;
}

// Keeps the order in which the reader lists the directories, since the tests check that too. The
// root's path is the empty string.
std::vector<std::string> directories_of(const RomImage& rom) {
  std::vector<std::string> out;
  for (const RomDirectory& d : rom.directories) out.push_back(d.path);
  return out;
}

// Stores the low byte first, so 57 becomes the bytes 39 00 00 00. The image must already reach at
// least four bytes past the position.
void put_u32(Bytes& image, std::uint64_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i)
    image[static_cast<std::size_t>(at) + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A small game: two overlays, nested directories, an empty one, a NARC among other files.
RomBuilder game() {
  RomBuilder rom;
  // The overlays take ids 0 and 1, and the named files come after them, though not in the order of
  // these calls: the tests below count on fire.spa being 3, a/1/8/8 being 5 and a/0/5/9 being 6.
  // In the first NARC, the 9 bytes between the two archives are a member that must not be listed.
  // A file or directory added here shifts ids, counts and table sizes that the tests spell out.
  rom.overlay(counting(300, 0xA0))
      .overlay(counting(17, 0xB0))
      .file("a/1/8/8",
            NarcBuilder().member(particle_archive(2)).member(counting(9)).member(particle_archive(3)).build())
      .file("a/0/5/9", NarcBuilder().member(counting(5)).build())
      .directory("a/empty")
      .file("data/effect/fire.spa", particle_archive(1, 0x30))
      .file("data/effect/notes.txt", counting(40, 'a'))
      .file("top.bin", counting(3));
  return rom;
}

TEST(ReadRomImage, FilesComeBackWithTheirPathsAtAnyAlignment) {
  for (const std::size_t alignment : {1u, 4u, 0x200u}) {
    SCOPED_TRACE(alignment);
    RomBuilder builder = game();
    // The filler between files changes as well, since it must have no effect on what is read.
    builder.alignment(alignment, alignment == 4 ? 0 : 0xFF);
    const Bytes image = builder.build();
    const RomImage rom = read_rom_image(image);
    // Taken after the alignment is set, because the alignment moves the files.
    const RomBuilder::Layout layout = builder.layout();

    EXPECT_EQ(rom.files.size(), 7u);
    for (std::size_t id = 0; id < rom.files.size(); ++id) {
      EXPECT_EQ(rom.files[id].begin, layout.files[id].begin) << id;
      EXPECT_EQ(rom.files[id].end, layout.files[id].end) << id;
    }
    const auto files = files_of(image);
    EXPECT_EQ(files.size(), 5u);  // the overlays have ids but no names
    EXPECT_EQ(files.at("data/effect/notes.txt"), counting(40, 'a'));
    EXPECT_EQ(files.at("top.bin"), counting(3));
    // Looks each path up in the other direction, from path to id, and so covers the search as well
    // as the path building.
    for (const auto& [path, id] : layout.ids) EXPECT_EQ(find_rom_file(image, rom, path), id) << path;
    // Each directory comes before its children, and a whole branch is finished before the next one
    // starts: a/1/8 is listed ahead of a/0. The empty directory is kept although no file leads to
    // it.
    EXPECT_EQ(directories_of(rom), (std::vector<std::string>{"", "a", "a/1", "a/1/8", "a/0", "a/0/5",
                                                             "a/empty", "data", "data/effect"}));
    const ByteView overlay = rom_file_bytes(image, rom, 1);
    EXPECT_EQ(Bytes(overlay.begin(), overlay.end()), counting(17, 0xB0));
  }
}

TEST(ReadRomImage, EmptyFileSystemsRead) {
  // Even without files there is one directory, the root.
  const RomImage only_root = read_rom_image(RomBuilder().build());
  EXPECT_TRUE(only_root.files.empty());
  EXPECT_EQ(directories_of(only_root), std::vector<std::string>{""});
  // Overlays count as files, the empty one too, but add no names.
  const Bytes overlays_only = RomBuilder().overlay(counting(4)).overlay({}).build();
  EXPECT_EQ(read_rom_image(overlays_only).files.size(), 2u);
  EXPECT_TRUE(read_rom_image(overlays_only).names.empty());
}

TEST(ReadRomImage, BrokenImagesAreNamedInASentence) {
  // These positions hold for game() at its default alignment, so the cases that use them must not
  // change it.
  const RomBuilder::Layout layout = game().layout();
  // Every call builds a new image, so patches do not add up from case to case.
  const auto patched = [&](std::uint64_t at, std::uint32_t value) {
    Bytes image = game().build();
    put_u32(image, at, value);
    return image;
  };
  // FNT of three directories: the root names "a" (0xF001), which names "b" (0xF002).
  const auto tree = [](std::uint16_t a_id, std::uint16_t b_id) {
    // Three 8-byte entries come first, each with the offset of its name list in 4 bytes, the first
    // file id in 2, and 2 more that hold the directory count for the root and the parent's id for
    // the others. The lists start at 24, 29 and 34. In a list, 0x81 is a directory with a name of
    // one byte, followed by the name and the 2-byte id, and 0 ends the list. Passing another id
    // for a or b thus bends the tree without moving a byte.
    return Bytes{24,
                 0,
                 0,
                 0,
                 0,
                 0,
                 3,
                 0,
                 29,
                 0,
                 0,
                 0,
                 0,
                 0,
                 0,
                 0xF0,
                 34,
                 0,
                 0,
                 0,
                 0,
                 0,
                 1,
                 0xF0,
                 0x81,
                 'a',
                 static_cast<std::uint8_t>(a_id),
                 static_cast<std::uint8_t>(a_id >> 8),
                 0,
                 0x81,
                 'b',
                 static_cast<std::uint8_t>(b_id),
                 static_cast<std::uint8_t>(b_id >> 8),
                 0,
                 0};
  };
  // The last byte is the 0 that ends b's list. Without it the list starts at 34, exactly where the
  // table now ends.
  Bytes short_list = tree(0xF001, 0xF002);
  short_list.pop_back();
  Bytes truncated = game().build();
  // One byte short is the smallest cut that puts the end of file 6 outside the image.
  truncated.resize(static_cast<std::size_t>(layout.files[6].end - 1));
  std::string deep_path;
  // Nine names of 120 bytes and the 8 slashes between them make 1088 bytes, over the limit of
  // 1024; eight levels would give 967 and pass. A name's length has to fit in 7 bits, so one long
  // name could not do this.
  for (int level = 0; level < 9; ++level) deep_path += std::string(120, 'd') + "/";
  RomBuilder too_deep;
  too_deep.file(deep_path + "x", {});

  struct Case {
    const char* name;
    Bytes image;
    std::string message;
  };
  // Some numbers need working out. The FNT starts at 512, so a size of 0x100000 ends it at
  // 1049088. The nine directories of game() take 72 bytes, so a stated size of 74 cuts the root's
  // first entry, while 80 lets that entry be read and fails in a's own list, which is entered
  // before the root's list goes on. The same order gives d/y before x for the file named twice:
  // both lists start at file id 0.
  const Case cases[] = {
      {"short header", counting(300), "The file has 300 bytes, but a ROM header needs 512."},
      {"FNT past the end", patched(0x44, 0x100000),
       "The ROM's file name table (bytes 512 to 1049088) runs past the end of the image (" +
           std::to_string(game().build().size()) + " bytes)."},
      {"FAT not whole entries", patched(0x4C, 57),
       "The ROM's file allocation table has 57 bytes, not a whole number of 8-byte entries."},
      {"FAT entry past the end", truncated,
       "The ROM's file 6 (a/0/5/9) ends at byte " + std::to_string(layout.files[6].end) +
           ", past the end of the image (" + std::to_string(truncated.size()) + " bytes)."},
      {"FAT entry ending before it starts", game().entry(3, 0x2000, 0x1000).build(),
       "The ROM's file 3 (data/effect/fire.spa) starts at byte 8192 but ends at byte 4096."},
      {"two files overlap",
       game()
           .entry(5, static_cast<std::uint32_t>(layout.files[3].begin + 4),
                  static_cast<std::uint32_t>(layout.files[5].end))
           .build(),
       "The ROM's file 3 (data/effect/fire.spa) and file 5 (a/1/8/8) overlap at bytes " +
           std::to_string(layout.files[3].begin + 4) + " to " + std::to_string(layout.files[3].end) + "."},
      {"no directories", RomBuilder().names_table({8, 0, 0, 0, 0, 0, 0, 0, 0}).build(),
       "The ROM's file name table gives 0 directories; it can have 1 to 4096."},
      {"directory table past the FNT", RomBuilder().names_table({8, 0, 0, 0, 0, 0, 5, 0, 0}).build(),
       "The ROM's file name table lists 5 directories, which need 40 bytes, but it has 9."},
      {"directory id out of range", RomBuilder().names_table(tree(0xF001, 0xF003)).build(),
       "The ROM's directory a/b has the id 0xF003, but the file name table has 3 directories (0xF000 to "
       "0xF002)."},
      {"loop in the tree", RomBuilder().names_table(tree(0xF001, 0xF001)).build(),
       "The ROM's directory tree loops: directory 0xF001 is named again inside itself."},
      {"root inside the tree", RomBuilder().names_table(tree(0xF001, 0xF000)).build(),
       "The ROM's directory tree loops: directory 0xF000 is named again inside itself."},
      {"names past the FNT's end", RomBuilder().names_table(short_list).build(),
       "The names of the ROM's directory a/b run past the end of the file name table (34 bytes)."},
      {"stated FNT size cuts the names", game().stated_fnt_size(80).build(),
       "The names of the ROM's directory a run past the end of the file name table (80 bytes)."},
      {"stated FNT size cuts the root's names", game().stated_fnt_size(74).build(),
       "The names of the ROM's root directory run past the end of the file name table (74 bytes)."},
      {"file id past the FAT", RomBuilder().names_table({8, 0, 0, 0, 3, 0, 1, 0, 1, 'x', 0}).build(),
       "The ROM's file x has the id 3, but the file allocation table has 0 entries."},
      {"file named twice",
       RomBuilder()
           .overlay({})
           .names_table({16, 0, 0,    0,    0,   0, 2,    0, 23,  0, 0, 0,   0,
                         0,  0, 0xF0, 0x81, 'd', 1, 0xF0, 1, 'x', 0, 1, 'y', 0})
           .build(),
       "The ROM's file 0 is named twice: d/y and x."},
      {"path too long", too_deep.build(), "The ROM's directory tree gives a path of more than 1024 bytes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // The result is dropped, as these cases are about the exception; returning normally is what
      // fails the test.
      read_rom_image(c.image);
      ADD_FAILURE() << "read";
    } catch (const Failure& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(ReadRomImage, EmptyFilesAndSharedEndsAreNoOverlap) {
  RomBuilder builder;
  builder.alignment(1).file("a", counting(8)).file("b", {}).file("c", counting(4));
  const RomBuilder::Layout layout = builder.layout();
  // Moves file 1, which is empty, to the middle of file 0. An empty range covers no byte, so this
  // is no overlap, and neither is file 2 starting where file 0 ends.
  builder.entry(1, static_cast<std::uint32_t>(layout.files[0].begin + 4),
                static_cast<std::uint32_t>(layout.files[0].begin + 4));
  EXPECT_EQ(read_rom_image(builder.build()).files.size(), 3u);
}

TEST(RomHeader, CrcOfTheHeaderTellsAnImageApart) {
  Bytes image = game().build();
  EXPECT_TRUE(looks_like_rom_image(image));
  // The header keeps its own checksum at 0x15E, and the computed one must agree with it.
  EXPECT_EQ(rom_header_crc(image), read_u16le(image, 0x15E));
  // One flipped bit in the header is enough to break that agreement.
  image[0x20] ^= 1;
  EXPECT_FALSE(looks_like_rom_image(image));
  // At over 600 bytes this NARC is long enough to hold a header, so its length alone cannot rule
  // it out, whereas the 100 bytes below are too short for one.
  EXPECT_FALSE(looks_like_rom_image(NarcBuilder().member(counting(600)).build()));
  EXPECT_FALSE(looks_like_rom_image(counting(100)));
}

TEST(ListRomArchives, LooseArchivesAndNarcMembersInTreeOrder) {
  RomBuilder builder = game();
  // The member is a proper archive, so it would turn up in the list if the NARC around it were
  // opened despite its wrong size.
  Bytes broken_narc = NarcBuilder().member(particle_archive(1)).build();
  broken_narc[8] ^= 1;  // its stated size no longer matches
  // A block magic with too few bytes after it: the scan refuses it, so it is no archive to open.
  Bytes unscannable = testing::as_particle_archive(counting(30));
  const std::string magic = " TPS";
  std::copy(magic.begin(), magic.end(), unscannable.begin() + 20);
  // Neither file may appear in the list, and neither may stop the listing of the others.
  builder.file("z/broken.narc", broken_narc).file("z/refused.spa", unscannable);
  const Bytes image = builder.build();
  const RomImage rom = read_rom_image(image);
  const auto listed = list_rom_archives(image, rom);

  struct Row {
    std::string operand;
    std::uint64_t size;
    std::size_t textures;
    std::optional<std::size_t> member;
  };
  // Rows follow the directory tree and not the file ids: a/1/8/8 has id 5 but comes before
  // fire.spa with id 3. Member 1 is skipped, yet the next archive is still #2, because the number
  // is the position in the NARC and not a count of archives.
  const std::vector<Row> expected = {{"a/1/8/8#0", particle_archive(2).size(), 2, 0},
                                     {"a/1/8/8#2", particle_archive(3).size(), 3, 2},
                                     {"data/effect/fire.spa", particle_archive(1).size(), 1, std::nullopt}};
  ASSERT_EQ(listed.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].operand);
    EXPECT_EQ(listed[i].operand, expected[i].operand);
    EXPECT_EQ(listed[i].size, expected[i].size);
    EXPECT_EQ(listed[i].textures, expected[i].textures);
    EXPECT_EQ(listed[i].member, expected[i].member);
    // A listed operand has to lead back to the same place, since it is all that find_rom_archive
    // gets.
    const RomArchive found = find_rom_archive(image, rom, listed[i].operand);
    EXPECT_EQ(found.file, listed[i].file);
    EXPECT_EQ(found.member, listed[i].member);
    EXPECT_EQ(found.textures, listed[i].textures);
    // Sizes cannot show whether the right file was found, so the bytes are compared too; the loose
    // archive is the one built with 0x30.
    const ByteView bytes = rom_archive_bytes(image, rom, found);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()),
              i == 2 ? particle_archive(1, 0x30) : particle_archive(expected[i].textures));
  }
}

TEST(FindRomArchive, WhatAnOperandCannotNameIsASentence) {
  RomBuilder builder = game();
  // The name odd/x#1 has a # of its own, and must be found as a file before anything after the #
  // is read as a member.
  builder.file("odd/x#1", particle_archive(1)).file("odd/y", NarcBuilder().member(counting(4)).build());
  const Bytes image = builder.build();
  const RomImage rom = read_rom_image(image);
  EXPECT_EQ(find_rom_archive(image, rom, "odd/x#1").member, std::nullopt);  // the whole name first
  EXPECT_EQ(find_rom_archive(image, rom, "a/1/8/8").member, std::nullopt);  // a NARC named whole
  EXPECT_EQ(find_rom_archive(image, rom, "a/1/8/8").textures, 0u);

  // The file is looked up before the member text is judged: a/1/8/9#x is reported as a missing
  // file, a/1/8/8#x as a bad member. Members count from 0, so with 3 of them #3 is the first
  // number out of range.
  const std::pair<const char*, const char*> cases[] = {
      {"a/1/8/9", "The ROM has no file a/1/8/9."},
      {"a/1/8/8#x", "'x' is not a member of a/1/8/8 (digits only, counted from 0)."},
      {"a/1/8/8#-1", "'-1' is not a member of a/1/8/8 (digits only, counted from 0)."},
      {"a/1/8/8#", "Name a member of a/1/8/8 after the #."},
      {"a/1/8/9#x", "The ROM has no file a/1/8/9#x."},
      {"a/1/8/8#3", "The NARC a/1/8/8 has 3 members, so it has no member 3."},
      {"top.bin#0", "The ROM's file top.bin is no NARC, so it has no member 0."},
  };
  for (const auto& [operand, message] : cases) {
    SCOPED_TRACE(operand);
    try {
      find_rom_archive(image, rom, operand);
      ADD_FAILURE() << "found";
    } catch (const Failure& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

TEST(WriteRomArchive, OnlyTheBytesInsideTheFileChange) {
  for (const char* operand : {"a/1/8/8#2", "data/effect/fire.spa"}) {
    SCOPED_TRACE(operand);
    const Bytes image = game().alignment(4).build();
    const RomImage rom = read_rom_image(image);
    const RomArchive where = find_rom_archive(image, rom, operand);
    const ByteView old_bytes = rom_archive_bytes(image, rom, where);
    Bytes changed(old_bytes.begin(), old_bytes.end());
    // Inverting makes every byte from 40 on differ from its old value, so a byte that stayed the
    // same there was not written. The first 40 bytes stay as they are.
    for (std::size_t i = 40; i < changed.size(); ++i) changed[i] = static_cast<std::uint8_t>(~changed[i]);
    // rom_archive_bytes gives a view into image, so the distance between the pointers is the
    // archive's offset in it.
    const std::uint64_t begin = static_cast<std::uint64_t>(old_bytes.data() - image.data());

    // The write goes to a copy, which keeps image for the comparison and old_bytes pointing at
    // unchanged data.
    Bytes out = image;
    write_rom_archive(out, rom, where, changed);
    ASSERT_EQ(out.size(), image.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      const bool inside = i >= begin + 40 && i < begin + changed.size();
      // Checks both directions: bytes inside the range must have changed, and bytes outside it
      // must not.
      ASSERT_EQ(out[i] != image[i], inside) << "byte " << i;
    }
    // The earlier RomArchive still fits after the image is read again, because a write of equal
    // size moves nothing.
    const ByteView again = rom_archive_bytes(out, read_rom_image(out), where);
    EXPECT_EQ(Bytes(again.begin(), again.end()), changed);
    EXPECT_TRUE(looks_like_rom_image(out));
  }
}

TEST(WriteRomArchive, AChangeOfSizeIsRefusedAndChangesNothing) {
  const Bytes image = game().build();
  const RomImage rom = read_rom_image(image);
  const RomArchive member = find_rom_archive(image, rom, "a/1/8/8#0");
  const RomArchive loose = find_rom_archive(image, rom, "data/effect/fire.spa");
  const std::size_t member_size = particle_archive(2).size();
  const std::size_t loose_size = particle_archive(1).size();
  struct Case {
    // A reference, so member and loose have to outlive the table of cases.
    const RomArchive& where;
    std::size_t size;
    std::string message;
  };
  // One byte more is already too much, even if padding follows the file. The text separates
  // members from loose files, and growing from shrinking.
  const Case cases[] = {
      {member, member_size + 1,
       "The member a/1/8/8#0 would grow from " + std::to_string(member_size) + " to " +
           std::to_string(member_size + 1) + " bytes, but a file inside a ROM image cannot grow."},
      {loose, loose_size + 4,
       "The file data/effect/fire.spa would grow from " + std::to_string(loose_size) + " to " +
           std::to_string(loose_size + 4) + " bytes, but a file inside a ROM image cannot grow."},
      {loose, 8,
       "The file data/effect/fire.spa would shrink from " + std::to_string(loose_size) +
           " to 8 bytes, but a file inside a ROM image keeps its size."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A new copy for each case, so that a write in one could not show up in the next.
    Bytes out = image;
    try {
      write_rom_archive(out, rom, c.where, Bytes(c.size, 0x5A));
      ADD_FAILURE() << "written";
    } catch (const Failure& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // The size must be checked before the first byte is written, or some of the 0x5A filler would
    // be left in the image after the exception.
    EXPECT_EQ(out, image);
  }
}

}  // namespace
}  // namespace quibor
