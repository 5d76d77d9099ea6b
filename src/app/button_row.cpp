/*
 * Places items left to right and starts a new row when the next one does not fit. Qt asks
 * heightForWidth for the height and later calls setGeometry to place the items; both go through
 * arrange, so the height promised and the rows made follow the same rules.
 */
#include "app/button_row.h"

#include <QWidget>
#include <algorithm>

namespace quibor {

namespace {

constexpr int ROW_GAP = 4;  // between wrapped rows

}  // namespace

ButtonRowLayout::ButtonRowLayout(QWidget* parent, int gap_after_first)
    : QLayout(parent), gap_after_first_(gap_after_first) {
  setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, but deleting a widget's item leaves the widget to its parent.
ButtonRowLayout::~ButtonRowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void ButtonRowLayout::addItem(QLayoutItem* item) {
  items_.push_back(item);
}

// Null past the end is how Qt's loops over a layout know where to stop.
QLayoutItem* ButtonRowLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* ButtonRowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// The preferred size is everything on one row.
QSize ButtonRowLayout::sizeHint() const {
  int width = 0;
  int height = 0;
  for (int i = 0; i < items_.size(); ++i) {
    const QSize hint = items_[i]->sizeHint();
    width += hint.width() + (i == 1 ? gap_after_first_ : 0);
    height = std::max(height, hint.height());
  }
  return {width, height};
}

QSize ButtonRowLayout::minimumSize() const {
  // One button to a row: as narrow as the widest.
  int width = 0;
  int height = 0;
  for (const QLayoutItem* item : items_) {
    width = std::max(width, item->sizeHint().width());
    height = std::max(height, item->sizeHint().height());
  }
  return {width, height};
}

int ButtonRowLayout::heightForWidth(int width) const {
  return arrange(QRect(0, 0, width, 0), false);
}

void ButtonRowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int ButtonRowLayout::arrange(const QRect& rect, bool apply) const {
  // Rows filled greedily, each item at its own size.
  struct Placed {
    QLayoutItem* item;
    int row;
    int x;
  };
  std::vector<Placed> placed;
  // Starting with one row of height 0 keeps back() valid and gives an empty layout the height 0.
  std::vector<int> row_heights{0};
  int x = 0;
  int row = 0;
  for (int i = 0; i < items_.size(); ++i) {
    QLayoutItem* item = items_[i];
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    const int gap = x > 0 ? (i == 1 ? gap_after_first_ : 0) : 0;
    // An item wider than `rect` stays on its row when it is the first there, so no empty row
    // appears. With width 200, gap 4 and items 80, 150 and 70 wide, 80 + 4 + 150 and then 150 + 70
    // are too wide, giving three rows; at 24 high each they take 3 * 24 + 2 * 4 = 80.
    if (x > 0 && x + gap + hint.width() > rect.width()) {
      ++row;
      row_heights.push_back(0);
      x = 0;
    } else {
      x += gap;
    }
    placed.push_back({item, row, x});
    x += hint.width();
    row_heights.back() = std::max(row_heights.back(), hint.height());
  }
  int height = 0;
  for (std::size_t r = 0; r < row_heights.size(); ++r) height += row_heights[r] + (r > 0 ? ROW_GAP : 0);
  if (!apply) return height;
  std::vector<int> row_top(row_heights.size(), rect.y());
  for (std::size_t r = 1; r < row_heights.size(); ++r)
    row_top[r] = row_top[r - 1] + row_heights[r - 1] + ROW_GAP;
  // In 300 pixels, items 80, 100 and 70 wide with gap 4 get x 0, 84 and 184, and the last then
  // moves to 300 - 70 = 230. The max keeps it from moving left over its neighbour.
  for (std::size_t p = 0; p < placed.size(); ++p) {
    const QSize hint = placed[p].item->sizeHint();
    int left = rect.x() + placed[p].x;
    // The last button keeps to the right edge of its row.
    if (p + 1 == placed.size()) left = rect.x() + std::max(placed[p].x, rect.width() - hint.width());
    placed[p].item->setGeometry(QRect(QPoint(left, row_top[static_cast<std::size_t>(placed[p].row)]), hint));
  }
  return height;
}

}  // namespace quibor
