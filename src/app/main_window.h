#pragma once
// The main window: menu, the three panels (texture list, palette, preview), the loaded
// state and the theme. It shows what the editor's commands tell it (EditorView) and hands
// every user action to the editor through one guard.
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <array>
#include <functional>

#include "app/panel_row.h"
#include "app/status_text.h"
#include "editor/editor_view.h"

class QAction;
class QBoxLayout;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollBar;
class QStyle;
class QTimer;

namespace quibor {

class Editor;
struct CommandResult;
class PalettePanel;
class SwatchGrid;
class ZoomablePreview;

inline constexpr int WINDOW_WIDTH = 768;
inline constexpr int WINDOW_HEIGHT = 432;
// The window's widgets, by the names the commands and the tests use.
struct MainWidgets {
  QMenu* file_menu = nullptr;
  QAction* open_action = nullptr;
  QAction* save_action = nullptr;
  QAction* exit_action = nullptr;
  QWidget* main = nullptr;
  QFrame* left_panel = nullptr;
  QWidget* left_list_frame = nullptr;
  QListWidget* listbox = nullptr;
  QScrollBar* scrollbar = nullptr;
  QScrollBar* list_sideways_bar = nullptr;  // shown while a row is wider than the list
  QWidget* bottom_left_bar = nullptr;
  QPushButton* btn_export_all = nullptr;
  QFrame* middle_panel = nullptr;
  QWidget* palette_scroll_holder = nullptr;
  PalettePanel* palette_scroll_canvas = nullptr;
  QScrollBar* palette_scrollbar = nullptr;
  SwatchGrid* palette_inner = nullptr;
  QFrame* right_panel = nullptr;
  QWidget* preview_frame_holder = nullptr;
  ZoomablePreview* preview = nullptr;
  QWidget* preview_bottom_bar = nullptr;
  QPushButton* btn_import_png = nullptr;
  QPushButton* btn_import_original = nullptr;
  QPushButton* btn_export_png = nullptr;
  // The status bar: where the open archive lies (and whether it is saved), the last change.
  QLabel* location_label = nullptr;
  QLabel* change_label = nullptr;
};

class MainWindow : public QMainWindow, public EditorView {
  Q_OBJECT

 public:
  // Builds every widget in the not-loaded state with the theme applied. The window icon is
  // "icono.ico" from resource_path; without it the toolkit's default icon stays.
  MainWindow();
  ~MainWindow() override;

  // Hands the menu entries, buttons, list selection and swatch clicks to `editor`, which must
  // outlive the window's use, and adds what works around them: the undo and redo shortcuts,
  // the right-click menu of the list and the palette, and drops. Each runs through run_guarded.
  void attach(Editor& editor);

  // Runs a command through the guard, then brings the status bar up to date with its result.
  void run_command(const std::function<CommandResult(Editor&)>& command, StepKind kind = StepKind::change);

  // The right-click menu at `global_pos` (screen coordinates); returns once it has closed and
  // the entry chosen, if any, has run.
  void show_tools_menu(const QPoint& global_pos);
  // The preview's right-click menu: the background behind transparent texels, kept for the
  // session. Returns once it has closed.
  void show_preview_menu(const QPoint& global_pos);
  // "Edit in image editor..." (Ctrl+Shift+E): the selected texture out to the session's work
  // folder, opened in QUIBOR_IMAGE_EDITOR or the desktop's PNG program, each save brought back
  // by a timer with a line in the status bar (window_edit_loop.cpp).
  void edit_in_image_editor();
  // Opens the File menu as Alt+F and F10 do.
  void open_file_menu();

  // The widgets by name; they live as long as the window.
  const MainWidgets& widgets() const { return w_; }
  // Whether a bottom bar is placed in its panel's layout (not just whether it is visible).
  bool bar_placed(const QWidget* bar) const;
  // Puts THEME on every widget; each setting goes through safe_config.
  void apply_theme();

  // EditorView: see editor/editor_view.h.
  void set_rows(const std::vector<std::string>& rows) override;
  void set_row_details(const std::vector<std::string>& details) override;
  std::optional<std::size_t> selected_row() const override;
  void select_row(std::size_t row) override;
  void show_image(const RgbaImage& image) override;
  void update_image(const RgbaImage& image) override;
  void clear_image() override;
  void show_palette(const PaletteBinding& binding, const std::vector<Swatch>& swatches) override;
  void clear_palette() override;
  void set_swatch_fill(std::size_t slot, const std::string& color_text) override;
  void set_loaded_state(bool loaded) override;

 protected:
  // File > Exit and closing the window end here: with unsaved changes the editor asks first,
  // and Cancel keeps the window open.
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  // An archive (.spa, .bin, .narc, or a ROM image .nds) dropped anywhere opens as File > Open
  // opens it; a PNG dropped on a texture row, or on the preview of the selected texture, is
  // imported into that texture (window_tools.cpp).
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // A bottom bar and where it goes when placed.
  struct BarSlot {
    QWidget* bar = nullptr;
    QBoxLayout* panel_layout = nullptr;
    QBoxLayout* holder = nullptr;  // set while placed
  };

  void build_menu();
  void build_left_panel(QWidget* main);
  void build_middle_panel(QWidget* main);
  void build_right_panel(QWidget* main);
  void load_icon();
  // The room the window has on its screen, less its frame (screen_fit.h): at a scale factor of 2
  // a 1280 x 800 screen offers 640 x 400 less the frame.
  QSize screen_room() const;
  // The minimum size is 768 x 432, but never more than screen_room; a window too large shrinks.
  void fit_minimum_to_screen();
  void place_bar(BarSlot& slot, bool shown);
  void run(CommandResult (Editor::*command)());
  void build_status_bar();
  void update_status(const CommandResult* result, StepKind kind);
  // The shortcuts, the right-click menus and drops, once an editor is attached (window_tools.cpp).
  void attach_tools();
  // The File commands' keys, the menu's, the preview's zoom keys and its right-click menu, once
  // an editor is attached (window_keys.cpp).
  void attach_keys();
  void attach_edit_loop();
  void show_status(const QString& text);
  void add_shortcut(const QList<QKeySequence>& keys, const std::function<void()>& action);
  // Tab and Shift+Tab: the list, "Export all PNGs", the palette, the preview's three buttons.
  void set_tab_order();
  // The texture row under `pos` (window coordinates), if any; over the preview, the selected row.
  std::optional<std::size_t> row_at(const QPoint& pos) const;

  MainWidgets w_;
  BarSlot left_bar_;
  BarSlot right_bar_;
  Editor* editor_ = nullptr;
  QStyle* scroll_bar_style_ = nullptr;  // owned by the window
  bool screen_watched_ = false;
  QTimer* edit_timer_ = nullptr;
  std::uint64_t status_generation_ = 0;  // the document the change line speaks of
};

}  // namespace quibor
