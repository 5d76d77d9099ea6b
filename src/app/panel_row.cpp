#include "app/panel_row.h"

#include <QEvent>
#include <QResizeEvent>
#include <algorithm>

namespace quibor {

std::array<QRect, 3> panel_geometry(QSize main_size, std::array<int, 3> least) {
  const int inner_w = std::max(0, main_size.width() - 2 * OUTER_MARGIN);
  const int inner_h = std::max(0, main_size.height() - 2 * OUTER_MARGIN);
  // Outer padding towards each neighbour; none at the window's edges (the margin is there).
  const std::array<int, 3> pad_left{0, OUTER_MARGIN, OUTER_MARGIN};
  const std::array<int, 3> pad_right{OUTER_MARGIN, OUTER_MARGIN, 0};
  std::array<int, 3> need{};
  for (std::size_t i = 0; i < need.size(); ++i) need[i] = std::max(0, least[i]) + pad_left[i] + pad_right[i];
  const bool all_fit = need[0] + need[1] + need[2] <= inner_w;
  // Columns by weight; a column whose share is short of its need takes its need and the others
  // share what is left by their weights, until none is short.
  std::array<int, 3> column{};
  std::array<bool, 3> held{};
  for (std::size_t round = 0; round < column.size(); ++round) {
    int left_over = inner_w;
    int weight = 0;
    for (std::size_t i = 0; i < column.size(); ++i) {
      if (held[i]) {
        left_over -= need[i];
      } else {
        weight += PANEL_WEIGHTS[i];
      }
    }
    int so_far = 0;
    int given = 0;
    for (std::size_t i = 0; i < column.size(); ++i) {
      if (held[i]) {
        column[i] = need[i];
        continue;
      }
      so_far += PANEL_WEIGHTS[i];
      const int end = left_over * so_far / weight;
      column[i] = end - given;
      given = end;
    }
    bool short_one = false;
    for (std::size_t i = 0; i < column.size() && all_fit; ++i) {
      if (!held[i] && column[i] < need[i]) held[i] = short_one = true;
    }
    if (!short_one) break;
  }
  std::array<QRect, 3> rects;
  int x = OUTER_MARGIN;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const int w = std::max(0, column[i] - pad_left[i] - pad_right[i]);
    rects[i] = QRect(x + pad_left[i], OUTER_MARGIN, w, inner_h);
    x += column[i];
  }
  return rects;
}

void PanelRow::lay_out() {
  std::array<int, 3> least{};
  for (std::size_t i = 0; i < panels.size(); ++i) {
    if (panels[i] != nullptr) least[i] = panels[i]->minimumSizeHint().width();
  }
  const auto rects = panel_geometry(size(), least);
  for (std::size_t i = 0; i < panels.size(); ++i) {
    if (panels[i] != nullptr) panels[i]->setGeometry(rects[i]);
  }
}

void PanelRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  lay_out();
}

bool PanelRow::event(QEvent* event) {
  // A panel's least width changed (new rows in the list, a bar placed).
  if (event->type() == QEvent::LayoutRequest) lay_out();
  return QWidget::event(event);
}

}  // namespace quibor
