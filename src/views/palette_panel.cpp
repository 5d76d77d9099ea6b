/*
 * Draws a palette as a grid of swatches inside a scroll area and reports which slot the user picks
 * by mouse or keyboard. PalettePanel owns the layout: each new palette or resize runs reflow,
 * which gives the grid its width and column count, and the grid derives its height from them.
 * SwatchGrid keeps fills_, the colours it paints, beside swatches_, the data behind the tooltips,
 * and current_ marks the slot for the keyboard. Moves of current_ go through set_current, whose
 * signal makes the panel scroll, and clicks are forwarded as the panel's own signal.
 */
#include "views/palette_panel.h"

#include <QCursor>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

#include "views/palette_layout.h"
#include "views/qt_theme.h"

namespace quibor {

SwatchGrid::SwatchGrid(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  // Qt no longer clears the background, so paintEvent must fill the whole exposed area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Focus arrives by Tab and not by a click, so a click alone does not bring up the focus ring.
  setFocusPolicy(Qt::TabFocus);
}

void SwatchGrid::set_swatches(const PaletteBinding& binding, const std::vector<Swatch>& swatches) {
  fills_.clear();
  fills_.reserve(swatches.size());
  for (const auto& s : swatches) fills_.emplace_back(s.color.r, s.color.g, s.color.b);
  swatches_ = swatches;
  binding_ = binding;
  // The current slot survives a palette change where it can: slot 200 becomes 15 when only 16
  // swatches remain, and 0 when there are none.
  current_ = std::min(current_, swatches.empty() ? 0 : swatches.size() - 1);
  set_columns(columns_);
  update();
}

void SwatchGrid::clear() {
  fills_.clear();
  swatches_.clear();
  binding_.reset();
  set_columns(columns_);
  update();
}

// Changes the painted colour only; swatches_ and so the tooltip keep the stored value until the
// next set_swatches. An invalid colour or a slot out of range changes nothing and returns false.
bool SwatchGrid::set_fill(std::size_t slot, const QColor& color) {
  if (slot >= fills_.size() || !color.isValid()) return false;
  fills_[slot] = color;
  update(swatch_rect(slot));
  return true;
}

void SwatchGrid::set_columns(int columns) {
  columns_ = std::max(1, columns);
  // Keeps the present width, so a caller that changes both must set the width first, as reflow
  // does.
  resize(width(), palette_rows(fills_.size(), columns_) * SWATCH_PITCH);
  // The swatches may have moved under a pointer that stands still, and no mouse event would
  // correct its shape.
  update_cursor();
  update();
}

void SwatchGrid::update_cursor() {
  const QPoint at = mapFromGlobal(QCursor::pos());
  const bool over_swatch = rect().contains(at) && slot_at(at).has_value();
  setCursor(over_swatch ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QString SwatchGrid::details(std::size_t slot) const {
  if (slot >= swatches_.size()) return {};
  const QString word =
      QString::number(swatches_[slot].word, 16).rightJustified(4, QLatin1Char('0')).toUpper();
  return QStringLiteral("Slot %1: %2, stored as 0x%3")
      .arg(slot)
      .arg(QString::fromStdString(swatches_[slot].text), word);
}

bool SwatchGrid::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const auto slot = slot_at(help->pos());
    if (slot) {
      QToolTip::showText(help->globalPos(), details(*slot), this, swatch_rect(*slot));
    } else {
      // Between swatches any open tooltip is closed; the event is ignored yet reported as handled,
      // so the base class does not process it.
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

QRect SwatchGrid::swatch_rect(std::size_t slot) const {
  const SwatchOrigin o = swatch_origin(slot, columns_);
  return {o.x, o.y, SWATCH_SIZE, SWATCH_SIZE};
}

std::optional<std::size_t> SwatchGrid::slot_at(QPoint point) const {
  // Division truncates toward zero, so without this test x = -5 would count as column 0.
  if (point.x() < 0 || point.y() < 0) return std::nullopt;
  const int col = point.x() / SWATCH_PITCH;
  // Past the last column the formula below would name a slot of a later row: with 8 columns,
  // column 8 of row 0 gives slot 8, the first of row 1.
  if (col >= columns_) return std::nullopt;
  const auto slot = static_cast<std::size_t>(point.y() / SWATCH_PITCH) * static_cast<std::size_t>(columns_) +
                    static_cast<std::size_t>(col);
  // The rectangle test rejects points in the spacing between swatches.
  if (slot >= fills_.size() || !swatch_rect(slot).contains(point)) return std::nullopt;
  return slot;
}

void SwatchGrid::set_current(std::size_t slot) {
  if (slot >= fills_.size()) return;
  // Both areas are grown by one pixel because the focus ring reaches that far outside the swatch.
  const QRect before = swatch_rect(current_).adjusted(-1, -1, 1, 1);
  current_ = slot;
  update(before);
  update(swatch_rect(current_).adjusted(-1, -1, 1, 1));
  // Sent even when the slot is unchanged; focusInEvent relies on this to scroll the current swatch
  // into view.
  emit current_moved(swatch_rect(current_));
}

void SwatchGrid::keyPressEvent(QKeyEvent* event) {
  if (fills_.empty()) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Signed arithmetic lets a step before slot 0 become negative, so the range check at the end can
  // refuse it. With 8 columns and 20 slots, Down from 15 gives 23 and stays put, while Left from 8
  // goes to 7 at the end of the row above.
  const auto cols = static_cast<std::ptrdiff_t>(columns_);
  const auto last = static_cast<std::ptrdiff_t>(fills_.size()) - 1;
  const auto at = static_cast<std::ptrdiff_t>(current_);
  std::ptrdiff_t to = at;
  switch (event->key()) {
    case Qt::Key_Left:
      to = at - 1;
      break;
    case Qt::Key_Right:
      to = at + 1;
      break;
    case Qt::Key_Up:
      to = at - cols;
      break;
    case Qt::Key_Down:
      to = at + cols;
      break;
    case Qt::Key_Home:
      to = 0;
      break;
    case Qt::Key_End:
      to = last;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (binding_) emit swatch_clicked(*binding_, current_);
      return;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  // A step off the grid stays where it is.
  if (to >= 0 && to <= last) set_current(static_cast<std::size_t>(to));
}

void SwatchGrid::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (!fills_.empty()) set_current(current_);
}

void SwatchGrid::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  // Repaints the grown area so the ring's outermost pixel disappears too; paint_swatch draws the
  // plain border once hasFocus() is false.
  if (!fills_.empty()) update(swatch_rect(current_).adjusted(-1, -1, 1, 1));
}

void SwatchGrid::paint_swatch(QPainter& painter, std::size_t slot) const {
  const QRect ring = swatch_rect(slot);
  const QColor border = theme_qcolor(THEME.frame_bd);
  if (slot == current_ && hasFocus()) {
    // The focus ring: two pixels of the accent colour, one of them in the grid's spacing.
    painter.fillRect(ring.adjusted(-1, -1, 1, 1), theme_qcolor(THEME.accent));
    painter.fillRect(ring.adjusted(1, 1, -1, -1), theme_qcolor(THEME.panel_bg));
  } else {
    painter.fillRect(ring, border);
    painter.fillRect(ring.adjusted(1, 1, -1, -1), theme_qcolor(THEME.panel_bg));
  }
  // The coloured square spans (1, 1) to (15, 15) of the 16-pixel area, outlined.
  const QRect square(ring.x() + 2, ring.y() + 2, SWATCH_CELL_SIZE - 2, SWATCH_CELL_SIZE - 2);
  // The layers nest from 18 pixels for the ring to 16 for the panel colour, 14 for this outline
  // and 12 for the fill.
  painter.fillRect(square, border);
  painter.fillRect(square.adjusted(1, 1, -1, -1), fills_[slot]);
}

void SwatchGrid::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Covers the spacing and the area beyond the last swatch, which no swatch paints.
  painter.fillRect(event->rect(), theme_qcolor(THEME.panel_bg));
  const QRect dirty = event->rect();
  // Only rows touching the exposed area are drawn: y from 45 to 85 gives rows 2 to 4.
  const int first_row = std::max(0, dirty.top() / SWATCH_PITCH);
  const int last_row = dirty.bottom() / SWATCH_PITCH;
  const auto cols = static_cast<std::size_t>(columns_);
  for (int row = first_row; row <= last_row; ++row) {
    for (std::size_t col = 0; col < cols; ++col) {
      const std::size_t slot = static_cast<std::size_t>(row) * cols + col;
      // Slots rise through both loops, so the first one past the end finishes the painting.
      if (slot >= fills_.size()) return;
      paint_swatch(painter, slot);
    }
  }
}

void SwatchGrid::mouseMoveEvent(QMouseEvent* event) {
  if (slot_at(event->position().toPoint())) {
    setCursor(Qt::PointingHandCursor);
  } else {
    setCursor(Qt::ArrowCursor);
  }
}

void SwatchGrid::leaveEvent(QEvent*) {
  setCursor(Qt::ArrowCursor);
}

void SwatchGrid::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !binding_) return;
  const auto slot = slot_at(event->position().toPoint());
  if (!slot) return;
  // The slot becomes current before the click is announced, so current_moved reaches its receivers
  // first.
  set_current(*slot);
  emit swatch_clicked(*binding_, *slot);
}

PalettePanel::PalettePanel(QWidget* parent) : QScrollArea(parent), inner_(new SwatchGrid) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A bar that is always present keeps the viewport width independent of the grid's height, so a
  // reflow cannot change the width it was computed from.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::NoFocus);
  verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
  // The scroll area leaves the grid's size alone; reflow and set_columns set it.
  setWidgetResizable(false);
  setWidget(inner_);
  inner_->move(0, 0);
  connect(inner_, &SwatchGrid::swatch_clicked, this, &PalettePanel::swatch_clicked);
  connect(inner_, &SwatchGrid::current_moved, this,
          [this](QRect area) { ensureVisible(area.center().x(), area.center().y(), 0, area.height()); });
  reflow();
}

void PalettePanel::show_palette(const PaletteBinding& binding, const std::vector<Swatch>& swatches) {
  inner_->set_swatches(binding, swatches);
  reflow();
}

void PalettePanel::clear_palette() {
  inner_->clear();
  reflow();
}

void PalettePanel::set_swatch_fill(std::size_t slot, const std::string& color_text) {
  inner_->set_fill(slot, QColor::fromString(QString::fromStdString(color_text)));
}

void PalettePanel::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  reflow();
}

void PalettePanel::wheelEvent(QWheelEvent* event) {
  // Passes the wheel on to the parent widget instead of scrolling the swatches.
  event->ignore();
}

void PalettePanel::reflow() {
  const int w = viewport()->width();
  // Width comes first because set_columns keeps it and replaces only the height. A 200-pixel
  // viewport gives 9 columns, so 256 swatches take 29 rows, or 580 pixels.
  inner_->resize(w, inner_->height());
  inner_->set_columns(palette_columns(w));
}

}  // namespace quibor
