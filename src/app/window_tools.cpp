// What the window adds around the File menu and the buttons: the undo and redo shortcuts, the
// right-click menu of the texture list and the palette, and drops of archives and PNGs.
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <optional>
#include <string>

#include "app/command_guard.h"
#include "app/main_window.h"
#include "app/style.h"
#include "editor/editor.h"
#include "views/palette_panel.h"
#include "views/qt_theme.h"
#include "views/zoomable_preview.h"

namespace quibor {

namespace {

enum class DropKind { none, archive, png };

struct Dropped {
  DropKind kind = DropKind::none;
  QString path;
};

// The first local file of a drag that the window takes: an archive, a NARC or a ROM image (each
// opened as File > Open opens it), or a PNG.
Dropped dropped_file(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    const QString suffix = QFileInfo(url.toLocalFile()).suffix().toLower();
    if (suffix == QLatin1String("spa") || suffix == QLatin1String("bin") || suffix == QLatin1String("narc") ||
        suffix == QLatin1String("nds")) {
      return {DropKind::archive, url.toLocalFile()};
    }
    if (suffix == QLatin1String("png")) return {DropKind::png, url.toLocalFile()};
  }
  return {};
}

QString qs(const std::string& text) {
  return QString::fromStdString(text);
}

// "&Undo Import PNG", or "&Undo" when there is nothing to undo; the shortcut after a tab.
QString step_entry(const char* verb, const std::string& step, const char* keys) {
  QString text = QString::fromLatin1(verb);
  if (!step.empty()) text += QLatin1Char(' ') + qs(step);
  return text + QLatin1Char('\t') + QString::fromLatin1(keys);
}

}  // namespace

void MainWindow::attach_tools() {
  const auto undo = [this] { run(&Editor::undo); };
  const auto redo = [this] { run(&Editor::redo); };
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this), &QShortcut::activated, this, undo);
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), this), &QShortcut::activated, this,
          redo);
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), this), &QShortcut::activated, this, redo);

  w_.listbox->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(w_.listbox, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // The menu acts on the row clicked: selected first, as a left click would.
    if (QListWidgetItem* item = w_.listbox->itemAt(pos); item != nullptr && !item->isSelected()) {
      w_.listbox->setCurrentItem(item);
    }
    show_tools_menu(w_.listbox->viewport()->mapToGlobal(pos));
  });
  for (QWidget* palette :
       {static_cast<QWidget*>(w_.palette_scroll_canvas), static_cast<QWidget*>(w_.palette_inner)}) {
    palette->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(palette, &QWidget::customContextMenuRequested, this,
            [this, palette](const QPoint& pos) { show_tools_menu(palette->mapToGlobal(pos)); });
  }
  setAcceptDrops(true);
}

void MainWindow::show_tools_menu(const QPoint& global_pos) {
  if (editor_ == nullptr) return;
  const Document& doc = editor_->document();
  const auto row = selected_row();
  const bool texture = row && *row < doc.records().size();
  const bool palette = texture && doc.records()[*row].pal_data.size() >= 2;

  QMenu menu(this);
  // The File menu's look, with an edge: this menu opens over the white list and palette.
  menu.setStyleSheet(menu_style() +
                     QStringLiteral(" QMenu { border: 1px solid %1; }").arg(theme_text(theme().frame_bd)));
  const auto entry = [&menu, this](const QString& text, bool enabled, CommandResult (Editor::*command)()) {
    QAction* action = menu.addAction(text);
    action->setEnabled(enabled);
    connect(action, &QAction::triggered, this, [this, command] { run(command); });
  };
  entry(step_entry("&Undo", doc.undo_name(), "Ctrl+Z"), doc.can_undo(), &Editor::undo);
  entry(step_entry("&Redo", doc.redo_name(), "Ctrl+Y"), doc.can_redo(), &Editor::redo);
  menu.addSeparator();
  entry(QStringLiteral("Export &palette\u2026"), palette, &Editor::export_palette);
  entry(QStringLiteral("&Load palette\u2026"), palette, &Editor::load_palette);
  entry(QStringLiteral("Copy palette &from\u2026"), palette, &Editor::copy_palette_from);
  entry(QStringLiteral("Re&colour\u2026"), palette, &Editor::recolor);
  menu.addSeparator();
  entry(QStringLiteral("Export all as &indexed PNGs\u2026"), !doc.records().empty(),
        &Editor::export_all_indexed);
  menu.addSeparator();
  entry(QStringLiteral("Import with &dithering\u2026"), texture, &Editor::import_png_dithered);
  entry(QStringLiteral("Import (original palette) with dit&hering\u2026"), texture,
        &Editor::import_with_original_palette_dithered);
  menu.addSeparator();
  QAction* edit = menu.addAction(QStringLiteral("Edit in image &editor\u2026\tCtrl+Shift+E"));
  edit->setEnabled(texture);
  connect(edit, &QAction::triggered, this, [this] { edit_in_image_editor(); });
  menu.exec(global_pos);
}

std::optional<std::size_t> MainWindow::row_at(const QPoint& pos) const {
  // The preview stands for the texture it shows: the selected one.
  if (w_.preview->rect().contains(w_.preview->mapFrom(this, pos))) {
    const auto row = selected_row();
    if (row && *row < static_cast<std::size_t>(w_.listbox->count())) return row;
    return std::nullopt;
  }
  const QPoint at = w_.listbox->viewport()->mapFrom(this, pos);
  if (!w_.listbox->viewport()->rect().contains(at)) return std::nullopt;
  const QModelIndex index = w_.listbox->indexAt(at);
  if (!index.isValid()) return std::nullopt;
  return static_cast<std::size_t>(index.row());
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (editor_ != nullptr && dropped_file(event->mimeData()).kind != DropKind::none)
    event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  const Dropped file = dropped_file(event->mimeData());
  const bool takes = file.kind == DropKind::archive ||
                     (file.kind == DropKind::png && row_at(event->position().toPoint()).has_value());
  if (editor_ != nullptr && takes) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (editor_ == nullptr) return;
  const Dropped file = dropped_file(event->mimeData());
  const auto row = row_at(event->position().toPoint());
  if (file.kind == DropKind::none || (file.kind == DropKind::png && !row)) return;
  event->acceptProposedAction();
  // The questions wait until the drop has finished, so the program the file came from is free.
  const std::string path = file.path.toStdString();
  QTimer::singleShot(0, this, [this, kind = file.kind, path, row] {
    run_command([kind, &path, row](Editor& editor) {
      return kind == DropKind::archive ? editor.open_dropped(path) : editor.import_dropped(*row, path);
    });
  });
}

}  // namespace quibor
