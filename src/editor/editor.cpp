/*
 * Runs the window's commands: each asks its questions, has the one Document do the work, shows
 * boxes chosen from the result and returns a CommandResult. Opening splits by kind of file, with a
 * chooser for NARC and ROM containers, and the paths meet again in show_opened, which fills the
 * list and views. The view's selected row says which texture a command works on. update_preview
 * draws the image and the swatches together from that record, so a command here that changes the
 * archive calls it once the change is made.
 */
#include "editor/editor.h"
#include "archive/utf8_path.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <utility>

#include "archive/file_io.h"
#include "archive/text_format.h"
#include "codec/rgb555.h"
#include "codec/texel_codec.h"
#include "editor/notes.h"
#include "editor/texts.h"

namespace quibor {

namespace {
// Title for the journal notices in open_path, which bring only their text.
constexpr std::string_view INTERRUPTED_SAVE = "Interrupted save";
}  // namespace

namespace {

using texts::str;

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const OpenFileRequest& png_open_request() {
  static const OpenFileRequest request{"", {{str(texts::PNG_FILTER_LABEL), {str(texts::PNG_PATTERN)}}}};
  return request;
}

}  // namespace

// Only answers whether the caller may go on; nothing is dropped here. After Discard the changes
// stay in the document until another archive replaces it, so cancelling the file dialog that
// follows in open_file still leaves them intact. The Save answer runs the whole save command, with
// its own dialog and boxes.
bool Editor::confirm_discard() {
  if (!doc_.unsaved()) return true;
  const std::string name = utf8_text(utf8_path(doc_.path()).filename());
  switch (dialogs_.ask_discard(str(texts::UNSAVED_CHANGES), texts::fill(texts::DISCARD_CHANGES, {name}),
                               str(texts::SAVE_CHANGES_QUESTION))) {
    case DiscardAnswer::discard:
      return true;
    case DiscardAnswer::save:
      return save().ok();  // cancelled or failed: nothing is dropped
    case DiscardAnswer::cancel:
      break;
  }
  // Cancel ends here, as would an answer no case handles, so in doubt the changes are kept.
  return false;
}

// ---------------------------------------------------------------------------------------------
// Open and save.

CommandResult Editor::open_file() {
  if (!confirm_discard()) return CommandResult::cancel();
  const OpenFileRequest request{str(texts::OPEN_TITLE),
                                {{str(texts::ALL_SUPPORTED_LABEL),
                                  {"*.spa", "*.bin", str(texts::NARC_PATTERN), str(texts::ROM_PATTERN)}},
                                 {str(texts::SPA_FILTER_LABEL), {"*.spa", "*.bin"}},
                                 {str(texts::NARC_FILTER_LABEL), {str(texts::NARC_PATTERN)}},
                                 {str(texts::ROM_FILTER_LABEL), {str(texts::ROM_PATTERN)}},
                                 {str(texts::ALL_FILES_LABEL), {"*"}}}};
  const auto path = dialogs_.open_file(request);
  if (!path) return CommandResult::cancel();
  return open_path(*path);
}

// The failure is kept as text instead of being returned from the catch, because the journal
// notices have to be shown whether or not the read worked. Nothing here asks about unsaved
// changes: a caller calls confirm_discard first, as open_file does.
CommandResult Editor::open_path(const std::string& path) {
  std::shared_ptr<const Container> container;
  std::optional<std::string> failure;
  try {
    container = doc_.workspace().read(path);
  } catch (const Failure& e) {
    failure = e.what();
  }
  // A save of this file that was stopped: its old bytes were put back first.
  for (const std::string& said : take_journal_notices())
    dialogs_.message(MessageKind::warning, std::string(INTERRUPTED_SAVE), said);
  // Has to come before the first use of `container`, which is still null when the read threw.
  if (failure) return open_failed(*failure);
  if (container->kind == FileKind::rom_image) return open_chosen_rom_archive(std::move(container));
  if (container->kind == FileKind::narc) {
    if (!container->narc) {
      // A NARC cut short or broken; opened as a plain file it would only show no textures.
      const std::string name = utf8_text(utf8_path(path).filename());
      return open_failed(texts::fill(texts::DAMAGED_NARC, {name, container->failure}));
    }
    return open_chosen_member(std::move(container));
  }
  // Every kind other than a ROM image or a NARC is tried as a plain archive. If the document turns
  // it down, the failure comes back in the OpenResult and show_opened reports it.
  return show_opened(doc_.open_in(std::move(container), Location{path, {}, {}, {}}));
}

CommandResult Editor::open_member(const std::string& path, std::size_t member) {
  return show_opened(doc_.open_member(path, member));
}

// `members` and `request.rows` grow together, so the row the dialog returns is turned back into a
// member number through `members`. If only members 4, 9 and 12 have textures, row 1 opens member
// 9. The caller must have checked that `narc->narc` is set, since it is dereferenced without a
// test.
CommandResult Editor::open_chosen_member(std::shared_ptr<const Container> narc) {
  std::vector<std::size_t> members;
  MemberChoiceRequest request{
      str(texts::MEMBER_CHOOSER_TITLE), utf8_text(utf8_path(narc->path).filename()), {}, {}};
  for (const auto& summary : summarize_narc_members(narc->bytes, *narc->narc)) {
    if (!summary.textures) continue;
    members.push_back(summary.index);
    request.rows.push_back(member_line(summary));
  }
  // Opening the same NARC again starts on the member open now.
  if (const auto* open = doc_.source() ? std::get_if<NarcMemberSource>(&*doc_.source()) : nullptr;
      open != nullptr && open->path == narc->path) {
    // The place in the filtered list is wanted, not the member number: with 4, 9 and 12 listed and
    // member 12 open, `current` becomes 2. If the open member is not listed, `current` is left
    // alone.
    const auto at = std::find(members.begin(), members.end(), open->member);
    if (at != members.end()) request.current = static_cast<std::size_t>(at - members.begin());
  }
  if (members.empty()) {
    return open_failed(
        texts::fill(texts::NARC_WITHOUT_PARTICLES, {counted(narc->narc->members.size(), "member")}));
  }
  const auto row = dialogs_.choose_member(request);
  if (!row || *row >= members.size()) return CommandResult::cancel();
  // Built ahead of the call because it reads `narc->path`. The order in which arguments are
  // evaluated is not fixed, so inside the call the move could already have emptied `narc`.
  const Location where{narc->path, {}, members[*row], {}};
  return show_opened(doc_.open_in(std::move(narc), where));
}

// Rows are made from `archives` one for one and in order, so the chosen row indexes it directly,
// with no table in between as NARC members need.
CommandResult Editor::open_chosen_rom_archive(std::shared_ptr<const Container> rom) {
  if (!rom->rom) return open_failed(rom->failure);
  const std::vector<ListedArchive> archives = list_archives(*rom);
  if (archives.empty()) return open_failed(str(texts::ROM_WITHOUT_PARTICLES));
  ArchiveChoiceRequest request{
      str(texts::MEMBER_CHOOSER_TITLE), utf8_text(utf8_path(rom->path).filename()), {}};
  request.rows.reserve(archives.size());
  for (const ListedArchive& a : archives) request.rows.push_back({a.location.inner(), a.size, a.textures});
  const auto row = dialogs_.choose_archive(request);
  if (!row || *row >= archives.size()) return CommandResult::cancel();
  return show_opened(doc_.open_in(std::move(rom), archives[*row].location));
}

CommandResult Editor::open_failed(const std::string& why) {
  show(open_failed_message(why));
  return CommandResult::fail(why);
}

// A failed `opened` returns before any view is touched. Otherwise the rows go in before their
// details and the selection, and the boxes come after the views are filled. With no records no row
// is selected; update_preview then clears both views, and its no_selection result is ignored.
CommandResult Editor::show_opened(const OpenResult& opened) {
  if (!opened.ok()) return open_failed(opened.failure);
  try {
    const auto& records = doc_.records();
    std::vector<std::string> rows;
    rows.reserve(records.size());
    for (const auto& rec : records) rows.push_back(summary_line(rec));
    view_.set_rows(rows);
    std::vector<std::string> details;
    details.reserve(rows.size());
    for (const auto& rec : records) details.push_back(row_details(rec));
    view_.set_row_details(details);
    view_.set_loaded_state(true);
    if (!rows.empty()) view_.select_row(0);
    update_preview();
    for (const Message& box : opened_messages(doc_)) show(box);
    show(ready_message(opened));
    return summary(opened);
  } catch (const Failure& e) {
    // The list already shows the new archive: never leave the previous one's texture on show.
    view_.clear_image();
    view_.clear_palette();
    return open_failed(e.what());
  }
}

CommandResult Editor::save() {
  // Must stay first: `doc_.source()` is dereferenced below without another check.
  if (!doc_.is_open() || doc_.bytes().empty()) return refused(CommandRefusal::no_archive);
  const bool in_narc = std::holds_alternative<NarcMemberSource>(*doc_.source());
  const bool in_rom = std::holds_alternative<RomArchiveSource>(*doc_.source());
  const SaveFileRequest request{"",
                                {},
                                str(in_rom    ? texts::ROM_DEFAULT_EXTENSION
                                    : in_narc ? texts::NARC_DEFAULT_EXTENSION
                                              : texts::SAVE_DEFAULT_EXTENSION),
                                str(in_rom    ? texts::ROM_INITIAL_NAME
                                    : in_narc ? texts::NARC_INITIAL_NAME
                                              : texts::SAVE_INITIAL_NAME)};
  const auto path = dialogs_.save_file(request);
  if (!path) return CommandResult::cancel();
  const SaveResult result = doc_.save(*path);
  show(result.ok() ? saved_message(Front::window, result) : save_failed_message(Front::window, result));
  return CommandResult::ended(result);
}

// ---------------------------------------------------------------------------------------------
// The views and the palette.

CommandResult Editor::update_preview() {
  // A missing or out-of-range row gets no box here, unlike in selected_texture; both views are
  // emptied so that no earlier texture stays on show.
  const auto row = view_.selected_row();
  if (!row || *row >= doc_.records().size()) {
    view_.clear_image();
    view_.clear_palette();
    return CommandResult::refuse(CommandRefusal::no_selection);
  }
  const auto image = decode_shown(*row);
  if (!image) {
    view_.clear_image();
    view_.clear_palette();
    return CommandResult::refuse(image.refusal());
  }
  view_.show_image(*image);
  // The swatches carry the archive's generation and the row. edit_color compares both before it
  // writes, which is how a click on outdated swatches is caught.
  view_.show_palette({doc_.generation(), *row}, palette_swatches(doc_.records()[*row].pal_data));
  return CommandResult::done().on(*row);
}

CommandResult Editor::edit_color(const PaletteBinding& binding, std::size_t slot) {
  // A swatch built for an archive that is no longer open, or for a record whose row is no longer
  // the selected one, must not write.
  const auto& records = doc_.records();
  // The record index is proved in range before the slot test uses it. A slot takes two bytes, so
  // 32 bytes of palette allow slots 0 to 15, and an odd last byte belongs to no slot: 7 bytes give
  // three.
  if (binding.generation != doc_.generation() || binding.record_index >= records.size() ||
      slot >= records[binding.record_index].pal_data.size() / 2 ||
      view_.selected_row() != binding.record_index) {
    return CommandResult::refuse(CommandRefusal::stale_swatch);
  }
  const ByteView pal = records[binding.record_index].pal_data;
  // Slot 3, for example, is read from bytes 6 and 7, low byte first, and is the colour the chooser
  // starts on.
  const auto chosen = dialogs_.choose_color(rgb555_to_rgb(read_u16le(pal, 2 * slot)));
  if (!chosen) return CommandResult::cancel();

  // Clamped before the narrowing cast, which would wrap: 300 would turn into 44 and -1 into 255,
  // where clamping gives 255 and 0.
  const RgbTriple color{static_cast<std::uint8_t>(std::clamp(chosen->r, 0, 255)),
                        static_cast<std::uint8_t>(std::clamp(chosen->g, 0, 255)),
                        static_cast<std::uint8_t>(std::clamp(chosen->b, 0, 255))};
  // The chooser writes the slot even when it shows that colour already (bit 15 goes).
  const PaletteResult result =
      doc_.set_slot_colors({{binding.record_index, slot, color}}, Document::SameColor::rewrite);
  if (!result.ok()) return CommandResult::ended(result);
  view_.set_swatch_fill(slot, chosen->text);
  // One slot can colour many texels, so the image is decoded again and the swatches are rebuilt
  // from the stored bytes.
  update_preview();
  return CommandResult::done().on(binding.record_index).changed({binding.record_index});
}

// A step that does not succeed leaves the views alone and shows no box; the caller learns of it
// from the result.
CommandResult Editor::undo() {
  const StepResult result = doc_.undo();
  if (result.ok()) show_changed(result);
  return summary(result);
}

CommandResult Editor::redo() {
  const StepResult result = doc_.redo();
  if (result.ok()) show_changed(result);
  return summary(result);
}

void Editor::show_changed(const StepResult& result) {
  const auto row = view_.selected_row();
  const auto& changed = result.textures_changed;
  // If the step changed textures 2 and 5, a selected row 5 stays and a selected row 1 moves to 2.
  // An empty list of changes keeps the selection.
  if (!changed.empty() && (!row || std::find(changed.begin(), changed.end(), *row) == changed.end())) {
    view_.select_row(changed.front());
  }
  // Needed even when the selection stays, because the selected texture's own contents may have
  // changed.
  update_preview();
}

// ---------------------------------------------------------------------------------------------
// Exports and imports.

CommandResult Editor::export_png() {
  const auto idx = selected_texture();
  if (!idx) return CommandResult::refuse(idx.refusal());
  // Decoded before the dialog, so a refused texture never reaches it.
  if (const auto image = decode_shown(*idx); !image) return CommandResult::refuse(image.refusal());
  const SaveFileRequest request{"",
                                {{str(texts::PNG_FILTER_LABEL), {str(texts::PNG_PATTERN)}},
                                 {str(texts::INDEXED_PNG_FILTER_LABEL), {str(texts::PNG_PATTERN)}}},
                                ".png",
                                "texture_" + std::to_string(*idx) + ".png"};
  const auto chosen = dialogs_.save_file_typed(request);
  if (!chosen) return CommandResult::cancel();
  // Both filters share one file pattern, so the name cannot tell the kinds apart; only the
  // filter's position does. Index 1 is the second entry of the request above, so reordering the
  // filters means changing this test.
  const PngKind kind = chosen->filter == 1 ? PngKind::indexed : PngKind::rgba;
  const ExportResult result = doc_.export_png(*idx, chosen->path, kind);
  show(result.ok() ? exported_png_message(Front::window, result, doc_.records())
                   : export_failed_message(Front::window, result));
  return summary(result);
}

CommandResult Editor::export_all() {
  return run_export_all(PngKind::rgba);
}

CommandResult Editor::export_all_indexed() {
  return run_export_all(PngKind::indexed);
}

CommandResult Editor::run_export_all(PngKind kind) {
  if (doc_.records().empty()) return CommandResult::refuse(CommandRefusal::no_textures);
  const auto folder = dialogs_.choose_folder();
  if (!folder) return CommandResult::cancel();
  const ExportResult result = doc_.export_all(*folder, Sync::now, kind);
  // Each box names its texture: the reasons differ from one texture to the next.
  for (std::size_t i = 0; i < result.notices.size() && i < result.skipped.size(); ++i) {
    // `notices[i]` is paired with `skipped[i]`, and the loop stops at the shorter list so neither
    // is read past its end. A notice without a box is passed over.
    if (auto box = refusal_message(result.notices[i])) {
      dialogs_.message(box->kind, box->title, texture_label(result.skipped[i]) + ": " + box->text);
    }
  }
  show(result.ok() ? exported_all_message(Front::window, result)
                   : export_failed_message(Front::window, result));
  return summary(result);
}

CommandResult Editor::import_png() {
  return run_import({ImportPalette::new_palette, ErrorDiffusion::off});
}

CommandResult Editor::import_with_original_palette() {
  return run_import({ImportPalette::original_palette, ErrorDiffusion::off});
}

// The index is taken before the dialog opens, so the import goes to the texture that was selected
// at that moment.
CommandResult Editor::run_import(const ImportOptions& options) {
  const auto idx = selected_texture();
  if (!idx) return CommandResult::refuse(idx.refusal());
  const auto path = dialogs_.open_file(png_open_request());
  if (!path) return CommandResult::cancel();
  return import_file(*idx, *path, options);
}

// Notices are shown first, however the import ended, then the box for the ending itself. The views
// are redrawn only when the archive changed; an import that left the image as it was skips the
// decoding.
CommandResult Editor::import_file(std::size_t idx, const std::string& path, const ImportOptions& options) {
  const ImportResult result = doc_.import_png(idx, path, options);
  show_notices(result);
  if (result.status == CommandStatus::refused) return refused(*result.refusal);
  if (!result.ok()) {
    show(import_failed_message(result));
    return summary(result);
  }
  show(imported_message(Front::window, result));
  if (result.archive_changed()) update_preview();
  return summary(result);
}

// ---------------------------------------------------------------------------------------------
// Boxes.

Outcome<std::size_t, Refused> Editor::selected_texture() {
  // On a refusal the box has already been shown, here and in decode_shown. Callers therefore
  // return CommandResult::refuse; going through `refused` would show the box twice.
  const auto row = view_.selected_row();
  if (!row || *row >= doc_.records().size()) {
    show_refusal(CommandRefusal::no_selection);
    return Refused(CommandRefusal::no_selection);
  }
  return *row;
}

Outcome<RgbaImage> Editor::decode_shown(std::size_t texture) {
  auto image = doc_.decode(texture);
  if (!image) show_refusal(image.refusal());
  return image;
}

// For refusals that come straight from a document operation or a guard, whose box has not been
// shown yet.
CommandResult Editor::refused(const Refused& refusal) {
  show_refusal(refusal);
  return CommandResult::refuse(refusal);
}

void Editor::show_notices(const Ending& result) {
  for (const Refusal& notice : result.notices) show_refusal(notice);
}

void Editor::show(const Message& box) {
  dialogs_.message(box.kind, box.title, box.text);
}

void Editor::show_refusal(const Refused& refusal) {
  // A refusal without a message passes in silence, so callers need not ask first whether it has a
  // box.
  if (const auto box = refusal_message(refusal)) dialogs_.message(box->kind, box->title, box->text);
}

}  // namespace quibor
