/*
 * Connects the window, its dialogs and the editor; members are built in declaration order, window
 * first, and attach runs once the editor exists.
 */
#include "app/program_window.h"

namespace quibor {

ProgramWindow::ProgramWindow(const QString& start_folder)
    : dialogs(&window, start_folder), editor(dialogs, window) {
  window.attach(editor);
}

}  // namespace quibor
