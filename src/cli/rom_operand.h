#pragma once
// A DS ROM image named as an archive operand: "GAME.nds" for all its particle archives.
#include <optional>
#include <string>
#include <vector>

#include "archive/rom_image.h"

namespace quibor::cli {

class Session;

// A ROM image read whole, with its particle archives.
struct RomOperand {
  std::string path;
  Bytes image;
  RomImage layout;
  std::vector<RomArchive> archives;
};

// True for a file named ".nds" (any case), or one whose first 512 bytes are a header whose CRC
// matches. Only the header is read.
bool is_rom_image_file(const std::string& path);

// The ROM image at `path`, or nothing when it is no ROM image (is_rom_image_file). Throws
// Failure for a file that cannot be read or whose file system cannot.
std::optional<RomOperand> read_rom_operand(const std::string& path);

// One line per particle archive, "a/1/8/8#2    64024 bytes    7 textures", the operands padded
// to the longest.
std::vector<std::string> rom_listing_lines(const RomOperand& rom);

// Where export-all and import-all keep a particle archive's textures under their folder:
// "a/0/2/9/0012" for member 12 of a NARC, "data/effect/fire.spa" for a loose archive. Nothing for
// a path that cannot be a folder there, so that no ROM image writes outside it: one holding a
// name that is empty, "." or "..".
std::optional<std::string> rom_archive_folder(const RomArchive& archive);

// Opens a particle archive of a ROM image already read into the session's document, to read it
// or to edit it and put it back with write_rom_archive; false after "Open error: ...".
bool open_in_rom(Session& s, const RomOperand& rom, const RomArchive& archive);

}  // namespace quibor::cli
