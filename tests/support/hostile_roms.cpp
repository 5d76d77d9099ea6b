/*
 * Builds ROM images that strain a reader, and pairs each with the sentence that reading it should
 * give. The table holds functions rather than images, so the large ones take memory only once a
 * test calls `build`. Directory trees are written byte by byte and handed to RomBuilder, while
 * images with huge FATs are assembled by hand. The reading helper turns success and failure alike
 * into one string, ready to compare with the expected outcome.
 */
#include "support/hostile_roms.h"

#include "archive/rom_image.h"
#include "support/archive_builder.h"
#include "support/narc_builder.h"
#include "support/rom_builder.h"

namespace quibor::testing {
namespace {

// Directory d of a table has the id ROOT_ID + d, so 4096 directories use up the ids 0xF000 to
// 0xFFFF.
constexpr std::uint16_t ROOT_ID = 0xF000;

// Little-endian; bits above the sixteenth are dropped.
void append_u16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void append_u32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// An FNT of a chain of directories, each the only subdirectory of the one before, named `name`;
// the last names `files` files (ids from 0) of `file_name_bytes` letters each. `last_sub` makes
// the last directory name that directory id instead of ending the chain.
Bytes chain_fnt(std::size_t dirs, const std::string& name, std::size_t files, std::size_t file_name_bytes,
                std::optional<std::uint16_t> last_sub = std::nullopt) {
  // Name lists are collected apart from the directory records, because the records come first in
  // the table but need the offset of each list.
  Bytes lists;
  std::vector<std::uint32_t> offsets;
  for (std::size_t d = 0; d < dirs; ++d) {
    // Offsets count from the start of the FNT, past 8 bytes for each directory: with 9 directories
    // the first list is at 72.
    offsets.push_back(static_cast<std::uint32_t>(8 * dirs + lists.size()));
    const bool last = d + 1 == dirs;
    if (!last || last_sub) {
      // The top bit marks a subdirectory and the low seven hold the name's length, so a name can
      // have at most 127 bytes. A 120-letter name gives 0xF8, an empty one 0x80.
      lists.push_back(static_cast<std::uint8_t>(0x80 | name.size()));
      lists.insert(lists.end(), name.begin(), name.end());
      append_u16(lists, last ? *last_sub : static_cast<std::uint32_t>(ROOT_ID + d + 1));
    }
    for (std::size_t f = 0; last && f < files; ++f) {
      // No top bit, so this is a file. The length must be 1 to 127, as a zero would end the list.
      lists.push_back(static_cast<std::uint8_t>(file_name_bytes));
      std::string file_name = std::to_string(f);
      // Padding after the number keeps names distinct as long as its digits fit in
      // `file_name_bytes`.
      file_name.resize(file_name_bytes, 'f');
      lists.insert(lists.end(), file_name.begin(), file_name.end());
    }
    lists.push_back(0);
  }
  Bytes fnt;
  for (std::size_t d = 0; d < dirs; ++d) {
    append_u32(fnt, offsets[d]);
    // The id of the directory's first file. Zero suits them all, since only the last directory has
    // files.
    append_u16(fnt, 0);
    // The root's last field holds the number of directories; in the others it is the parent's id,
    // so directory 1 gets 0xF000.
    append_u16(fnt, d == 0 ? static_cast<std::uint32_t>(dirs) : static_cast<std::uint32_t>(ROOT_ID + d - 1));
  }
  fnt.insert(fnt.end(), lists.begin(), lists.end());
  return fnt;
}

Bytes smallest_particle_archive() {
  return as_particle_archive(ArchiveBuilder().count(0).build());
}

// `files` particle archives in one folder 8 levels of 120-letter names down, each path 1024 bytes.
Bytes many_archives_under_long_paths(std::size_t files) {
  RomBuilder rom;
  // Nine directories are the root and eight named ones. Each of the eight adds 120 letters and a
  // separator, 8 * 121 = 968, and the 56-letter file name brings the path to 1024.
  rom.alignment(1).names_table(chain_fnt(9, std::string(120, 'd'), files, 56));
  const Bytes spa = smallest_particle_archive();
  for (std::size_t i = 0; i < files; ++i) rom.overlay(spa);
  return rom.build();
}

// A NARC counts its members in 16 bits, so 65535 is the most that one can state.
Bytes narc_of_many_archives(std::size_t members) {
  NarcBuilder narc;
  narc.alignment(1);
  const Bytes spa = smallest_particle_archive();
  for (std::size_t i = 0; i < members; ++i) narc.member(spa);
  return RomBuilder().file("a/0/2/9", narc.build()).build();
}

// An image of a root directory with nothing in it, the FAT given, then `data`; made without
// RomBuilder, whose bookkeeping would outweigh the reader's own memory.
Bytes image_of_fat(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& fat, std::size_t data) {
  // The first 0x200 bytes are the header, filled in at the end. The FNT follows: an 8-byte root
  // record whose list starts at 8, and the zero that ends that list.
  Bytes image(0x200, 0);
  append_u32(image, 8);
  append_u16(image, 0);
  append_u16(image, 1);
  image.push_back(0);
  // The FNT takes 9 bytes, to 0x209; the padding puts the FAT on a multiple of four.
  image.resize(0x20C, 0);
  for (const auto& [begin, end] : fat) {
    append_u32(image, begin);
    append_u32(image, end);
  }
  const auto put = [&](std::size_t at, std::uint64_t v) {
    for (std::size_t i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  // The offset and size of the FNT, then the offset and size of the FAT.
  put(0x40, 0x200);
  put(0x44, 9);
  put(0x48, 0x20C);
  put(0x4C, 8 * fat.size());
  image.resize(image.size() + data, 0x11);
  // Has to come after the header fields are written, since the checksum covers them.
  fix_header_crc(image);
  return image;
}

// The pairs are value-initialised, so each entry begins and ends at 0.
Bytes empty_fat_entries(std::size_t count) {
  return image_of_fat(std::vector<std::pair<std::uint32_t, std::uint32_t>>(count), 0);
}

// Files each two bytes long, each starting a byte before the one before it.
Bytes overlapping_files(std::size_t count) {
  // The first byte after the FAT. For 200000 files it is 0x20C + 1600000 = 1600524, so file 199998
  // covers 1600526 to 1600528 and file 199999 covers 1600525 to 1600527, ends excluded: they share
  // byte 1600526.
  const auto data = static_cast<std::uint32_t>(0x20C + 8 * count);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> fat;
  for (std::size_t i = 0; i < count; ++i) {
    const auto start = data + static_cast<std::uint32_t>(count - i);
    fat.emplace_back(start, start + 2);
  }
  // File 0 lies highest and ends at data + count + 2, so this much data keeps all the files inside
  // the image.
  return image_of_fat(fat, count + 2);
}

}  // namespace

// The list is made on the first call and kept, so the reference stays valid between tests. The
// outcomes are exact text: rewording a reader's message means changing it here too.
const std::vector<HostileRom>& hostile_roms() {
  static const std::vector<HostileRom> all = {
      {"ROM: 4096 directories in a chain",
       [] { return RomBuilder().names_table(chain_fnt(4096, "d", 0, 0)).build(); },
       "The ROM's directory tree gives a path of more than 1024 bytes."},
      {"ROM: 4096 directories in a loop",
       [] { return RomBuilder().names_table(chain_fnt(4096, "", 0, 0, ROOT_ID + 1)).build(); },
       "The ROM's directory tree loops: directory 0xF001 is named again inside itself."},
      {"ROM: FNT claiming 65535 directories",
       [] {
         // Bytes 6 and 7 are the root's directory count, 0xFFFF, in a table of just nine bytes.
         return RomBuilder().names_table({8, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0}).build();
       },
       "The ROM's file name table gives 65535 directories; it can have 1 to 4096."},
      {"ROM: a million empty FAT entries", [] { return empty_fat_entries(1000000); }, "0 particle archives"},
      {"ROM: 200000 files overlapping in a row", [] { return overlapping_files(200000); },
       "The ROM's file 199998 and file 199999 overlap at bytes 1600526 to 1600527."},
      {"ROM: 40000 particle archives under 1024-byte paths",
       [] { return many_archives_under_long_paths(40000); }, "40000 particle archives"},
      {"ROM: a NARC of 65535 particle archives", [] { return narc_of_many_archives(65535); },
       "65535 particle archives"},
  };
  return all;
}

// Catches Failure alone; an exception of another type reaches the test instead of passing for an
// outcome.
std::string read_and_list(const Bytes& image) {
  try {
    const RomImage rom = read_rom_image(image);
    return std::to_string(list_rom_archives(image, rom).size()) + " particle archives";
  } catch (const Failure& e) {
    return e.what();
  }
}

}  // namespace quibor::testing
