#pragma once
// The status bar's two lines of text, the location and the last change: side by side where both
// fit, else one above the other, each wrapping at its spaces, so neither is cut however long the
// location is.
#include <QWidget>

class QLabel;

namespace quibor {

class StatusLine : public QWidget {
 public:
  // Takes `location` and `change` as its children; their texts are set by their owner.
  StatusLine(QLabel* location, QLabel* change, QWidget* parent);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Whether the two texts share one row at `width`.
  bool side_by_side(int width) const;
  // Places the labels for the width now; asks for another height when it changed.
  void arrange();

  QLabel* location_;
  QLabel* change_;
  int height_ = 0;
};

}  // namespace quibor
