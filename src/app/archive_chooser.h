#pragma once
// The chooser File > Open shows for a ROM image: one row per particle archive (its operand, its
// size and its number of textures) and a line that filters the rows as the user types, since a
// game holds hundreds of them.
#include <QDialog>
#include <optional>
#include <vector>

#include "editor/dialogs.h"

class QDialogButtonBox;
class QLineEdit;
class QTableWidget;

namespace quibor {

class ArchiveChooserDialog : public QDialog {
  Q_OBJECT

 public:
  ArchiveChooserDialog(const QString& title, const QString& label, const std::vector<ArchiveChoice>& choices,
                       QWidget* parent = nullptr);

  // Shows only the rows whose operand holds `text` (any case); keeps the chosen row when it is
  // still shown, otherwise chooses the first row shown.
  void set_filter(const QString& text);
  // Indices into the choices of the rows shown, in order.
  std::vector<std::size_t> shown() const;
  // The index of the chosen row, or nothing when no row is chosen.
  std::optional<std::size_t> chosen() const;

  QLineEdit* filter_line() const { return filter_; }
  QTableWidget* table() const { return table_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void choose_first_shown();
  void update_ok();

  QLineEdit* filter_;
  QTableWidget* table_;
  QDialogButtonBox* buttons_;
};

}  // namespace quibor
