#pragma once
// The archive operand of every command: "FILE", or "FILE#N" for member N of a NARC, opened
// into the Document so that Save writes the whole NARC with the member changed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/narc.h"
#include "editor/command_result.h"
#include "editor/document.h"

namespace quibor::cli {

struct ArchiveOperand {
  std::string path;
  std::optional<std::uint64_t> member;
  std::optional<std::string> in_rom;  // "a/0/2/9#12": a particle archive of the ROM image at path
};

// Splits "FILE#N" (N digits only), and "GAME.nds#PATH" or "GAME.nds#PATH#N" where the part before
// the first such "#" is a ROM image (rom_operand.h). A path that exists as written is taken whole,
// so a file whose name ends in "#3" stays reachable.
ArchiveOperand parse_archive_operand(const std::string& text);

// The file an archive operand reads: FILE for FILE#N, GAME.nds for GAME.nds#PATH.
std::string operand_file(const std::string& text);
std::vector<std::string> operand_files(const std::vector<std::string>& texts);

// Opens the operand into `doc`: FILE#N as member N of the NARC, GAME.nds#PATH[#N] as that
// particle archive of the ROM image, FILE as an archive. Nothing, the document untouched, for a
// NARC or ROM image named whole with particle archives in it (a command names one of them);
// failed with Open's sentence for a file that cannot be read, a damaged NARC, a NARC or ROM image
// without particle archives, a member or path that is missing or no particle archive.
std::optional<CommandResult> open_archive_operand(Document& doc, const ArchiveOperand& operand);

// A NARC named without a member, read whole.
struct NarcOperand {
  std::string path;
  Bytes file;
  Narc layout;
  std::vector<NarcMemberSummary> members;
};

// The NARC the operand names whole; nothing for a member ("FILE#N") and for any file that does
// not read as a NARC (the editor opens that as a plain archive). Throws Failure.
std::optional<NarcOperand> read_narc_operand(const ArchiveOperand& operand);

// A member's folder under its NARC's folder, and its name in messages: "0031", "a.narc#31".
std::string member_folder(std::size_t index);
std::string member_operand(const std::string& path, std::size_t index);

}  // namespace quibor::cli
