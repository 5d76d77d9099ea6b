// quibor-spa-editor [archive]: the editor's window; an archive given opens as File > Open would.
#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_guard.h"
#include "app/program_window.h"
#include "app/style.h"
#include "app/usage.h"
#include "archive/file_io.h"

int main(int argc, char** argv) {
  // Answered before QApplication exists, which would need a display.
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (const auto reply = quibor::usage::reply_without_window(args)) {
    std::fputs(reply->c_str(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }

  quibor::remove_temporaries_on_stop_signals("quibor-spa-editor");
  QApplication app(argc, argv);
  QApplication::setFont(quibor::default_font());

  // The first file dialog starts beside the archive given, else in the working directory.
  const QString start_folder =
      argc > 1 ? QFileInfo(QString::fromLocal8Bit(argv[1])).absolutePath() : QString();
  quibor::ProgramWindow program(start_folder);
  quibor::MainWindow& window = program.window;
  window.show();

  if (argc > 1) {
    const std::string path = argv[1];
    QTimer::singleShot(0, &window, [&window, path] {
      window.run_command([&path](quibor::Editor& e) { return e.open_path(path); });
    });
  }
  return QApplication::exec();
}
