#include "app/qt_dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace quibor {

namespace {

QString qs(const std::string& text) {
  return QString::fromStdString(text);
}

std::optional<std::string> path_or_nothing(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

}  // namespace

QString filter_text(const std::vector<FileFilter>& filters) {
  QStringList parts;
  for (const auto& filter : filters) {
    QStringList patterns;
    for (const auto& p : filter.patterns) patterns.push_back(qs(p));
    parts.push_back(qs(filter.label) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                    QLatin1Char(')'));
  }
  return parts.join(QStringLiteral(";;"));
}

std::optional<std::string> QtDialogs::open_file(const OpenFileRequest& request) {
  return path_or_nothing(
      QFileDialog::getOpenFileName(parent_, qs(request.title), QString(), filter_text(request.filters)));
}

std::optional<std::string> QtDialogs::save_file(const SaveFileRequest& request) {
  QFileDialog dialog(parent_, qs(request.title));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (!request.filters.empty()) dialog.setNameFilter(filter_text(request.filters));
  QString suffix = qs(request.default_extension);
  if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
  dialog.setDefaultSuffix(suffix);
  if (!request.initial_name.empty()) dialog.selectFile(qs(request.initial_name));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return path_or_nothing(chosen.front());
}

std::optional<std::string> QtDialogs::choose_folder() {
  return path_or_nothing(QFileDialog::getExistingDirectory(parent_));
}

std::optional<ChosenColor> QtDialogs::choose_color() {
  const QColor color = QColorDialog::getColor(Qt::white, parent_);
  if (!color.isValid()) return std::nullopt;
  return ChosenColor{color.red(), color.green(), color.blue(), color.name(QColor::HexRgb).toStdString()};
}

void QtDialogs::message(MessageKind kind, const std::string& title, const std::string& text) {
  switch (kind) {
    case MessageKind::information:
      QMessageBox::information(parent_, qs(title), qs(text));
      break;
    case MessageKind::warning:
      QMessageBox::warning(parent_, qs(title), qs(text));
      break;
    case MessageKind::error:
      QMessageBox::critical(parent_, qs(title), qs(text));
      break;
  }
}

}  // namespace quibor
