#pragma once
// The archive operand of every command: "FILE", "FILE#N" for member N of a NARC, "GAME.nds#PATH"
// and "GAME.nds#PATH#N" inside a ROM image (archive/location.h reads them), opened into the
// Document so that Save writes the whole container with the archive changed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/location.h"
#include "archive/named_archives.h"
#include "archive/narc.h"
#include "archive/workspace.h"
#include "editor/document.h"
#include "editor/results.h"

namespace quibor::cli {

// The location an operand names; an operand that names none is a UsageError.
Location parse_archive_operand(const std::string& text);

// The file an archive operand reads: FILE for FILE#N, GAME.nds for GAME.nds#PATH.
std::string operand_file(const std::string& text);
std::vector<std::string> operand_files(const std::vector<std::string>& texts);

// Opens the operand into `doc`: FILE#N as member N of the NARC, GAME.nds#PATH[#N] as that
// particle archive of the ROM image, FILE as an archive. Nothing, the document untouched, for a
// NARC or ROM image named whole with particle archives in it (a command names one of them);
// failed with Open's sentence for a file that cannot be read, a damaged NARC, a NARC or ROM image
// without particle archives, a member or path that is missing or no particle archive.
std::optional<OpenResult> open_archive_operand(Document& doc, const Location& operand);

// What an operand names, decided once (archive/named_archives.h): one archive, a NARC or ROM
// image named whole, or a NARC, folder or glob in a ROM image. An operand that names none is a
// UsageError; Failure as name_archives throws it.
NamedArchives name_operand(Workspace& workspace, const std::string& text);

// Every member of a NARC named whole, particle archives or not, as list shows them.
std::vector<NarcMemberSummary> narc_members(const NamedArchives& narc);

// A member's folder under its NARC's folder, and its name in messages: "0031", "a.narc#31".
std::string member_folder(std::size_t index);
std::string member_operand(const std::string& path, std::size_t index);

}  // namespace quibor::cli
