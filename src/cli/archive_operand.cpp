#include "cli/archive_operand.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "archive/file_io.h"
#include "archive/text_format.h"
#include "cli/arguments.h"

namespace quibor::cli {

namespace {

// Only the first bytes are read of a file that is no NARC, so a plain archive is read once.
bool file_begins_with_narc(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  if (!in.read(magic, sizeof magic)) return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(magic);
  return begins_with_narc(ByteView(bytes, sizeof magic));
}

}  // namespace

ArchiveOperand parse_archive_operand(const std::string& text) {
  const auto hash = text.rfind('#');
  if (hash == std::string::npos || hash == 0) return {text, std::nullopt};
  const auto member = parse_decimal(std::string_view(text).substr(hash + 1));
  std::error_code ec;
  if (!member || std::filesystem::exists(text, ec)) return {text, std::nullopt};
  return {text.substr(0, hash), member};
}

CommandResult open_archive_operand(Editor& editor, const ArchiveOperand& operand) {
  if (operand.member) return editor.open_member(operand.path, static_cast<std::size_t>(*operand.member));
  return editor.open_path(operand.path);
}

std::optional<NarcOperand> read_narc_operand(const ArchiveOperand& operand) {
  if (operand.member || !file_begins_with_narc(operand.path)) return std::nullopt;
  NarcOperand narc{operand.path, read_whole_file(operand.path), {}, {}};
  try {
    narc.layout = read_narc(narc.file);
  } catch (const Failure&) {
    return std::nullopt;
  }
  narc.members = summarize_narc_members(narc.file, narc.layout);
  return narc;
}

std::string member_folder(std::size_t index) {
  return zero_padded(index, 4);
}

std::string member_operand(const std::string& path, std::size_t index) {
  return path + "#" + std::to_string(index);
}

}  // namespace quibor::cli
