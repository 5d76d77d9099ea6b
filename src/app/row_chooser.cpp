/*
 * Lets the user pick one entry of a list by typing a filter, moving with the keys or activating a
 * row. The constructor adds the rows once and in order, and filtering hides rows instead of
 * removing them, so a row number in the list stays the index into the caller's vector. An edit of
 * the filter line runs set_filter, which moves the selection to a visible row, while eventFilter
 * hands navigation keys to the list without moving the focus. The caller reads chosen() after the
 * dialog has closed.
 */
#include "app/row_chooser.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/style.h"

namespace quibor {

namespace {

constexpr int VISIBLE_ROWS = 12;  // a NARC can hold hundreds of archives: more rows scroll

}  // namespace

RowChooser::RowChooser(const std::string& title, const std::string& label,
                       const std::vector<std::string>& rows, QWidget* parent,
                       std::optional<std::size_t> current)
    : QDialog(parent), filter_(new QLineEdit(this)), list_(new QListWidget(this)) {
  setWindowTitle(QString::fromStdString(title));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromStdString(label), this));
  filter_->setPlaceholderText(QStringLiteral("Filter"));
  filter_->setClearButtonEnabled(true);
  filter_->installEventFilter(this);
  layout->addWidget(filter_);
  connect(filter_, &QLineEdit::textChanged, this, &RowChooser::set_filter);

  // The rows are columns padded with spaces: a fixed-pitch font keeps them aligned.
  list_->setFont(list_font());
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setUniformItemSizes(true);
  for (const auto& row : rows) list_->addItem(QString::fromStdString(row));
  if (list_->count() > 0) {
    const int start = current && *current < rows.size() ? static_cast<int>(*current) : 0;
    list_->setCurrentRow(start);
  }
  layout->addWidget(list_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QListWidget::itemActivated, this, &QDialog::accept);

  // An empty list still gets the height of one row; 5 rows show 5, and 300 rows show 12 and
  // scroll.
  const int rows_shown = std::clamp(list_->count(), 1, VISIBLE_ROWS);
  // sizeHintForRow gives -1 when there is no such row, so an empty list is measured by its font.
  const int row_height = list_->count() > 0 ? list_->sizeHintForRow(0) : list_->fontMetrics().height();
  const int frame = 2 * list_->frameWidth();
  // The vertical scroll bar's width is counted in, so that the bar does not take room from the
  // widest row.
  int wanted = list_->sizeHintForColumn(0) + frame + list_->verticalScrollBar()->sizeHint().width();
  if (const QScreen* screen = parent != nullptr ? parent->screen() : QDialog::screen()) {
    // On a screen 1280 pixels wide, the list asks for at most 1152.
    wanted = std::min(wanted, screen->availableGeometry().width() * 9 / 10);
  }
  list_->setMinimumWidth(wanted);
  list_->setMinimumHeight(rows_shown * row_height + frame);
  if (list_->currentItem() != nullptr)
    list_->scrollToItem(list_->currentItem(), QAbstractItemView::PositionAtCenter);
  // Typing goes to the filter; the arrows still move through the list (eventFilter).
  filter_->setFocus();
}

void RowChooser::set_filter(const QString& text) {
  QListWidgetItem* first_shown = nullptr;
  for (int i = 0; i < list_->count(); ++i) {
    QListWidgetItem* item = list_->item(i);
    const bool shown = item->text().contains(text, Qt::CaseInsensitive);
    item->setHidden(!shown);
    if (shown && first_shown == nullptr) first_shown = item;
  }
  QListWidgetItem* current = list_->currentItem();
  // Hiding an item does not deselect it, so a current row that the filter just hid has to be
  // replaced here.
  if (current == nullptr || current->isHidden()) {
    if (first_shown != nullptr) {
      list_->setCurrentItem(first_shown);
    } else {
      // With no match, selection and current row are both cleared, so pressing OK now makes
      // chosen() return nothing. The next filter text that matches finds no current row and
      // selects the first one shown.
      list_->clearSelection();
      list_->setCurrentItem(nullptr);
    }
  }
  if (list_->currentItem() != nullptr) list_->scrollToItem(list_->currentItem());
}

bool RowChooser::eventFilter(QObject* watched, QEvent* event) {
  if (watched == filter_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
      // Returning true stops the line edit from handling the same key as well.
      QApplication::sendEvent(list_, event);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

std::optional<std::size_t> RowChooser::chosen() const {
  // A dialog that was never run has result 0, which equals Rejected, and so gives nothing too.
  if (result() != QDialog::Accepted) return std::nullopt;
  const int row = list_->currentRow();
  if (row < 0 || list_->selectedItems().isEmpty() || list_->item(row)->isHidden()) return std::nullopt;
  return static_cast<std::size_t>(row);
}

}  // namespace quibor
