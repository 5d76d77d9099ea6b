#pragma once
// The particle archives of a DS ROM image named whole ("GAME.nds") or in part ("GAME.nds#a/1/8/8").
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/location.h"
#include "archive/named_archives.h"
#include "archive/workspace.h"

namespace quibor::cli {

// One line per particle archive, "a/1/8/8#2    64024 bytes    7 textures", the operands padded
// to the longest.
std::vector<std::string> rom_listing_lines(const std::vector<ListedArchive>& archives);

// Where export-all and import-all keep a particle archive's textures under their folder:
// "a/0/2/9/0012" for member 12 of a NARC at a/0/2/9, "data/effect/fire.spa" for a loose archive.
// Nothing for a path that cannot be a folder there, so that no ROM image writes outside it: one
// holding a name that is empty, "." or "..".
std::optional<std::string> rom_archive_folder(const std::string& path, std::optional<std::uint64_t> member);
std::optional<std::string> rom_archive_folder(const Location& archive);
// The same for any archive an operand named among others: "0012" for member 12 of a NARC named
// whole, as rom_archive_folder in a ROM image.
std::optional<std::string> listed_folder(const NamedArchives& named, const ListedArchive& archive);

}  // namespace quibor::cli
