#pragma once
// The editor's dialogs as Qt dialogs: file choosers, the folder and colour choosers and the
// message boxes, each modal over the main window.
#include <QString>
#include <vector>

#include "editor/dialogs.h"

class QWidget;

namespace quibor {

// Qt's filter text of a list of filters: "SPA files (*.spa *.bin)", several joined by ";;".
QString filter_text(const std::vector<FileFilter>& filters);

class QtDialogs : public Dialogs {
 public:
  // `parent` (may be null) is the window the dialogs are modal over.
  explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}

  std::optional<std::string> open_file(const OpenFileRequest& request) override;
  std::optional<std::string> save_file(const SaveFileRequest& request) override;
  std::optional<std::string> choose_folder() override;
  std::optional<ChosenColor> choose_color() override;
  void message(MessageKind kind, const std::string& title, const std::string& text) override;

 private:
  QWidget* parent_;
};

}  // namespace quibor
