#pragma once
// A chooser of one row of a list: the particle archives of a NARC at Open, the textures a
// palette can be copied from.
#include <QDialog>
#include <optional>
#include <string>
#include <vector>

class QListWidget;

namespace quibor {

class RowChooser : public QDialog {
  Q_OBJECT

 public:
  // `label` above a list of `rows` in the list font, wide enough for the widest row (within the
  // screen), the first row selected; a double-click or Enter accepts it.
  RowChooser(const std::string& title, const std::string& label, const std::vector<std::string>& rows,
             QWidget* parent = nullptr);

  // The row chosen: the selected row once accepted; nothing when rejected or nothing is selected.
  std::optional<std::size_t> chosen() const;
  QListWidget* list() const { return list_; }

 private:
  QListWidget* list_;
};

}  // namespace quibor
