// The manual page quibor-spa-editor(1) names every keyboard shortcut and every right-click menu
// entry of the window as the program builds it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <set>
#include <string>

#include "app/program_window.h"
#include "app/usage.h"
#include "views/qt_app.h"

namespace quibor {
namespace {

// Every name an entry gives, from names such as "Ctrl+Shift+Z, Ctrl+Y".
std::set<std::string> documented(const std::vector<usage::Entry>& entries) {
  std::set<std::string> names;
  for (const auto& [list_view, what] : entries) {
    const std::string list(list_view);
    std::size_t start = 0;
    while (start <= list.size()) {
      const std::size_t end = std::min(list.find(", ", start), list.size());
      names.insert(list.substr(start, end - start));
      start = end + 2;
    }
  }
  return names;
}

TEST(EditorManual, NamesEveryShortcutOfTheWindow) {
  testing::qt_app();
  ProgramWindow program;
  std::set<std::string> shortcuts;
  for (const QAction* action : program.window.findChildren<QAction*>()) {
    for (const QKeySequence& keys : action->shortcuts()) shortcuts.insert(keys.toString().toStdString());
  }
  for (const QShortcut* shortcut : program.window.findChildren<QShortcut*>()) {
    for (const QKeySequence& keys : shortcut->keys()) shortcuts.insert(keys.toString().toStdString());
  }
  EXPECT_TRUE(shortcuts.contains("Ctrl+Z"));  // the program's window, not a bare one
  EXPECT_TRUE(shortcuts.contains("F10"));
  const auto keys = documented(usage::KEYS);
  const std::string help = usage::help();
  for (const auto& k : shortcuts) {
    EXPECT_TRUE(keys.contains(k)) << k << " is missing from usage::KEYS";
    EXPECT_NE(help.find(k), std::string::npos) << k << " is missing from --help";
  }
}

TEST(EditorManual, NamesEveryEntryOfTheRightClickMenu) {
  testing::qt_app();
  ProgramWindow program;
  program.window.show();
  std::set<std::string> entries;
  QTimer::singleShot(0, [&entries] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    for (const QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      // "&Undo Import PNG\tCtrl+Z" is named "Undo": without its mnemonic, step and keys.
      QString text = action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
      if (text.startsWith(QLatin1String("Undo")) || text.startsWith(QLatin1String("Redo"))) text.truncate(4);
      entries.insert(text.toStdString());
    }
    menu->close();
  });
  program.window.show_tools_menu(program.window.mapToGlobal(QPoint(10, 10)));
  EXPECT_TRUE(entries.contains("Recolour\u2026"));
  const auto items = documented(usage::MENU_ITEMS);
  for (const auto& e : entries) EXPECT_TRUE(items.contains(e)) << e << " is missing from usage::MENU_ITEMS";
}

}  // namespace
}  // namespace quibor
