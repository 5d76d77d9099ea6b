#pragma once
// A row of buttons that wraps onto more rows when the width is short, so every button keeps its
// whole text: the buttons go left to right at their own widths, the last one at the right edge
// of its row. The height follows the number of rows (height for width).
#include <QLayout>
#include <QList>

namespace quibor {

class ButtonRowLayout : public QLayout {
 public:
  // `gap_after_first`: the space between the first button and the second on one row.
  explicit ButtonRowLayout(QWidget* parent, int gap_after_first);
  ~ButtonRowLayout() override;

  void addItem(QLayoutItem* item) override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;
  Qt::Orientations expandingDirections() const override { return {}; }

 private:
  // Lays the items out in `rect` (when `apply`) and gives the height they take.
  int arrange(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
  int gap_after_first_;
};

}  // namespace quibor
