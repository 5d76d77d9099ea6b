#pragma once
// The document and every command of the program. Commands talk to the user only through
// Dialogs and to the window only through EditorView, so each runs headless.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "codec/image.h"
#include "codec/outcome.h"
#include "editor/dialogs.h"
#include "editor/editor_view.h"
#include "exchange/png_io.h"

namespace quibor {

// The open archive. Empty means absent.
struct Document {
  Bytes data_global;
  std::vector<TextureRecord> texturas_global;
  std::string ruta_global;
  std::uint64_t generation = 0;  // bumped by every Open that replaces the document
};

// The list row of one record: "Texture 03     2048 bytes    PLTT16      0x01A40".
std::string summary_line(const TextureRecord& rec);

// The colour text of a colour as the swatches show it: "#FF8400".
std::string color_text(RgbTriple color);

// The swatches of a palette: one per pair of bytes, a lone last byte ignored.
std::vector<Swatch> palette_swatches(ByteView pal_data);

class Editor {
 public:
  Editor(Dialogs& dialogs, EditorView& view) : dialogs_(dialogs), view_(view) {}

  const Document& document() const { return doc_; }

  // File > Open: asks for an archive, then open_path.
  void open_file();
  // Open after the dialog: reads and scans `path`; on success replaces the document, fills the
  // list, enters the loaded state, shows row 0 and says "Ready". A failure shows "Open error"
  // and keeps the previous archive whole (path, bytes, records, list and views).
  void open_path(const std::string& path);
  // File > Save: asks for a path and writes the buffer. Failures escape (FileError).
  void save_spa();
  // The selection refresh: decodes the selected texture into the preview and the swatches.
  void update_preview();
  // A swatch click: slot `slot` of the record the binding names. Failures escape.
  void edit_color(const PaletteBinding& binding, std::size_t slot);
  // "Export PNG" and "Export all PNGs". Failures escape.
  void export_png();
  void export_all();
  // "Import PNG" and "Import (Original Palette)".
  void import_png();
  void import_with_original_palette();

 private:
  // The selected record's index, or nothing (after the "Select a texture" warning).
  std::optional<std::size_t> selected_texture();
  // The decoder's result for a record, with the refusal's box shown when it refuses.
  std::optional<RgbaImage> decode_record(const TextureRecord& rec);
  void show_refusal(const Refusal& refusal);
  enum class ImportStep { stopped, unchanged, written };
  // The shared frame of both imports: selection, dialog, failure handler, closing box, refresh.
  void run_import(bool original_palette);
  ImportStep import_with_new_palette(std::size_t idx, const SourceImage& src);
  ImportStep import_against_original_palette(std::size_t idx, const SourceImage& src);
  // Encodes src against match_palette and commits the texels (and new_pal_data when given).
  ImportStep encode_and_commit(std::size_t idx, const SourceImage& src, const Bytes& match_palette,
                               const Bytes* new_pal_data);
  // Reads a PNG for an import into rec; nothing after the "Size error" box. Throws on a bad file.
  std::optional<SourceImage> read_import_png(const std::string& path, const TextureRecord& rec);
  // Writes the new bytes into a working copy and commits them with the record's pal_data.
  void commit_update(std::size_t idx, const Bytes& texel_bytes, const Bytes* pal_data);

  Dialogs& dialogs_;
  EditorView& view_;
  Document doc_;
};

}  // namespace quibor
