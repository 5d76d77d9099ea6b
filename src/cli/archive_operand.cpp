#include "cli/archive_operand.h"

#include <utility>

#include "archive/file_io.h"
#include "archive/text_format.h"
#include "cli/arguments.h"
#include "cli/rom_operand.h"
#include "editor/display.h"
#include "editor/texts.h"

namespace quibor::cli {

namespace {

// True when a sentence names the file, as one that could not be read does ("Cannot read "9": ...");
// a file named 9 is not named by "there is no member 9".
bool names_file(const std::string& sentence, const std::string& path) {
  return sentence.find('"' + path + '"') != std::string::npos;
}

}  // namespace

Location parse_archive_operand(const std::string& text) {
  try {
    return parse_location(text);
  } catch (const OperandError& e) {
    throw UsageError(e.what());
  }
}

std::string operand_file(const std::string& text) {
  return parse_archive_operand(text).file;
}

std::vector<std::string> operand_files(const std::vector<std::string>& texts) {
  std::vector<std::string> files;
  for (const auto& text : texts) files.push_back(operand_file(text));
  return files;
}

std::optional<OpenResult> open_archive_operand(Document& doc, const Location& operand) {
  if (operand.in_rom || operand.member) {
    OpenResult opened = doc.open(operand);
    // The container's sentences say what is wrong inside it, not in which file.
    if (!opened.ok() && !names_file(opened.failure, operand.file))
      opened.failure = (operand.in_rom ? operand.file : operand.text()) + ": " + opened.failure;
    return opened;
  }
  std::shared_ptr<const Container> c;
  try {
    c = doc.workspace().read(operand.file);
  } catch (const Failure& e) {
    return OpenResult::fail(e.what());
  }
  if (c->kind == FileKind::rom_image) {
    if (!c->rom) return OpenResult::fail(c->failure);
    if (list_archives(*c).empty()) return OpenResult::fail(std::string(texts::ROM_WITHOUT_PARTICLES));
    return std::nullopt;
  }
  if (c->kind == FileKind::narc) {
    // A NARC cut short, say: its members cannot be found, so neither can a particle archive.
    if (!c->narc) return OpenResult::fail(operand.file + ": " + c->failure);
    for (const auto& member : summarize_narc_members(c->bytes, *c->narc)) {
      if (member.textures) return std::nullopt;
    }
    return OpenResult::fail(
        operand.file + ": " +
        texts::fill(texts::NARC_WITHOUT_PARTICLES, {counted(c->narc->members.size(), "member")}));
  }
  return doc.open_in(std::move(c), operand);
}

NamedArchives name_operand(Workspace& workspace, const std::string& text) {
  try {
    return name_archives(workspace, text);
  } catch (const OperandError& e) {
    throw UsageError(e.what());
  }
}

std::vector<NarcMemberSummary> narc_members(const NamedArchives& narc) {
  return summarize_narc_members(narc.container->bytes, *narc.container->narc);
}

std::string member_folder(std::size_t index) {
  return zero_padded(index, 4);
}

std::string member_operand(const std::string& path, std::size_t index) {
  return path + "#" + std::to_string(index);
}

}  // namespace quibor::cli
