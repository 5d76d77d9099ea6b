#pragma once
// listbox: the texture list, one selected row at a time.
#include <QListWidget>

namespace quibor {

// Once a row is selected one stays selected: Ctrl+click and Ctrl+Space cannot unselect it.
// Left and Right scroll the rows sideways by one character, as a classic list box does, so
// the part of a long row that the panel cuts can be read.
class TextureList : public QListWidget {
  Q_OBJECT

 public:
  explicit TextureList(QWidget* parent = nullptr);

  // A row as it is drawn: where the panel is narrower than the rows, every run of spaces between
  // two columns loses the same number of spaces (each keeping one), as few as make the widest row
  // fit, so as many columns as can be are seen whole; up to three the columns stay aligned. The
  // row's text is unchanged.
  QString shown_text(const QString& row) const;
  // Spaces taken from each run now: 0 to 6.
  int squeeze() const { return squeeze_; }
  // The least width that shows every row whole, each run of spaces squeezed as far as it goes,
  // with the vertical bar and the row margins: the panel's layout gives the list this much.
  QSize minimumSizeHint() const override;

 protected:
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  void keyPressEvent(QKeyEvent* event) override;
  void updateGeometries() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The least squeeze that fits the widest row into the viewport, or the most there is.
  void choose_squeeze();
  // The width of the widest row's text with `squeeze` spaces taken from each run.
  int widest_row(int squeeze) const;
  // What a row takes beyond its text, as the style draws it.
  int row_margins() const;
  int squeeze_ = 0;
};

// `row` with `spaces` taken from every run of two or more spaces, each keeping one at least.
QString squeeze_runs(const QString& row, int spaces);

}  // namespace quibor
