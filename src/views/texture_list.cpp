#include "views/texture_list.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace quibor {

TextureList::TextureList(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The least width follows the rows: tell the panel's layout when they change.
  const auto rows_changed = [this] { updateGeometry(); };
  connect(model(), &QAbstractItemModel::rowsInserted, this, rows_changed);
  connect(model(), &QAbstractItemModel::rowsRemoved, this, rows_changed);
  connect(model(), &QAbstractItemModel::modelReset, this, rows_changed);
  connect(model(), &QAbstractItemModel::dataChanged, this, rows_changed);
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

namespace {

// Enough to bring every gap down to one space (the widest, after a two-digit size, is seven).
constexpr int MOST_SQUEEZE = 6;

}  // namespace

QString squeeze_runs(const QString& row, int spaces) {
  if (spaces <= 0) return row;
  QString out;
  out.reserve(row.size());
  qsizetype i = 0;
  while (i < row.size()) {
    if (row[i] != QLatin1Char(' ')) {
      out += row[i++];
      continue;
    }
    qsizetype run = 0;
    while (i + run < row.size() && row[i + run] == QLatin1Char(' ')) ++run;
    const qsizetype kept = run >= 2 ? std::max<qsizetype>(1, run - spaces) : run;
    out += QString(kept, QLatin1Char(' '));
    i += run;
  }
  return out;
}

QString TextureList::shown_text(const QString& row) const {
  return squeeze_runs(row, squeeze_);
}

int TextureList::widest_row(int squeeze) const {
  // Every row: a squeeze narrows rows by different amounts (a shorter size has a longer gap).
  int widest = 0;
  for (int i = 0; i < count(); ++i)
    widest = std::max(widest, fontMetrics().horizontalAdvance(squeeze_runs(item(i)->text(), squeeze)));
  return widest;
}

void TextureList::choose_squeeze() {
  const int room = viewport()->width() - row_margins();
  int squeeze = 0;
  while (squeeze < MOST_SQUEEZE && widest_row(squeeze) > room) ++squeeze;
  if (squeeze != squeeze_) {
    squeeze_ = squeeze;
    viewport()->update();
  }
}

int TextureList::row_margins() const {
  // The style's text margin on each side, and a pixel each for the rounding of the text's width.
  return 2 * spacing() + 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 2;
}

QSize TextureList::minimumSizeHint() const {
  const int widest = widest_row(MOST_SQUEEZE);
  const int bar =
      verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? 0 : verticalScrollBar()->sizeHint().width();
  const int width = widest + row_margins() + bar + 2 * frameWidth();
  return {std::max(width, QListWidget::minimumSizeHint().width()), QListWidget::minimumSizeHint().height()};
}

void TextureList::resizeEvent(QResizeEvent* event) {
  QListWidget::resizeEvent(event);
  choose_squeeze();
}

void TextureList::updateGeometries() {
  choose_squeeze();
  QListWidget::updateGeometries();
  // With its bar off, a list view fits its contents to the viewport: no sideways range, and rows
  // drawn only as wide as the viewport. Give both back, so Left and Right reach a row's end.
  const int widest = count() == 0 ? 0 : sizeHintForColumn(0) + 2 * spacing();
  resizeContents(std::max(widest, viewport()->width()), contentsSize().height());
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setRange(0, std::max(0, widest - viewport()->width()));
}

}  // namespace quibor
