/*
 * Lets the user pick one entry from a list by typing, by arrow keys or by mouse. Row i of the
 * table is `choices[i]` for the dialog's whole life: filtering only hides rows, so a row number
 * can be handed back as an index. The chosen row is kept nowhere but in the table's selection.
 * Typing goes to set_filter, which hides rows and moves the selection if its row went away; a
 * changed selection goes to update_ok, which decides whether OK can be pressed.
 */
#include "app/archive_chooser.h"

#include "app/screen_fit.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace quibor {
namespace {

constexpr int OPERAND_COLUMN = 0;
constexpr int CHOOSER_WIDTH = 480;
constexpr int CHOOSER_HEIGHT = 420;
constexpr int ROW_PADDING = 6;  // pixels above and below a row's text, together

// The item has no owner until setItem hands it to the table, which then deletes it.
QTableWidgetItem* number_item(std::uint64_t value) {
  auto* item = new QTableWidgetItem(QString::number(value));
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

}  // namespace

// The table gets its row count here and it does not change afterwards. The signals are connected
// before the first row is chosen, and the widening at the end comes last because it measures the
// filled table and the finished layout.
ArchiveChooserDialog::ArchiveChooserDialog(const QString& title, const QString& label,
                                           const std::vector<ArchiveChoice>& choices, QWidget* parent)
    : QDialog(parent),
      filter_(new QLineEdit(this)),
      table_(new QTableWidget(static_cast<int>(choices.size()), 3, this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
  setWindowTitle(title);
  // Within the screen, as the row chooser: at a scale factor of 2 a 1280 x 800 screen offers 640 x 400.
  QSize size(CHOOSER_WIDTH, CHOOSER_HEIGHT);
  // With no screen to ask, the default size stands.
  if (const QScreen* screen = parent != nullptr ? parent->screen() : QDialog::screen()) {
    // On that 640 x 400 screen nine tenths are 576 x 360, so the dialog opens at 480 x 360: the
    // width fits already and only the height is cut.
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  }
  resize(size);
  filter_->setPlaceholderText(tr("Type to filter"));
  filter_->setClearButtonEnabled(true);
  // Key presses meant for the line pass through eventFilter first, which takes Up and Down from
  // it.
  filter_->installEventFilter(this);

  table_->setHorizontalHeaderLabels({tr("Archive"), tr("Bytes"), tr("Textures")});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  // Rows as tight as a list's: a game holds hundreds of archives, so many should show at once.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + ROW_PADDING);
  table_->horizontalHeader()->setSectionResizeMode(OPERAND_COLUMN, QHeaderView::Stretch);
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const int row = static_cast<int>(i);
    // Rows are filled in the order of `choices`; sorting the table would break the match between
    // row and index that chosen() returns.
    table_->setItem(row, OPERAND_COLUMN, new QTableWidgetItem(QString::fromStdString(choices[i].operand)));
    table_->setItem(row, 1, number_item(choices[i].size));
    table_->setItem(row, 2, number_item(choices[i].textures));
  }

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(label, this));
  layout->addWidget(filter_);
  layout->addWidget(table_);
  layout->addWidget(buttons_);

  connect(filter_, &QLineEdit::textChanged, this, &ArchiveChooserDialog::set_filter);
  connect(table_, &QTableWidget::itemSelectionChanged, this, &ArchiveChooserDialog::update_ok);
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  choose_first_shown();
  update_ok();
  filter_->setFocus();

  // Wide enough for the longest operand (the column stretches to the rest), within the screen.
  int operand_width = 0;
  for (int row = 0; row < table_->rowCount(); ++row) {
    operand_width = std::max(
        operand_width, table_->fontMetrics().horizontalAdvance(table_->item(row, OPERAND_COLUMN)->text()));
  }
  operand_width +=
      2 * ROW_PADDING + table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) * 2;
  const int others = table_->horizontalHeader()->sectionSize(1) + table_->horizontalHeader()->sectionSize(2);
  // Whatever takes width beside the operand's text: the number columns, the scroll bar, the
  // table's frame and the layout's margins.
  const int wanted = operand_width + others + table_->verticalScrollBar()->sizeHint().width() +
                     2 * table_->frameWidth() + layout->contentsMargins().left() +
                     layout->contentsMargins().right();
  // The dialog is only ever widened here, and its height stays as it was.
  if (wanted > width()) resize(std::min(wanted, window_room(parent).width()), height());
}

// Reached both from the line's textChanged and from direct calls. An empty text is contained in
// every operand, so it shows all rows again.
void ArchiveChooserDialog::set_filter(const QString& text) {
  for (int row = 0; row < table_->rowCount(); ++row) {
    const bool match = table_->item(row, OPERAND_COLUMN)->text().contains(text, Qt::CaseInsensitive);
    table_->setRowHidden(row, !match);
  }
  const auto current = chosen();
  if (!current || table_->isRowHidden(static_cast<int>(*current))) choose_first_shown();
  // A direct call also updates the line. That emits textChanged and enters this method once more,
  // but the texts are then equal and it ends there.
  if (filter_->text() != text) filter_->setText(text);
}

std::vector<std::size_t> ArchiveChooserDialog::shown() const {
  std::vector<std::size_t> rows;
  for (int row = 0; row < table_->rowCount(); ++row)
    if (!table_->isRowHidden(row)) rows.push_back(static_cast<std::size_t>(row));
  return rows;
}

// Hiding a row does not deselect it, so a selected row that is hidden has to be reported as no
// choice.
std::optional<std::size_t> ArchiveChooserDialog::chosen() const {
  const QList<QTableWidgetSelectionRange> ranges = table_->selectedRanges();
  if (ranges.isEmpty() || table_->isRowHidden(ranges.front().topRow())) return std::nullopt;
  return static_cast<std::size_t>(ranges.front().topRow());
}

// Clearing first leaves nothing chosen when the filter matches no row, and OK is then disabled.
void ArchiveChooserDialog::choose_first_shown() {
  table_->clearSelection();
  const std::vector<std::size_t> rows = shown();
  if (!rows.empty()) table_->selectRow(static_cast<int>(rows.front()));
  update_ok();
}

void ArchiveChooserDialog::update_ok() {
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(chosen().has_value());
}

// Up and Down in the filter line move through the rows shown, so the hands stay on the keys.
bool ArchiveChooserDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched != filter_ || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  // False passes the key on to the line, so typing and moving the cursor work as usual.
  if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
  const std::vector<std::size_t> rows = shown();
  const auto current = chosen();
  auto at = current ? std::find(rows.begin(), rows.end(), *current) : rows.end();
  // Must come before `at` is dereferenced: with no row shown there is nothing to move to, and the
  // key is simply swallowed.
  if (rows.empty()) return true;
  // Without a choice either key starts at the first row shown. Otherwise the move stops at both
  // ends: with rows 2, 5 and 9 shown and 5 chosen, Down goes to 9 and a second Down stays there.
  if (at == rows.end()) {
    at = rows.begin();
  } else if (key == Qt::Key_Down && at + 1 != rows.end()) {
    ++at;
  } else if (key == Qt::Key_Up && at != rows.begin()) {
    --at;
  }
  table_->selectRow(static_cast<int>(*at));
  table_->scrollToItem(table_->item(static_cast<int>(*at), OPERAND_COLUMN));
  return true;
}

}  // namespace quibor
