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
  // `parent` (may be null) is the window the dialogs are modal over; the first file dialog
  // starts in `start_folder`, or in the working directory when it is empty.
  explicit QtDialogs(QWidget* parent = nullptr, const QString& start_folder = QString());

  std::optional<std::string> open_file(const OpenFileRequest& request) override;
  std::optional<std::string> save_file(const SaveFileRequest& request) override;
  std::optional<std::string> choose_folder() override;
  std::optional<ChosenColor> choose_color(RgbTriple preset) override;
  std::optional<std::size_t> choose_member(const MemberChoiceRequest& request) override;
  std::optional<std::size_t> choose_archive(const ArchiveChoiceRequest& request) override;
  void message(MessageKind kind, const std::string& title, const std::string& text) override;
  DiscardAnswer ask_discard(const std::string& title, const std::string& text,
                            const std::string& question) override;
  std::optional<ChosenFile> save_file_typed(const SaveFileRequest& request) override;
  std::optional<std::size_t> choose_texture(const TextureChoiceRequest& request) override;
  std::optional<RecolorOptions> choose_recolor(
      const std::string& texture, const std::function<void(const RecolorOptions&)>& preview) override;
  ImportAnswer ask_import(const std::string& title, const std::string& text) override;

  // The folder the next file or folder dialog starts in.
  const QString& folder() const { return folder_; }

 private:
  // The save dialog; with `suffix_by_filter` a name typed bare takes the chosen filter's extension.
  std::optional<ChosenFile> run_save_dialog(const SaveFileRequest& request, bool suffix_by_filter);
  // Keeps the folder of a chosen file, or a chosen folder itself, for the next dialog.
  std::optional<std::string> remember(const QString& chosen, bool is_folder);

  QWidget* parent_;
  QString folder_;
};

}  // namespace quibor
