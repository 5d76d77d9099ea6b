#pragma once
// The window's commands: each asks through Dialogs and EditorView, calls the Document's
// operations and shows the boxes from their results, so each runs headless.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/narc.h"
#include "codec/image.h"
#include "codec/outcome.h"
#include "editor/command_result.h"
#include "editor/dialogs.h"
#include "editor/display.h"
#include "editor/document.h"
#include "editor/edit_loop.h"
#include "editor/editor_view.h"
#include "exchange/dither.h"

namespace quibor {

// Every command returns its CommandResult once its boxes have been shown; none throws for bad
// input (a broken precondition still does).
class Editor {
 public:
  Editor(Dialogs& dialogs, EditorView& view) : dialogs_(dialogs), view_(view) {}

  const Document& document() const { return doc_; }

  // Asks before unsaved changes are dropped (by Open, Exit or closing the window): true when
  // there are none or the user chose Discard, false when the user chose Cancel.
  bool confirm_discard();
  // File > Open: confirm_discard, then asks for an archive, then open_path. Cancelled when the
  // question or the dialog is.
  CommandResult open_file();
  // Open after the dialog: reads and scans `path`; on success replaces the document, fills the
  // list, enters the loaded state, shows row 0 and says "Ready" (done, textures_loaded).
  // A failure shows "Open error" and keeps the previous archive whole (path, bytes, records,
  // list and views): failed.
  // A file that begins with "NARC" and reads as one first shows the chooser of its particle
  // archives (cancelled when it is cancelled), then opens the member chosen as open_member does.
  // So does a ROM image (file_kind: a header whose CRC holds, or a name ending in .nds) with the chooser
  // of every particle archive in it; one whose file system does not read: "Open error".
  CommandResult open_path(const std::string& path);
  // Opens member `member` of the NARC at `path` as the archive; Save then writes the whole NARC.
  // A NARC that does not read, a member it lacks or one that is no particle archive: "Open error".
  CommandResult open_member(const std::string& path, std::size_t member);
  // File > Save: asks for a path and writes the archive, or the whole NARC or ROM image it came
  // from (offered as "edited.narc", "edited.nds"). Refused
  // no_archive ("Open a file first"), cancelled, failed after the "Save error" box (the
  // document as it was, unsaved state included), or done after "Saved".
  CommandResult save();
  // The selection refresh: decodes the selected texture into the preview and the swatches.
  // Done with the texture shown; refused no_selection (no box) or by the decoder (its box, a
  // texture past the size limit included); a refusal empties both views.
  CommandResult update_preview();
  // A swatch click: slot `slot` of the record the binding names, only while that record's row
  // is the selected one. Refused stale_swatch (no box), cancelled, or done with the texture
  // and archive_changed.
  CommandResult edit_color(const PaletteBinding& binding, std::size_t slot);
  // "Export PNG" (done, files_written 1) and "Export all PNGs" (done, files_written; refused
  // no_textures without a box when the archive has none). A texture the decoder refuses shows
  // its box; Export all then goes on with the others. A write that fails shows "Export error".
  // Export PNG's second file type, "Indexed PNG, keeps the palette", writes an indexed PNG.
  CommandResult export_png();
  CommandResult export_all();
  // "Export all as indexed PNGs...": export_all with every paletted texture as an indexed PNG.
  CommandResult export_all_indexed();
  // "Import PNG" and "Import (Original Palette)": done with the texture and either
  // archive_changed or image_unchanged; refused (its box shown), cancelled, or failed (a file
  // that cannot be read or is not a PNG, under the "Error" box).
  CommandResult import_png();
  CommandResult import_with_original_palette();
  // Edit > Undo and Redo: one step; the selection moves to a texture the step changed when the
  // selected one is not among them, and the views are refreshed. Refused no_step without a box.
  CommandResult undo();
  CommandResult redo();

  // --- The window's palette tools and drops (palette_tools.cpp). Each works on the selected
  // texture: refused no_selection or no_palette after its box, cancelled with a dialog.
  // "Export palette...": the palette to a file in the format of the save dialog's filter (hex,
  // GIMP, JASC-PAL, ACT); "Exported" names the file, "Export error" a write that failed.
  CommandResult export_palette();
  // "Load palette...": a palette file of any of the four formats, read by its content, into the
  // first slots; one undo step. A file that does not read or holds more colours than the
  // texture has slots: "Error", nothing changed.
  CommandResult load_palette();
  // "Copy palette from...": the colours of another texture of the archive, chosen from a list,
  // into the first slots; one undo step.
  CommandResult copy_palette_from();
  // "Recolour...": the dialog, with the texture and its swatches showing each change of its
  // values; OK recolours (this texture or all) as one undo step, Cancel puts the views back.
  CommandResult recolor();
  // "Import with dithering..." and "Import (original palette) with dithering...": the imports
  // with Floyd-Steinberg error diffusion.
  CommandResult import_png_dithered();
  CommandResult import_with_original_palette_dithered();
  // An archive dropped on the window: the unsaved-changes question, then open_path.
  CommandResult open_dropped(const std::string& path);
  // A PNG dropped on row `row`: selects and shows that texture, asks for a new or the original
  // palette, then imports as the buttons do.
  CommandResult import_dropped(std::size_t row, const std::string& png_path);

  // "Edit in image editor...": the selected texture out to a file under `work_root` (the
  // session's work folder), which is watched from then on; done with that file in `path`, for
  // the window to open in the editor. Refused no_selection or by the decoder after its box; a
  // write that fails shows "Export error".
  CommandResult edit_in_image_editor(const std::string& work_root, std::string& path);
  // The watched files saved whole since the last call, each imported (edit_loop.h) with no box;
  // the texture on show is shown again when one changed it. Gives the status line of each.
  std::vector<std::string> poll_edits();
  std::size_t edits_watched() const { return edits_ ? edits_->watched() : 0; }

 private:
  // Open's steps after the document has the new archive: the list, row 0 and "Ready".
  CommandResult show_opened(const OpenResult& opened);
  // Open of a file that reads as a NARC: the chooser, then the member chosen.
  CommandResult open_chosen_member(std::shared_ptr<const Container> narc);
  // Open of a ROM image: the chooser of its particle archives, then the one chosen.
  CommandResult open_chosen_rom_archive(std::shared_ptr<const Container> rom);
  CommandResult open_failed(const std::string& why);
  // The selected record's index, or no_selection after the "Select a texture" warning.
  Outcome<std::size_t, Refused> selected_texture();
  // The decoder's result for a texture, with the refusal's box shown when it refuses.
  Outcome<RgbaImage> decode_shown(std::size_t texture);
  void show(const Message& box);
  // The refusal's box, if it has one; `refused` also gives the command's result.
  void show_refusal(const Refused& refusal);
  void show_notices(const Ending& result);
  CommandResult refused(const Refused& refusal);
  // The shared frame of both exports of all textures.
  CommandResult run_export_all(PngKind kind);
  // The shared frame of the imports: selection, dialog, then import_file.
  CommandResult run_import(const ImportOptions& options);
  // The import of the PNG at `path` into texture `idx`: the operation, boxes, refresh.
  CommandResult import_file(std::size_t idx, const std::string& path, const ImportOptions& options);
  // The recolour dialog's live preview: texture `idx` and its swatches as `choice` would leave
  // them; the document is not touched.
  void preview_recolor(std::size_t idx, const RecolorOptions& choice);
  // The selected texture when it has a palette; after the box of no_selection or no_palette,
  // the refusal.
  Outcome<std::size_t, Refused> selected_palette_texture();
  // After undo or redo: a changed texture on show.
  void show_changed(const StepResult& result);

  Dialogs& dialogs_;
  EditorView& view_;
  Document doc_;
  std::unique_ptr<EditLoop> edits_;
};

}  // namespace quibor
