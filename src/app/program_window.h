#pragma once
// The window as quibor-spa-editor runs it: the main window, the Qt dialogs over it and the editor
// attached, with everything attach adds (shortcuts, right-click menu, drops). The program and the
// tests that check what the program offers build it the same way.
#include <QString>

#include "app/main_window.h"
#include "app/qt_dialogs.h"
#include "editor/editor.h"

namespace quibor {

struct ProgramWindow {
  // The first file dialog starts in `start_folder`, or in the working directory when it is empty.
  explicit ProgramWindow(const QString& start_folder = QString());
  ProgramWindow(const ProgramWindow&) = delete;
  ProgramWindow& operator=(const ProgramWindow&) = delete;

  MainWindow window;
  QtDialogs dialogs;
  Editor editor;
};

}  // namespace quibor
