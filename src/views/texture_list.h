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

 protected:
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  void keyPressEvent(QKeyEvent* event) override;
  void updateGeometries() override;
};

}  // namespace quibor
