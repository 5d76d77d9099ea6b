#pragma once
// A DS ROM image named as an archive operand: "GAME.nds" for all its particle archives.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/location.h"
#include "archive/workspace.h"

namespace quibor::cli {

class Session;

// A ROM image read whole, with its particle archives.
struct RomOperand {
  std::string path;
  std::shared_ptr<const Container> container;
  std::vector<ListedArchive> archives;
  ByteView image() const { return container->bytes; }
};

// The ROM image at `path`, or nothing when it is no ROM image (file_kind). Throws Failure for a
// file that cannot be read or whose file system cannot.
std::optional<RomOperand> read_rom_operand(Workspace& workspace, const std::string& path);

// One line per particle archive, "a/1/8/8#2    64024 bytes    7 textures", the operands padded
// to the longest.
std::vector<std::string> rom_listing_lines(const RomOperand& rom);

// Where export-all and import-all keep a particle archive's textures under their folder:
// "a/0/2/9/0012" for member 12 of a NARC at a/0/2/9, "data/effect/fire.spa" for a loose archive.
// Nothing for a path that cannot be a folder there, so that no ROM image writes outside it: one
// holding a name that is empty, "." or "..".
std::optional<std::string> rom_archive_folder(const std::string& path, std::optional<std::uint64_t> member);
std::optional<std::string> rom_archive_folder(const Location& archive);

// Opens a particle archive of a ROM image already read into the session's document; false
// after "Open error: ...".
bool open_in_rom(Session& s, const RomOperand& rom, const ListedArchive& archive);

}  // namespace quibor::cli
