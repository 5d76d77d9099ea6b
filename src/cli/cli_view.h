#pragma once
// The window as the command-line tool sees it: the selected row (set from INDEX) and what the
// commands last showed.
#include <optional>
#include <string>
#include <vector>

#include "editor/editor_view.h"

namespace quibor::cli {

class CliView : public EditorView {
 public:
  std::vector<std::string> rows;
  std::optional<std::size_t> selection;
  std::optional<RgbaImage> image;
  std::optional<PaletteBinding> binding;
  std::vector<Swatch> swatches;
  bool loaded = false;
  // While false, the program's own selections (Open's row 0) are not taken, so no refresh decodes.
  bool take_program_selection = true;

  void set_rows(const std::vector<std::string>& new_rows) override;
  void set_row_details(const std::vector<std::string>&) override {}
  std::optional<std::size_t> selected_row() const override { return selection; }
  void select_row(std::size_t row) override {
    if (take_program_selection) selection = row;
  }
  void show_image(const RgbaImage& new_image) override { image = new_image; }
  void clear_image() override { image.reset(); }
  void show_palette(const PaletteBinding& new_binding, const std::vector<Swatch>& new_swatches) override;
  void clear_palette() override;
  // The refresh that follows rebuilds every swatch, so a single fill has nothing to keep.
  void set_swatch_fill(std::size_t, const std::string&) override {}
  void set_loaded_state(bool value) override { loaded = value; }
};

}  // namespace quibor::cli
