#pragma once
// The archive operand of every command: "FILE", or "FILE#N" for member N of a NARC, opened
// through the editor so that Save writes the whole NARC with the member changed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/narc.h"
#include "editor/editor.h"

namespace quibor::cli {

struct ArchiveOperand {
  std::string path;
  std::optional<std::uint64_t> member;
};

// Splits "FILE#N" (N digits only). A path that exists as written is taken whole, so a file
// whose name ends in "#3" stays reachable.
ArchiveOperand parse_archive_operand(const std::string& text);

// Opens the operand: FILE#N as the editor's open_member, FILE as its open_path (which asks the
// member chooser for a NARC; the command line leaves it unanswered, so that open is cancelled).
CommandResult open_archive_operand(Editor& editor, const ArchiveOperand& operand);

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
