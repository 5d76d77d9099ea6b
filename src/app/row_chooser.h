#pragma once
// A chooser of one row of a list: the particle archives of a NARC at Open, the textures a
// palette can be copied from.
#include <QDialog>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

namespace quibor {

class RowChooser : public QDialog {
  Q_OBJECT

 public:
  // `label` above a line that filters the rows as the user types and a list of `rows` in the
  // list font, wide enough for the widest row (within the screen), row `current` selected (the
  // first when it is none or past the last); a double-click or Enter accepts it.
  RowChooser(const std::string& title, const std::string& label, const std::vector<std::string>& rows,
             QWidget* parent = nullptr, std::optional<std::size_t> current = std::nullopt);

  // Shows only the rows that hold `text` (any case); keeps the selected row when it is still
  // shown, otherwise selects the first row shown.
  void set_filter(const QString& text);
  QLineEdit* filter_line() const { return filter_; }

  // The row chosen: the selected row once accepted; nothing when rejected or nothing is selected.
  std::optional<std::size_t> chosen() const;
  QListWidget* list() const { return list_; }

 protected:
  // The arrow and page keys typed in the filter line move through the list.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* filter_;
  QListWidget* list_;
};

}  // namespace quibor
