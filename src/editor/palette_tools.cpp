// The window's palette tools (the right-click menu) and its drops: Editor's flows that ask
// through Dialogs and call the Document's operations.
#include <algorithm>
#include <exception>
#include <filesystem>

#include "archive/file_io.h"
#include "archive/utf8_path.h"
#include "codec/rgb555.h"
#include "editor/editor.h"
#include "editor/palette_file.h"
#include "editor/texts.h"
#include "exchange/palette_files.h"

namespace quibor {

namespace {

using texts::str;

std::string file_name(const std::string& path) {
  return utf8_text(utf8_path(path).filename());
}

// The palette file kinds, in the order the dialogs offer them.
struct PaletteKind {
  PaletteFileFormat format;
  std::string_view label;
  std::vector<std::string> patterns;
};
// The order matters beyond looks: export_palette uses the index of the filter picked in the dialog
// as an index into this list, so palette_filters has to offer the same kinds in the same order.
const std::vector<PaletteKind>& palette_kinds() {
  static const std::vector<PaletteKind> kinds{
      {PaletteFileFormat::hex, texts::HEX_PALETTE_LABEL, {"*.hex", "*.txt"}},
      {PaletteFileFormat::gpl, texts::GPL_PALETTE_LABEL, {"*.gpl"}},
      {PaletteFileFormat::pal, texts::PAL_PALETTE_LABEL, {"*.pal"}},
      {PaletteFileFormat::act, texts::ACT_PALETTE_LABEL, {"*.act"}},
  };
  return kinds;
}

std::vector<FileFilter> palette_filters() {
  std::vector<FileFilter> filters;
  for (const auto& kind : palette_kinds()) filters.push_back({str(kind.label), kind.patterns});
  return filters;
}

}  // namespace

// On success the index names a record with at least one whole palette slot, which the flows below
// rely on when they divide the palette's size into slots.
Outcome<std::size_t, Refused> Editor::selected_palette_texture() {
  const auto idx = selected_texture();
  if (!idx) return idx.refusal();
  // A slot takes two bytes, so anything shorter holds no colour.
  if (doc_.records()[*idx].pal_data.size() < 2) {
    const Refused refusal(Refusal{RefusalKind::no_palette});
    show_refusal(refusal);
    return refusal;
  }
  return *idx;
}

// Nothing in the document changes here: the palette is converted and written to the chosen path,
// and a cancelled dialog ends the flow before either step.
CommandResult Editor::export_palette() {
  const auto idx = selected_palette_texture();
  if (!idx) return CommandResult::refuse(idx.refusal());
  const SaveFileRequest request{"", palette_filters(), ".hex", "texture_" + std::to_string(*idx) + ".hex"};
  const auto chosen = dialogs_.save_file_typed(request);
  if (!chosen) return CommandResult::cancel();
  const auto& kinds = palette_kinds();
  // A filter index outside the list falls back to the first kind, hex, which is also the default
  // extension of the request.
  const PaletteFileFormat format = kinds[chosen->filter < kinds.size() ? chosen->filter : 0].format;
  const TextureRecord& rec = doc_.records()[*idx];
  const std::string title = utf8_text(utf8_path(doc_.path()).stem()) + " texture " + std::to_string(*idx);
  try {
    // The conversion stands inside the try as well, because it throws Failure too, for a palette
    // with more colours than an ACT file holds. Both failures end in the same box.
    write_whole_file(chosen->path, texture_palette_file(rec, format, title));
  } catch (const Failure& e) {
    const CommandResult failure = CommandResult::fail(e.what());
    show(export_failed_message(Front::window, failure));
    return failure;
  }
  // Two bytes a colour: 32 bytes are reported as 16 colours.
  show(palette_written_message(Front::window, rec.pal_data.size() / 2, *idx, chosen->path));
  return CommandResult::done().on(*idx).written(1);
}

// The file is read and checked in full before set_palette is called, so an unreadable file or one
// with too many colours leaves the document as it was.
CommandResult Editor::load_palette() {
  const auto idx = selected_palette_texture();
  if (!idx) return CommandResult::refuse(idx.refusal());
  // The first filter joins the patterns of all kinds; the single kinds and then all files follow
  // it.
  std::vector<FileFilter> filters{{str(texts::PALETTE_FILES_LABEL), {}}};
  for (const auto& kind : palette_kinds()) {
    filters.front().patterns.insert(filters.front().patterns.end(), kind.patterns.begin(),
                                    kind.patterns.end());
  }
  for (const auto& f : palette_filters()) filters.push_back(f);
  filters.push_back({str(texts::ALL_FILES_LABEL), {"*"}});
  const auto path = dialogs_.open_file({"", filters});
  if (!path) return CommandResult::cancel();
  const std::size_t slots = doc_.records()[*idx].pal_data.size() / 2;
  PaletteRgb colors;
  try {
    colors = palette_to_set(read_whole_file(*path), slots).colors;
  } catch (const Failure& e) {
    const Message box = palette_file_failed_message(Front::window, file_name(*path), e.what());
    show(box);
    return CommandResult::fail(box.text);
  }
  // A table without a count was already cut to fit, so this catches the files that do state
  // theirs: 20 colours for 16 slots are refused. Fewer colours than slots pass, and
  // palette_set_message words that case.
  if (colors.size() > slots) {
    const Message box = too_many_colours_message(Front::window, file_name(*path), colors.size(), *idx, slots);
    show(box);
    return CommandResult::fail(box.text);
  }
  const PaletteResult result = doc_.set_palette(*idx, colors);
  if (!result.ok()) return CommandResult::ended(result);
  show(palette_set_message(Front::window, result, file_name(*path)));
  if (result.archive_changed()) update_preview();
  return summary(result);
}

// Offers the other textures that have a palette, then lets the document copy the chosen one's
// colours into the selected texture.
CommandResult Editor::copy_palette_from() {
  const auto idx = selected_palette_texture();
  if (!idx) return CommandResult::refuse(idx.refusal());
  const auto& records = doc_.records();
  // donors[k] is the record behind row k of the dialog, as the rows leave out the target and
  // records without a palette. With target 1 and no palette in record 2 of four, donors is {0, 3},
  // so row 1 means texture 3. Both lists must grow together.
  std::vector<std::size_t> donors;
  TextureChoiceRequest request{
      str(texts::COPY_PALETTE_TITLE), texts::fill(texts::COPY_PALETTE_LABEL, {std::to_string(*idx)}), {}};
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i == *idx || records[i].pal_data.size() < 2) continue;
    donors.push_back(i);
    request.rows.push_back(summary_line(records[i]));
  }
  if (donors.empty()) {
    dialogs_.message(MessageKind::warning, str(texts::ATTENTION), str(texts::NO_OTHER_PALETTE));
    return CommandResult::refuse({RefusalKind::no_palette});
  }
  const auto row = dialogs_.choose_texture(request);
  // A row past the end of the list counts as a cancel.
  if (!row || *row >= donors.size()) return CommandResult::cancel();
  const std::size_t from = donors[*row];
  const PaletteResult result = doc_.copy_palette(*idx, from);
  if (!result.ok()) return CommandResult::ended(result);
  show(palette_copied_message(Front::window, result, from));
  if (result.archive_changed()) update_preview();
  return summary(result);
}

// While the dialog is open, its choices go through preview_recolor to the view; the document is
// asked to change once the dialog returns a choice.
CommandResult Editor::recolor() {
  const auto idx = selected_palette_texture();
  if (!idx) return CommandResult::refuse(idx.refusal());
  const auto choice = dialogs_.choose_recolor(
      texture_label(*idx), [this, idx = *idx](const RecolorOptions& c) { preview_recolor(idx, c); });
  if (!choice) {
    // The preview showed colours the document never had.
    update_preview();
    return CommandResult::cancel();
  }
  // An empty list stands for all textures.
  const std::vector<std::size_t> textures =
      choice->all_textures ? std::vector<std::size_t>{} : std::vector<std::size_t>{*idx};
  const RecolorResult result = doc_.recolor(textures, *choice);
  // Runs whatever the result was, since the view may still show trial colours from the dialog.
  update_preview();
  return summary(result).on(*idx);
}

// Decodes the texture with a trial palette in place of its own and shows the picture with matching
// swatches.
void Editor::preview_recolor(std::size_t idx, const RecolorOptions& choice) {
  if (idx >= doc_.records().size()) return;
  const Bytes pal = doc_.recolored_palette(idx, choice);
  const auto image = doc_.decode(idx, pal);
  // Leaves before touching the view, so picture and swatches change together or not at all.
  if (!image) return;
  view_.update_image(*image);
  view_.show_palette({doc_.generation(), idx}, palette_swatches(pal));
}

CommandResult Editor::import_png_dithered() {
  return run_import({ImportPalette::new_palette, ErrorDiffusion::floyd_steinberg});
}

CommandResult Editor::import_with_original_palette_dithered() {
  return run_import({ImportPalette::original_palette, ErrorDiffusion::floyd_steinberg});
}

// The question about unsaved changes comes first; a refusal there keeps the open document.
CommandResult Editor::open_dropped(const std::string& path) {
  if (!confirm_discard()) return CommandResult::cancel();
  return open_path(path);
}

// The row comes from the drop, not from the selection, so it is checked against the records before
// use.
CommandResult Editor::import_dropped(std::size_t row, const std::string& png_path) {
  if (row >= doc_.records().size()) return CommandResult::refuse(CommandRefusal::no_selection);
  // With no row selected the comparison is also unequal. select_row raises no selection event, so
  // the preview has to be refreshed by hand; otherwise the question below would stand beside
  // another texture's picture.
  if (view_.selected_row() != row) {
    view_.select_row(row);
    update_preview();
  }
  const ImportAnswer answer =
      dialogs_.ask_import(str(texts::IMPORT_QUESTION_TITLE),
                          texts::fill(texts::IMPORT_QUESTION, {file_name(png_path), std::to_string(row)}));
  if (answer == ImportAnswer::cancel) return CommandResult::cancel();
  // Cancel has already returned, so any answer but the original palette means a new one.
  const ImportPalette palette =
      answer == ImportAnswer::original_palette ? ImportPalette::original_palette : ImportPalette::new_palette;
  return import_file(row, png_path, {palette, ErrorDiffusion::off});
}

}  // namespace quibor
