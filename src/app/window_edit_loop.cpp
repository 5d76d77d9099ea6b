// The window's loop with an outside image editor: the menu entry and its key, the launch of the
// editor, and the timer that brings each save back.
#include <QDesktopServices>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_guard.h"
#include "app/main_window.h"
#include "editor/edit_loop.h"
#include "editor/editor.h"

namespace quibor {

namespace {

constexpr int EDIT_POLL_MS = 200;

// The session's work folder: the user's cache folder ($XDG_CACHE_HOME or ~/.cache on Linux).
std::string edit_work_root() {
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  return (cache + QStringLiteral("/quibor-spa-editor/edit")).toStdString();
}

// Opens `path` in the editor QUIBOR_IMAGE_EDITOR names, or the desktop's program for PNG files;
// false when neither would start.
bool open_in_image_editor(const std::string& path, QString& program) {
  const char* line = std::getenv("QUIBOR_IMAGE_EDITOR");
  if (line == nullptr || *line == '\0') {
    program = QStringLiteral("the desktop's program for PNG files");
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  }
  const std::vector<std::string> words = editor_command(line, path);
  if (words.empty()) {
    program = QString::fromUtf8(line);
    return false;
  }
  program = QString::fromStdString(words.front());
  QStringList arguments;
  for (std::size_t i = 1; i < words.size(); ++i) arguments << QString::fromStdString(words[i]);
  return QProcess::startDetached(program, arguments);
}

}  // namespace

void MainWindow::attach_edit_loop() {
  add_shortcut({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)}, [this] { edit_in_image_editor(); });
  edit_timer_ = new QTimer(this);
  edit_timer_->setInterval(EDIT_POLL_MS);
  connect(edit_timer_, &QTimer::timeout, this, [this] {
    if (editor_ == nullptr) return;
    Editor& editor = *editor_;
    run_guarded([this, &editor] {
      for (const std::string& line : editor.poll_edits()) show_status(QString::fromStdString(line));
      if (editor.edits_watched() == 0) edit_timer_->stop();
    });
  });
}

void MainWindow::edit_in_image_editor() {
  if (editor_ == nullptr) return;
  Editor& editor = *editor_;
  run_guarded([this, &editor] {
    std::string path;
    if (!editor.edit_in_image_editor(edit_work_root(), path).ok()) return;
    QString program;
    const QString name = QString::fromStdString(path).section(QLatin1Char('/'), -1);
    if (open_in_image_editor(path, program)) {
      show_status(QStringLiteral("Editing %1; each save comes back into the texture").arg(name));
    } else {
      show_status(QStringLiteral("Could not start %1 for %2").arg(program, name));
    }
    edit_timer_->start();
  });
}

void MainWindow::show_status(const QString& text) {
  update_status(nullptr, StepKind::change);  // the location line says "unsaved" now
  w_.change_label->setText(text);
}

}  // namespace quibor
