/*
 * Records the rows and palette last shown; new rows also drop the selection, which was an index
 * into the old list.
 */
#include "cli/cli_view.h"

namespace quibor::cli {

void CliView::set_rows(const std::vector<std::string>& new_rows) {
  rows = new_rows;
  selection.reset();
}

void CliView::show_palette(const PaletteBinding& new_binding, const std::vector<Swatch>& new_swatches) {
  binding = new_binding;
  swatches = new_swatches;
}

void CliView::clear_palette() {
  binding.reset();
  swatches.clear();
}

}  // namespace quibor::cli
