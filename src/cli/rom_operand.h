#pragma once
// A DS ROM image named as an archive operand: "GAME.nds" for all its particle archives.
#include <optional>
#include <string>
#include <vector>

#include "archive/rom_image.h"

namespace quibor::cli {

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

}  // namespace quibor::cli
