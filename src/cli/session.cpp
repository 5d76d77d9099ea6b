#include "cli/session.h"

#include <algorithm>
#include <utility>

#include "archive/file_io.h"
#include "cli/archive_operand.h"
#include "editor/texts.h"

namespace quibor::cli {

namespace {

constexpr std::string_view NO_SUCH_TEXTURE = "texture {} does not exist: the archive has {} textures";
constexpr std::string_view NARC_NEEDS_MEMBER =
    "{} is a NARC: name one of its particle archives as {}#N (quibor-spa list {} shows them)";
constexpr std::string_view NOT_AN_ARCHIVE = "warning: {} holds no texture block; is it a .spa archive?";
}  // namespace

bool Session::open(const std::string& path) {
  dialogs.set_quiet(true);
  // Open selects row 0 and refreshes; left unselected, the refresh decodes nothing, so a texture
  // the command never touches (one too large, say) cannot get in its way.
  view.take_program_selection = false;
  opened = open_archive_operand(editor, parse_archive_operand(path));
  view.take_program_selection = true;
  dialogs.set_quiet(false);
  // Open cancels only at the member chooser, which no argument answers.
  if (opened.status == CommandStatus::cancelled) fail(texts::fill(NARC_NEEDS_MEMBER, {path, path, path}));
  if (!opened.ok()) return false;
  const Document& doc = editor.document();
  if (doc.records().empty() && !is_particle_archive(doc.bytes())) {
    console_.err_line(texts::fill(NOT_AN_ARCHIVE, {path}));
  }
  return true;
}

bool Session::open_member(const NarcOperand& narc, std::size_t member) {
  dialogs.set_quiet(true);
  view.take_program_selection = false;
  opened = editor.open_member(narc.path, narc.file, narc.layout, member);
  view.take_program_selection = true;
  dialogs.set_quiet(false);
  return opened.ok();
}

bool Session::select(std::uint64_t index) {
  const std::size_t count = editor.document().records().size();
  if (index >= count) {
    fail(texts::fill(NO_SUCH_TEXTURE, {std::to_string(index), std::to_string(count)}));
    return false;
  }
  view.select_row(static_cast<std::size_t>(index));
  return true;
}

CommandResult Session::refresh_quietly() {
  dialogs.set_quiet(true);
  const CommandResult result = editor.update_preview();
  dialogs.set_quiet(false);
  return result;
}

bool Session::save(const std::string& path) {
  const CommandResult result = editor.change([&path](Document& doc) { return doc.save(path); });
  if (result.status == CommandStatus::failed) throw Failure(result.failure);
  if (!result.ok()) {
    show(*result.refusal);
    return false;
  }
  const bool in_narc = std::holds_alternative<NarcMemberSource>(*editor.document().source());
  dialogs.message(MessageKind::information, str(texts::SAVED),
                  texts::fill(in_narc ? texts::NARC_SAVED : texts::SPA_SAVED, {path}));
  return true;
}

void Session::show(const Refusal& refusal) {
  if (const auto box = refusal_message(refusal)) dialogs.message(box->kind, box->title, box->text);
}

void Session::set_prefix(std::string value) {
  prefix = value;
  dialogs.set_prefix(std::move(value));
}

}  // namespace quibor::cli
