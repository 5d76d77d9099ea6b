#include "views/texture_list.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>

namespace quibor {

TextureList::TextureList(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

QItemSelectionModel::SelectionFlags TextureList::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
  const auto flags = QListWidget::selectionCommand(index, event);
  if (flags.testAnyFlags(QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)) {
    return QItemSelectionModel::NoUpdate;
  }
  return flags;
}

void TextureList::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() == Qt::NoModifier &&
      (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
    // The font is fixed-pitch: one step is one character.
    horizontalScrollBar()->setSingleStep(fontMetrics().horizontalAdvance(QLatin1Char('0')));
    horizontalScrollBar()->triggerAction(event->key() == Qt::Key_Left ? QAbstractSlider::SliderSingleStepSub
                                                                      : QAbstractSlider::SliderSingleStepAdd);
    event->accept();
    return;
  }
  QListWidget::keyPressEvent(event);
}

void TextureList::updateGeometries() {
  QListWidget::updateGeometries();
  // With its bar off, a list view fits its contents to the viewport: no sideways range, and rows
  // drawn only as wide as the viewport. Give both back, so Left and Right reach a row's end.
  const int widest = count() == 0 ? 0 : sizeHintForColumn(0) + 2 * spacing();
  resizeContents(std::max(widest, viewport()->width()), contentsSize().height());
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setRange(0, std::max(0, widest - viewport()->width()));
}

}  // namespace quibor
