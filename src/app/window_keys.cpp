// The window from the keyboard: the File commands' shortcuts (the menu entries show none), the
// menu by Alt+F and F10, the preview's zoom keys, the Tab order and the preview's background.
#include <QAction>
#include <QActionGroup>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>

#include "app/main_window.h"
#include "app/style.h"
#include "editor/editor.h"
#include "views/palette_panel.h"
#include "views/qt_theme.h"
#include "views/zoomable_preview.h"

namespace quibor {

namespace {

// The preview's right-click entries, in menu order.
struct BackgroundEntry {
  const char* text;
  PreviewBackground background;
};
constexpr BackgroundEntry BACKGROUNDS[] = {
    {"&Canvas colour", PreviewBackground::canvas},
    {"C&heckerboard", PreviewBackground::checkerboard},
    {"&Black", PreviewBackground::black},
    {"&White", PreviewBackground::white},
};

}  // namespace

void MainWindow::add_shortcut(const QList<QKeySequence>& keys, const std::function<void()>& action) {
  auto* shortcut = new QShortcut(this);
  shortcut->setKeys(keys);
  shortcut->setContext(Qt::WindowShortcut);
  connect(shortcut, &QShortcut::activated, this, action);
}

void MainWindow::attach_keys() {
  // Each key does what its entry or button does, and nothing while that is disabled.
  const auto trigger = [](QAction* action) {
    return [action] {
      if (action->isEnabled()) action->trigger();
    };
  };
  const auto press = [](QPushButton* button) {
    return [button] {
      if (button->isEnabled() && button->isVisible()) button->click();
    };
  };
  add_shortcut({QKeySequence(Qt::CTRL | Qt::Key_O)}, trigger(w_.open_action));
  add_shortcut({QKeySequence(Qt::CTRL | Qt::Key_S)}, trigger(w_.save_action));
  add_shortcut({QKeySequence(Qt::CTRL | Qt::Key_Q)}, trigger(w_.exit_action));
  add_shortcut({QKeySequence(Qt::CTRL | Qt::Key_E)}, press(w_.btn_export_png));
  add_shortcut({QKeySequence(Qt::CTRL | Qt::Key_I)}, press(w_.btn_import_png));
  add_shortcut({QKeySequence(Qt::ALT | Qt::Key_F), QKeySequence(Qt::Key_F10)}, [this] { open_file_menu(); });
  add_shortcut({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
               [this] { w_.preview->zoom_step(true); });
  add_shortcut({QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { w_.preview->zoom_step(false); });
  add_shortcut({QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { w_.preview->reset_zoom(); });

  w_.preview->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(w_.preview, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { show_preview_menu(w_.preview->mapToGlobal(pos)); });
}

void MainWindow::set_tab_order() {
  // Reading order: the list and the button below it, the palette, the preview's buttons.
  const std::array<QWidget*, 6> order{w_.listbox,        w_.btn_export_all,      w_.palette_inner,
                                      w_.btn_import_png, w_.btn_import_original, w_.btn_export_png};
  for (std::size_t i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
}

void MainWindow::open_file_menu() {
  // The bar keeps the menu as its current action after the menu closes; asking again for the
  // same action would then open nothing.
  menuBar()->setActiveAction(nullptr);
  menuBar()->setActiveAction(w_.file_menu->menuAction());
}

void MainWindow::show_preview_menu(const QPoint& global_pos) {
  QMenu menu(this);
  menu.setStyleSheet(menu_style() +
                     QStringLiteral(" QMenu { border: 1px solid %1; }").arg(theme_text(theme().frame_bd)));
  auto* group = new QActionGroup(&menu);
  for (const auto& [text, background] : BACKGROUNDS) {
    QAction* action = menu.addAction(QString::fromLatin1(text));
    action->setCheckable(true);
    action->setChecked(w_.preview->background() == background);
    group->addAction(action);
    connect(action, &QAction::triggered, this,
            [this, kind = background] { w_.preview->set_background(kind); });
  }
  menu.exec(global_pos);
}

}  // namespace quibor
