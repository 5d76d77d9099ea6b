/*
 * Lists the given rows in order and sizes the list to show its widest row where the screen allows.
 * OK, Cancel or activating a row closes the dialog and sets its result. chosen() then combines
 * that result with the list's selection, so it is meant to be called after exec, and its index is
 * the position in the `rows` passed in.
 */
#include "app/row_chooser.h"

#include <QDialogButtonBox>
#include <QLabel>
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
                       const std::vector<std::string>& rows, QWidget* parent)
    : QDialog(parent), list_(new QListWidget(this)) {
  setWindowTitle(QString::fromStdString(title));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromStdString(label), this));

  // The rows are columns padded with spaces: a fixed-pitch font keeps them aligned.
  list_->setFont(list_font());
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Lets the view measure one row and reuse its size, which keeps long lists quick; it holds
  // because all rows are single items in one font.
  list_->setUniformItemSizes(true);
  for (const auto& row : rows) list_->addItem(QString::fromStdString(row));
  if (list_->count() > 0) list_->setCurrentRow(0);
  layout->addWidget(list_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QListWidget::itemActivated, this, &QDialog::accept);

  // 3 rows give a height of 3, 300 rows give 12, and an empty list still gets the height of one.
  const int rows_shown = std::clamp(list_->count(), 1, VISIBLE_ROWS);
  // An empty list has no row to measure, so the font's height stands in.
  const int row_height = list_->count() > 0 ? list_->sizeHintForRow(0) : list_->fontMetrics().height();
  const int frame = 2 * list_->frameWidth();
  // The vertical scroll bar takes its width from inside the list, so its room is added or it would
  // cover the end of the widest row.
  int wanted = list_->sizeHintForColumn(0) + frame + list_->verticalScrollBar()->sizeHint().width();
  if (const QScreen* screen = parent != nullptr ? parent->screen() : QDialog::screen()) {
    // On a screen with 1280 pixels available the list asks for at most 1152; wider rows scroll
    // sideways.
    wanted = std::min(wanted, screen->availableGeometry().width() * 9 / 10);
  }
  list_->setMinimumWidth(wanted);
  list_->setMinimumHeight(rows_shown * row_height + frame);
  list_->setFocus();
}

std::optional<std::size_t> RowChooser::chosen() const {
  // The result is Rejected until the dialog is accepted, so asking before exec also gives nothing.
  if (result() != QDialog::Accepted) return std::nullopt;
  const int row = list_->currentRow();
  // The current row can outlive its selection, for instance after a Ctrl-click deselects it, so
  // both are checked.
  if (row < 0 || list_->selectedItems().isEmpty()) return std::nullopt;
  return static_cast<std::size_t>(row);
}

}  // namespace quibor
