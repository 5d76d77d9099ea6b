#pragma once
// The palette panel: a vertically scrolling grid of colour swatches, one per palette slot.
// One widget paints every swatch and hit-tests the pointer, so rebuilding 256 swatches costs
// no widget creation; the geometry is that of 18 x 18 swatches on a 20-pixel grid.
#include <QColor>
#include <QScrollArea>
#include <QWidget>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor_view.h"

namespace quibor {

// palette_inner: the grid that the scroll area scrolls.
class SwatchGrid : public QWidget {
  Q_OBJECT

 public:
  explicit SwatchGrid(QWidget* parent = nullptr);

  // Replaces every swatch; a click on slot i then reports (binding, i).
  void set_swatches(const PaletteBinding& binding, const std::vector<Swatch>& swatches);
  // No swatch and no binding.
  void clear();
  // Sets the fill of one swatch; false (and nothing changed) for a slot that does not exist.
  bool set_fill(std::size_t slot, const QColor& color);

  // Swatches on show, the fill of one (throws std::out_of_range past the last), the binding
  // their clicks report (nothing while empty) and the columns of the grid.
  std::size_t count() const { return fills_.size(); }
  QColor fill(std::size_t slot) const { return fills_.at(slot); }
  std::optional<PaletteBinding> binding() const { return binding_; }
  int columns() const { return columns_; }
  // Lays the swatches out `columns` to a row; the grid's height follows the row count.
  void set_columns(int columns);
  // The 18 x 18 area of swatch `slot`, ring included, in the grid's pixels.
  QRect swatch_rect(std::size_t slot) const;
  // The swatch under a point of the grid, if any.
  std::optional<std::size_t> slot_at(QPoint point) const;
  // The tool tip of a swatch: "Slot 3: #FF8400, stored as 0x021F".
  QString details(std::size_t slot) const;
  // The swatch the keys act on: the arrows move it, Enter and Space open it as a click would.
  // It stays where it was when the swatches are rebuilt (the last one when fewer remain).
  std::size_t current() const { return current_; }
  void set_current(std::size_t slot);

 signals:
  void swatch_clicked(quibor::PaletteBinding binding, std::size_t slot);
  // The current swatch moved to `area` (grid pixels), so a scroll area can bring it on show.
  void current_moved(QRect area);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void paint_swatch(QPainter& painter, std::size_t slot) const;
  // The hand over a swatch, else the arrow, for where the pointer is now: swatches change
  // under a pointer that does not move.
  void update_cursor();

  std::vector<QColor> fills_;
  std::vector<Swatch> swatches_;
  std::optional<PaletteBinding> binding_;
  int columns_ = 1;
  std::size_t current_ = 0;
};

// palette_scroll_canvas with its vertical scroll bar and palette_inner. Only the grid takes
// keyboard focus, and only by Tab: a click on a swatch leaves the arrow keys on the texture list.
class PalettePanel : public QScrollArea {
  Q_OBJECT

 public:
  explicit PalettePanel(QWidget* parent = nullptr);

  // Rebuilds the swatches for a palette and lays them out for the current width.
  void show_palette(const PaletteBinding& binding, const std::vector<Swatch>& swatches);
  void clear_palette();
  // Sets the fill of swatch `slot` to a colour text ("#rrggbb"); an unknown slot or a text
  // that is not a colour is ignored.
  void set_swatch_fill(std::size_t slot, const std::string& color_text);
  // palette_inner, the grid of swatches.
  SwatchGrid* inner() const { return inner_; }

 signals:
  void swatch_clicked(quibor::PaletteBinding binding, std::size_t slot);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // The swatches take no wheel: the panel scrolls by its scroll bar only.
  void wheelEvent(QWheelEvent* event) override;

 private:
  // Makes the grid as wide as the visible area and re-wraps the swatches to it.
  void reflow();

  SwatchGrid* inner_;
};

}  // namespace quibor
