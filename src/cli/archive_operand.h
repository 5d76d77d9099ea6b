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
#include "archive/narc.h"
#include "archive/workspace.h"
#include "editor/command_result.h"
#include "editor/document.h"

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
std::optional<CommandResult> open_archive_operand(Document& doc, const Location& operand);

// A NARC named without a member, read whole.
struct NarcOperand {
  std::string path;
  std::shared_ptr<const Container> container;
  std::vector<NarcMemberSummary> members;
  const Narc& layout() const { return *container->narc; }
  ByteView file() const { return container->bytes; }
};

// The NARC the operand names whole; nothing for a member ("FILE#N") and for any file that does
// not read as a NARC (the editor opens that as a plain archive). Throws Failure.
std::optional<NarcOperand> read_narc_operand(Workspace& workspace, const Location& operand);

// A member's folder under its NARC's folder, and its name in messages: "0031", "a.narc#31".
std::string member_folder(std::size_t index);
std::string member_operand(const std::string& path, std::size_t index);

}  // namespace quibor::cli
