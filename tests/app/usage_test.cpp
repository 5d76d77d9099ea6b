// The manual page quibor-spa-editor(1) lists every keyboard shortcut the window has.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QShortcut>
#include <set>
#include <string>

#include "app/main_window.h"
#include "app/usage.h"
#include "views/qt_app.h"

namespace quibor {
namespace {

// Every key combination the manual names, from entries such as "Ctrl+Shift+Z, Ctrl+Y".
std::set<std::string> documented_keys() {
  std::set<std::string> keys;
  for (const auto& [names, what] : usage::KEYS) {
    const std::string list(names);
    std::size_t start = 0;
    while (start <= list.size()) {
      const std::size_t end = std::min(list.find(", ", start), list.size());
      keys.insert(list.substr(start, end - start));
      start = end + 2;
    }
  }
  return keys;
}

TEST(EditorManual, NamesEveryShortcutOfTheWindow) {
  testing::qt_app();
  MainWindow window;
  const auto documented = documented_keys();
  std::set<std::string> shortcuts;
  for (const QAction* action : window.findChildren<QAction*>()) {
    for (const QKeySequence& keys : action->shortcuts()) shortcuts.insert(keys.toString().toStdString());
  }
  for (const QShortcut* shortcut : window.findChildren<QShortcut*>()) {
    for (const QKeySequence& keys : shortcut->keys()) shortcuts.insert(keys.toString().toStdString());
  }
  for (const auto& keys : shortcuts)
    EXPECT_TRUE(documented.contains(keys)) << keys << " is missing from usage::KEYS";
}

}  // namespace
}  // namespace quibor
