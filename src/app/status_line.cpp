/*
 * Places two labels by hand, without a Qt layout. heightForWidth computes the height a width needs
 * and arrange sets the geometry; both rely on side_by_side and split the row alike, so a change to
 * one has to be matched in the other. A resize or a LayoutRequest event runs arrange, which asks
 * the parent for a new height when the wanted one differs from the last.
 */
#include "app/status_line.h"

#include <QEvent>
#include <QLabel>
#include <algorithm>

namespace quibor {

namespace {

// Between the location and the change line when they share a row.
constexpr int GAP = 12;

// Returns 0 for an empty text, which the callers take as "this label needs no room"; other texts
// get 2 pixels to spare.
int one_line_width(const QLabel* label) {
  return label->text().isEmpty() ? 0 : label->fontMetrics().horizontalAdvance(label->text()) + 2;
}

}  // namespace

StatusLine::StatusLine(QLabel* location, QLabel* change, QWidget* parent)
    : QWidget(parent), location_(location), change_(change) {
  for (QLabel* label : {location_, change_}) {
    label->setParent(this);
    label->setWordWrap(true);
  }
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

bool StatusLine::side_by_side(int width) const {
  const int a = one_line_width(location_);
  const int b = one_line_width(change_);
  // Texts of 100 and 80 pixels share a row from a width of 192 on. When one is empty the answer is
  // true at any width, and the other wraps within the single row.
  return a == 0 || b == 0 || a + GAP + b <= width;
}

int StatusLine::heightForWidth(int width) const {
  const int line = fontMetrics().height();
  if (side_by_side(width)) {
    // One row; a lone text longer than the row wraps.
    const QLabel* lone = one_line_width(change_) == 0 ? location_ : change_;
    if (one_line_width(location_) == 0 || one_line_width(change_) == 0)
      return std::max(line, lone->heightForWidth(width));
    const int a = one_line_width(location_);
    return std::max({line, location_->heightForWidth(a), change_->heightForWidth(width - a - GAP)});
  }
  return location_->heightForWidth(width) + change_->heightForWidth(width);
}

QSize StatusLine::sizeHint() const {
  const int width = one_line_width(location_) + GAP + one_line_width(change_);
  // Wrapping depends on the width the widget really has, so the height is worked out for that and
  // not for the hinted width.
  return {width, heightForWidth(this->width() > 0 ? this->width() : width)};
}

QSize StatusLine::minimumSizeHint() const {
  // A minimum width of 0 lets the window become narrower than the texts, which then wrap.
  return {0, heightForWidth(width() > 0 ? width() : sizeHint().width())};
}

void StatusLine::arrange() {
  const int w = width();
  if (side_by_side(w)) {
    const int a = one_line_width(location_);
    const int b = one_line_width(change_);
    const int h = height();
    if (b == 0) {
      location_->setGeometry(0, 0, w, h);
      change_->setGeometry(w, 0, 0, h);
    } else if (a == 0) {
      location_->setGeometry(0, 0, 0, h);
      change_->setGeometry(0, 0, w, h);
    } else {
      location_->setGeometry(0, 0, a, h);
      change_->setGeometry(a + GAP, 0, w - a - GAP, h);
    }
  } else {
    const int top = location_->heightForWidth(w);
    location_->setGeometry(0, 0, w, top);
    change_->setGeometry(0, top, w, change_->heightForWidth(w));
  }
  const int wanted = heightForWidth(w);
  // Without this comparison every pass would request a new layout, even with the height unchanged.
  if (wanted != height_) {
    height_ = wanted;
    updateGeometry();
  }
}

void StatusLine::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

bool StatusLine::event(QEvent* event) {
  // A label's text changed.
  if (event->type() == QEvent::LayoutRequest) arrange();
  return QWidget::event(event);
}

}  // namespace quibor
