// quibor-spa-editor [archive]: the editor's window; an archive given opens as File > Open would.
#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <string>

#include "app/command_guard.h"
#include "app/main_window.h"
#include "app/qt_dialogs.h"
#include "app/style.h"
#include "editor/editor.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setFont(quibor::default_font());

  quibor::MainWindow window;
  // The first file dialog starts beside the archive given, else in the working directory.
  const QString start_folder =
      argc > 1 ? QFileInfo(QString::fromLocal8Bit(argv[1])).absolutePath() : QString();
  quibor::QtDialogs dialogs(&window, start_folder);
  quibor::Editor editor(dialogs, window);
  window.attach(editor);
  window.show();

  if (argc > 1) {
    const std::string path = argv[1];
    QTimer::singleShot(0, &window, [&editor, path] { quibor::run_guarded([&] { editor.open_path(path); }); });
  }
  return QApplication::exec();
}
