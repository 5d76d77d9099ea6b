#include "cli/archive_operand.h"
#include "archive/utf8_path.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <utility>

#include "archive/file_io.h"
#include "archive/text_format.h"
#include "cli/arguments.h"
#include "cli/rom_operand.h"
#include "editor/display.h"
#include "editor/texts.h"

namespace quibor::cli {

namespace {

constexpr std::string_view NO_MEMBER_NUMBER = "{}: name a member after the #, as {}";
constexpr std::string_view NO_ROM_PATH =
    "{}: name a particle archive after the #, as {}PATH (quibor-spa list {} shows them)";
constexpr std::string_view PAST_ANY_MEMBER = "{}: no NARC has that many members";
constexpr std::string_view NOT_A_MEMBER_NUMBER =
    "{}: '{}' is not a member of {} (digits only, counted from 0)";

// Only the first bytes are read of a file that is no NARC, so a plain archive is read once.
// A pipe or a device is no NARC, and is not opened (a pipe with no writer would block).
bool file_begins_with_narc(const std::string& path) {
  constexpr std::size_t MAGIC_BYTES = 4;
  const Bytes head = read_file_head(path, MAGIC_BYTES);
  return head.size() == MAGIC_BYTES && begins_with_narc(head);
}

// True when a sentence names the file, as one that could not be read does ("Cannot read "9": ...");
// a file named 9 is not named by "there is no member 9".
bool names_file(const std::string& sentence, const std::string& path) {
  return sentence.find('"' + path + '"') != std::string::npos;
}

}  // namespace

ArchiveOperand parse_archive_operand(const std::string& text) {
  std::error_code exists_ec;
  if (text.find('#') != std::string::npos && !std::filesystem::exists(text, exists_ec)) {
    for (auto at = text.find('#'); at != std::string::npos && at + 1 < text.size();
         at = text.find('#', at + 1)) {
      if (at > 0 && is_rom_image_file(text.substr(0, at)))
        return {text.substr(0, at), std::nullopt, text.substr(at + 1)};
    }
  }
  const auto hash = text.rfind('#');
  if (hash == std::string::npos || hash == 0) return {text, std::nullopt, std::nullopt};
  std::error_code ec;
  if (std::filesystem::exists(utf8_path(text), ec)) return {text, std::nullopt, std::nullopt};
  const std::string path = text.substr(0, hash);
  if (hash + 1 == text.size() && is_rom_image_file(path))
    throw UsageError(texts::fill(NO_ROM_PATH, {text, text, path}));
  const std::string number = text.substr(hash + 1);
  const auto member = parse_decimal(number);
  if (member == std::numeric_limits<std::uint64_t>::max())
    throw UsageError(texts::fill(PAST_ANY_MEMBER, {text}));
  if (!member) {
    // A file before the "#" means a member was meant: say what is wrong with it.
    if (!std::filesystem::is_regular_file(utf8_path(path), ec)) return {text, std::nullopt, std::nullopt};
    if (number.empty()) throw UsageError(texts::fill(NO_MEMBER_NUMBER, {text, text + "3"}));
    throw UsageError(texts::fill(NOT_A_MEMBER_NUMBER, {text, number, path}));
  }
  return {path, member, std::nullopt};
}

std::string operand_file(const std::string& text) {
  return parse_archive_operand(text).path;
}

std::vector<std::string> operand_files(const std::vector<std::string>& texts) {
  std::vector<std::string> files;
  for (const auto& text : texts) files.push_back(operand_file(text));
  return files;
}

std::optional<CommandResult> open_archive_operand(Document& doc, const ArchiveOperand& operand) {
  if (operand.in_rom) {
    CommandResult opened = doc.open_rom_archive(operand.path, *operand.in_rom);
    // The ROM's sentences say what is wrong inside it, not in which file.
    if (!opened.ok() && !names_file(opened.failure, operand.path))
      opened.failure = operand.path + ": " + opened.failure;
    return opened;
  }
  if (operand.member) {
    const auto member = static_cast<std::size_t>(*operand.member);
    CommandResult opened = doc.open_member(operand.path, member);
    // The NARC's sentences say what is wrong, not with which file.
    if (!opened.ok() && !names_file(opened.failure, operand.path)) {
      opened.failure = member_operand(operand.path, member) + ": " + opened.failure;
    }
    return opened;
  }
  Bytes data;
  try {
    data = read_whole_file(operand.path);
    if (is_rom_image_file(operand.path)) {
      const RomImage layout = read_rom_image(data);
      if (list_rom_archives(data, layout).empty())
        return CommandResult::fail(std::string(texts::ROM_WITHOUT_PARTICLES));
      return std::nullopt;
    }
  } catch (const std::runtime_error& e) {
    return CommandResult::fail(e.what());
  }
  if (begins_with_narc(data)) {
    try {
      const Narc layout = read_narc(data);
      for (const auto& member : summarize_narc_members(data, layout)) {
        if (member.textures) return std::nullopt;
      }
      return CommandResult::fail(
          operand.path + ": " +
          texts::fill(texts::NARC_WITHOUT_PARTICLES, {counted(layout.members.size(), "member")}));
    } catch (const std::runtime_error& e) {
      // A NARC cut short, say: its members cannot be found, so neither can a particle archive.
      return CommandResult::fail(operand.path + ": " + e.what());
    }
  }
  return doc.open_bytes(FileSource{operand.path}, std::move(data));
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
