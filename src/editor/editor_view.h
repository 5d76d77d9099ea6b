#pragma once
// What the commands need of the window. MainWindow implements it; tests use a fake.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/image.h"
#include "editor/display.h"

namespace quibor {

// Identifies the record whose palette a swatch shows: the document generation (bumped by every
// Open) and the record's index. A click carries it back to Editor::edit_color, which refuses a
// binding of an older generation, so a swatch never writes into another archive.
struct PaletteBinding {
  std::uint64_t generation = 0;
  std::size_t record_index = 0;
  friend bool operator==(const PaletteBinding&, const PaletteBinding&) = default;
};

class EditorView {
 public:
  virtual ~EditorView() = default;
  // Replaces all list rows; leaves no row selected.
  virtual void set_rows(const std::vector<std::string>& rows) = 0;
  // The tool tips of the rows just set, in the same order: what a cut row does not show.
  virtual void set_row_details(const std::vector<std::string>& details) = 0;
  // The first selected row, or nothing.
  virtual std::optional<std::size_t> selected_row() const = 0;
  // Selects a row as the program (raises no selection event).
  virtual void select_row(std::size_t row) = 0;
  // Shows an image in the preview at zoom 1.0 and no pan.
  virtual void show_image(const RgbaImage& image) = 0;
  // Shows an image in place of the one on show, keeping zoom and pan (a live preview).
  virtual void update_image(const RgbaImage& image) = 0;
  virtual void clear_image() = 0;
  // Rebuilds the swatches, slot i = swatches[i]; a click on slot i calls
  // Editor::edit_color(binding, i).
  virtual void show_palette(const PaletteBinding& binding, const std::vector<Swatch>& swatches) = 0;
  virtual void clear_palette() = 0;
  // Sets the fill of one swatch to a colour text, before the refresh rebuilds them all.
  virtual void set_swatch_fill(std::size_t slot, const std::string& color_text) = 0;
  // Enables the buttons and Save and shows the bottom bars (or the reverse).
  virtual void set_loaded_state(bool loaded) = 0;
};

}  // namespace quibor
