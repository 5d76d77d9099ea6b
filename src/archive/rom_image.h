#pragma once
// DS ROM images (.nds): a header, then the NitroROM file system. The file name table (FNT) is a
// tree of named directories; the file allocation table (FAT) gives where each file id starts
// and ends. Overlays are files with an id but no name. Particle archives sit in it loose or as
// NARC members. Reading checks every position; writing back changes only the bytes of the one
// file concerned and never its size, so the header, its CRC, every other file and every gap
// stay as they were.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/bytes.h"
#include "archive/failure.h"

namespace quibor {

// Longest path a ROM's directory tree may give; far above any game's, and it bounds what a
// hostile tree can make us build.
inline constexpr std::size_t MAX_ROM_PATH_BYTES = 1024;

// One FAT entry: absolute positions in the image, begin <= end <= image size.
struct RomFile {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  std::uint32_t size() const { return end - begin; }
};

// A directory the tree reaches, in the order the tree lists them (the root first).
struct RomDirectory {
  std::uint16_t id = 0;  // 0xF000 for the root
  std::string path;      // "a/0/2"; "" for the root
};

// A file the tree names, in the order the tree lists them.
struct RomName {
  std::uint32_t file = 0;       // its file id, an index into RomImage::files
  std::size_t directory = 0;    // index into RomImage::directories
  std::uint32_t name_at = 0;    // position of its name in the image
  std::uint8_t name_bytes = 0;  // length of its name
};

// Where a ROM image keeps its files. Every range lies inside the image it was read from, no
// two non-empty files overlap, and no file id is named twice.
struct RomImage {
  ByteRange fnt;
  ByteRange fat;
  std::vector<RomFile> files;             // by file id; ids without a name are overlays
  std::vector<RomDirectory> directories;  // empty ones included
  std::vector<RomName> names;
};

// The bytes of a ROM header: what looks_like_rom_image needs to read of a file.
inline constexpr std::size_t ROM_HEADER_BYTES = 0x200;

// The CRC-16 of header bytes 0x000-0x15D (polynomial 0xA001 reflected, start 0xFFFF), as the
// header keeps it at 0x15E. The image must hold at least 0x15E bytes.
std::uint16_t rom_header_crc(ByteView image);

// True when the image has a whole header whose stored CRC matches its bytes. A caller takes a
// file named ".nds" as a ROM image too, so that a broken header gets read_rom_image's sentence.
bool looks_like_rom_image(ByteView image);

// Where the header of `image` places the file name table and the file allocation table: what a
// reader that takes an image in parts needs of it first, after the header. Throws Failure as
// read_rom_image does for a short header or a table past the end of the image.
struct RomTables {
  ByteRange fnt;
  ByteRange fat;
};
RomTables read_rom_tables(ByteView image);

// Reads the file system of a ROM image. Throws Failure naming what it cannot trust: a short
// header, a table past the end of the image, a FAT entry that ends before it starts or past the
// end, a directory id out of range, a loop in the directory tree, a name list past the FNT's
// stated size, a file id the FAT lacks or one named twice, two files that overlap.
RomImage read_rom_image(ByteView image);

// The bytes of file `id` (which must exist), a view into `image`.
ByteView rom_file_bytes(ByteView image, const RomImage& rom, std::uint32_t id);

// "a/0/2/9" for a named file.
std::string rom_path(ByteView image, const RomImage& rom, const RomName& name);

// The id of the file at `path` ("a/0/2/9", no leading slash); nothing when no file has it.
std::optional<std::uint32_t> find_rom_file(ByteView image, const RomImage& rom, std::string_view path);

// A particle archive in a ROM image: a loose file, or a member of a NARC file.
struct RomArchive {
  std::string operand;                // "data/effect/fire.spa", or "a/0/2/9#12" for member 12
  std::uint32_t file = 0;             // the file id
  std::optional<std::size_t> member;  // the member index inside that NARC
  std::uint64_t size = 0;             // bytes
  std::size_t textures = 0;           // texture blocks its scan finds
};

// Every particle archive of the image, in the order the tree names their files, members in
// order. A file or member is one when it begins with " APS" and its scan reads; a NARC that does
// not read is passed over. Never throws for a layout read_rom_image gave.
std::vector<RomArchive> list_rom_archives(ByteView image, const RomImage& rom);

// What `operand` names: "PATH" a file, "PATH#N" member N of the NARC at PATH. A path the ROM
// has exactly is taken whole, so a name ending in "#3" stays reachable. size and textures are
// filled for a particle archive and left 0 otherwise (a NARC named whole, any other file).
// Throws Failure: no such file, not a NARC, no such member, a NARC that does not read.
RomArchive find_rom_archive(ByteView image, const RomImage& rom, std::string_view operand);

// The path of the file `where` lies in: its operand, less "#N" for a member.
std::string rom_archive_path(const RomArchive& where);

// The bytes of the archive `where` names (as find_rom_archive gave it), a view into `image`.
ByteView rom_archive_bytes(ByteView image, const RomImage& rom, const RomArchive& where);

// Puts `bytes` in place of the file or member `where` names; only the bytes of that file or
// member change. Throws Failure, with `image` unchanged, when `bytes` has another size than
// the bytes it would replace: a file inside a ROM image keeps its place and its size.
void write_rom_archive(Bytes& image, const RomImage& rom, const RomArchive& where, ByteView bytes);

// Why `size` bytes could not take the place of the file or member `where` names (write_rom_archive's
// sentence); nothing when they can.
std::optional<std::string> rom_archive_misfit(ByteView image, const RomImage& rom, const RomArchive& where,
                                              std::uint64_t size);

}  // namespace quibor
