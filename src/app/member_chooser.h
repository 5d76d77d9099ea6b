#pragma once
// The chooser File > Open shows for a NARC: one row per particle archive it holds.
#include <QDialog>
#include <optional>

#include "editor/dialogs.h"

class QListWidget;

namespace quibor {

class MemberChooser : public QDialog {
  Q_OBJECT

 public:
  // A list of `request.rows` in the list font, wide enough for the widest row (within the
  // screen), the first row selected; a double-click or Enter accepts it.
  MemberChooser(const MemberChoiceRequest& request, QWidget* parent = nullptr);

  // The row chosen: the selected row once accepted; nothing when rejected or nothing is selected.
  std::optional<std::size_t> chosen() const;
  QListWidget* list() const { return list_; }

 private:
  QListWidget* list_;
};

}  // namespace quibor
