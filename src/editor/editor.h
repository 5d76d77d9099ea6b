#pragma once
// The document and every command of the program. Commands talk to the user only through
// Dialogs and to the window only through EditorView, so each runs headless.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive.h"
#include "archive/narc.h"
#include "codec/image.h"
#include "codec/outcome.h"
#include "editor/dialogs.h"
#include "editor/editor_view.h"
#include "exchange/dither.h"
#include "exchange/png_io.h"
#include "exchange/texture_import.h"

namespace quibor {

// Where the open archive lives when it is a member of a NARC: Save writes this NARC whole, with
// the member as edited.
struct NarcSource {
  Bytes file;  // the NARC as read at Open
  Narc layout;
  std::size_t member = 0;
};

// The open archive. Empty means absent.
struct Document {
  Bytes data_global;
  std::vector<TextureRecord> texturas_global;
  std::string ruta_global;
  std::uint64_t generation = 0;  // bumped by every Open that replaces the document
  // The buffer differs from what was last opened or saved: set by a palette edit or an import,
  // cleared by Open and by a Save that wrote the file.
  bool unsaved_changes = false;
  std::optional<NarcSource> narc;  // set when the archive is a member of a NARC
};

// The list row of one record: "Texture 03     2048 bytes    PLTT16      0x01A40".
std::string summary_line(const TextureRecord& rec);

// The tool tip of a list row: the whole row, then what it does not say, e.g.
// "Texture 03: PLTT16, 64 x 32, 16 palette colours, colour 0 transparent, block at 0x01A40".
std::string row_details(const TextureRecord& rec);
// The chooser's row of a NARC member that is a particle archive:
// "Member 0031     16844 bytes    12 textures".
std::string member_line(const NarcMemberSummary& member);

// The colour text of a colour as the swatches show it: "#FF8400".
std::string color_text(RgbTriple color);

// The file "Export all PNGs" writes texture `idx` to: "texture_03.png", "texture_123.png".
std::string texture_file_name(std::size_t idx);

// The swatches of a palette: one per pair of bytes, a lone last byte ignored.
std::vector<Swatch> palette_swatches(ByteView pal_data);

// What a command did, for the code that called it. The boxes tell people; callers (the window,
// the command-line tool) read this instead of any message text.
enum class CommandStatus {
  done,       // ran to its end; its closing box, if it has one, was shown
  cancelled,  // a dialog was cancelled; nothing changed
  refused,    // `refusal` says why; its box, if it has one, was shown; nothing changed
  failed,     // `failure` holds the error box's text; what it leaves is the command's to say
};

struct CommandResult {
  CommandStatus status = CommandStatus::done;
  std::optional<Refusal> refusal;      // set when refused
  std::string failure;                 // set when failed: the error's own sentence
  std::optional<std::size_t> texture;  // the texture acted on, when the command names one
  std::size_t count = 0;               // textures loaded (open) or written as PNG (exports)
  bool archive_changed = false;        // the archive's bytes changed (edit, import)
  bool image_unchanged = false;        // an import of an image equal to the texture: nothing written
  // An import with a new palette whose image shows more colours than the palette holds.
  std::optional<PaletteReduction> palette_reduction;

  bool ok() const { return status == CommandStatus::done; }
  friend bool operator==(const CommandResult&, const CommandResult&) = default;

  static CommandResult done() { return {}; }
  static CommandResult cancel() { return with_status(CommandStatus::cancelled); }
  static CommandResult refuse(const Refusal& why) {
    CommandResult r = with_status(CommandStatus::refused);
    r.refusal = why;
    return r;
  }
  static CommandResult fail(std::string why) {
    CommandResult r = with_status(CommandStatus::failed);
    r.failure = std::move(why);
    return r;
  }
  // Copies with one more thing said: CommandResult::done().on(idx).changed().
  CommandResult on(std::size_t idx) const {
    CommandResult r = *this;
    r.texture = idx;
    return r;
  }
  CommandResult counting(std::size_t n) const {
    CommandResult r = *this;
    r.count = n;
    return r;
  }
  CommandResult changed() const {
    CommandResult r = *this;
    r.archive_changed = true;
    return r;
  }
  CommandResult unchanged_image() const {
    CommandResult r = *this;
    r.image_unchanged = true;
    return r;
  }

 private:
  static CommandResult with_status(CommandStatus s) {
    CommandResult r;
    r.status = s;
    return r;
  }
};

// A new colour for one palette slot of one texture.
struct SlotColor {
  std::size_t texture = 0;
  std::size_t slot = 0;
  RgbTriple color;
};

// Every command below returns its CommandResult; one that lets failures escape throws instead of
// returning `failed`.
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
  // list, enters the loaded state, shows row 0 and says "Ready" (done, count = textures loaded).
  // A failure shows "Open error" and keeps the previous archive whole (path, bytes, records,
  // list and views): failed.
  // A file that begins with "NARC" and reads as one first shows the chooser of its particle
  // archives (cancelled when it is cancelled), then opens the member chosen as open_member does.
  CommandResult open_path(const std::string& path);
  // Opens member `member` of the NARC at `path` as the archive; Save then writes the whole NARC.
  // A NARC that does not read, a member it lacks or one that is no particle archive: "Open error".
  CommandResult open_member(const std::string& path, std::size_t member);
  // The same for a NARC already read: `file` holds the bytes of `path`, `layout` is read_narc's.
  CommandResult open_member(const std::string& path, Bytes file, Narc layout, std::size_t member);
  // File > Save: asks for a path and writes the buffer, or the whole NARC it came from. Refused no_archive,
  // cancelled, or done. Failures escape (FileError).
  CommandResult save_spa();
  // The selection refresh: decodes the selected texture into the preview and the swatches.
  // Done with the texture shown; refused no_selection (no box) or by the decoder (its box, a
  // texture past the size limit included); a refusal empties both views.
  CommandResult update_preview();
  // A swatch click: slot `slot` of the record the binding names, only while that record's row
  // is the selected one. Refused stale_swatch (no box),
  // cancelled, or done with the texture and archive_changed. Failures escape.
  CommandResult edit_color(const PaletteBinding& binding, std::size_t slot);
  // "Export PNG" (done, count 1) and "Export all PNGs" (done, count = files written; refused
  // no_textures without a box when the archive has none). A texture the decoder refuses shows
  // its box; Export all then goes on with the others. Write failures escape.
  CommandResult export_png();
  CommandResult export_all();
  // "Import PNG" and "Import (Original Palette)": done with the texture and either
  // archive_changed or image_unchanged; refused (its box shown), cancelled, or failed (a file
  // that cannot be read or is not a PNG, under the "Error" box).
  CommandResult import_png();
  CommandResult import_with_original_palette();
  // Palette colours set as the colour chooser sets them (RGB555 words, bit 15 clear), every slot
  // through one working copy and one commit, then the selection refresh. A slot that already
  // holds its new colour keeps its bytes, bit 15 too. Refused stale_swatch (no box), nothing
  // changed, when a texture or slot does not exist. Done with count = slots changed, and
  // archive_changed when that is above 0.
  CommandResult set_palette_colors(const std::vector<SlotColor>& colors);
  // Error diffusion for both imports from now on; off until set (the window never sets it).
  void set_error_diffusion(ErrorDiffusion diffusion) { diffusion_ = diffusion; }

 private:
  // Open's steps after the file is read: the scan, the document, the list, row 0 and "Ready".
  CommandResult load(const std::string& path, Bytes data, std::optional<NarcSource> narc);
  // Open of a file that reads as a NARC: the chooser, then the member chosen.
  CommandResult open_chosen_member(const std::string& path, Bytes file, Narc layout);
  CommandResult open_failed(const std::string& why);
  // The selected record's index, or no_selection after the "Select a texture" warning.
  Outcome<std::size_t> selected_texture();
  // The decoder's result for a record, with the refusal's box shown when it refuses; a texture
  // past the size limit is refused too_large.
  Outcome<RgbaImage> decode_record(const TextureRecord& rec);
  // The refusal's box, if it has one; `refused` also gives the command's result.
  void show_refusal(const Refusal& refusal);
  CommandResult refused(const Refusal& refusal);
  // The shared frame of both imports: selection, dialog, failure handler, closing box, refresh.
  CommandResult run_import(bool original_palette);
  CommandResult import_with_new_palette(std::size_t idx, const SourceImage& src);
  CommandResult import_against_original_palette(std::size_t idx, const SourceImage& src);
  // Encodes src against match_palette and commits the texels (and new_pal_data when given).
  CommandResult encode_and_commit(std::size_t idx, const SourceImage& src, const Bytes& match_palette,
                                  const Bytes* new_pal_data);
  // Reads a PNG for an import into rec; wrong_size after the "Size error" box. Throws on a bad file.
  Outcome<SourceImage> read_import_png(const std::string& path, const TextureRecord& rec);
  // Writes the new bytes into a working copy and commits them with the record's pal_data.
  void commit_update(std::size_t idx, const Bytes& texel_bytes, const Bytes* pal_data);

  Dialogs& dialogs_;
  EditorView& view_;
  Document doc_;
  ErrorDiffusion diffusion_ = ErrorDiffusion::off;
};

}  // namespace quibor
