/*
 * Builds the editor's window and carries commands between its widgets and the Editor. The
 * constructor creates all the widgets, recorded in `w_`, in the state for no archive; attach then
 * connects them to an Editor, and until then commands do nothing. An attached action ends up in
 * run_command, which calls the editor under the guard and then refreshes the status bar. The
 * methods at the end go the other way and put rows, images and palettes on show, with the list's
 * signals blocked where a change made by the program must not start a command.
 */
#include "app/main_window.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QWindow>
#include <algorithm>
#include <filesystem>

#include "app/button_row.h"
#include "app/command_guard.h"
#include "app/panel_row.h"
#include "app/resources.h"
#include "app/screen_fit.h"
#include "app/status_line.h"
#include "app/style.h"
#include "editor/editor.h"
#include "editor/texts.h"
#include "views/palette_panel.h"
#include "views/texture_list.h"
#include "views/zoomable_preview.h"

namespace quibor {

namespace {

constexpr int HOLDER_PADDING = 4;  // between a panel's border and what it holds
// No padding on top, since the holder above the bar already has its own.
constexpr QMargins BAR_PADDING{OUTER_MARGIN, 0, OUTER_MARGIN, OUTER_MARGIN};

// A string_view need not end in a zero byte, so the length is passed along.
QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A layout holding `widget` alone with the given padding around it.
QBoxLayout* padded(QWidget* widget, QMargins padding) {
  // The layout has no parent yet: the caller must add it to another layout, which then owns it.
  auto* layout = new QVBoxLayout;
  layout->setContentsMargins(padding);
  layout->setSpacing(0);
  layout->addWidget(widget);
  return layout;
}

// The build methods cast this panel's layout to QBoxLayout, so it has to stay a box layout.
QFrame* make_panel(QWidget* main, const char* name) {
  auto* panel = new QFrame(main);
  panel->setObjectName(QString::fromLatin1(name));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return panel;
}

QPushButton* make_button(QWidget* parent, std::string_view text) {
  auto* button = new QPushButton(qs(text), parent);
  // Reached by Tab, pressed by Space or Enter; a click leaves the focus where it was (the list).
  button->setFocusPolicy(Qt::TabFocus);
  // Autodefault is what makes Enter press a focused button, and it is off by default outside a
  // dialog.
  button->setAutoDefault(true);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return button;
}

// A bar created in its panel but not placed: hidden until set_loaded_state places it.
QWidget* make_bar(QWidget* panel) {
  auto* bar = new QWidget(panel);
  bar->hide();
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return bar;
}

}  // namespace

// The order matters: the panels must exist before PanelRow is given them, and the tab order, the
// loaded state and the theme come last because they work on widgets made by the build methods.
MainWindow::MainWindow() {
  install_screen_fitter();
  setWindowTitle(qs(texts::APP_TITLE));
  setFont(default_font());
  resize(QSize(WINDOW_WIDTH, WINDOW_HEIGHT).boundedTo(screen_room()));
  fit_minimum_to_screen();
  load_icon();
  build_menu();

  auto* main = new PanelRow(this);
  main->setObjectName(QStringLiteral("main"));
  w_.main = main;
  build_left_panel(main);
  build_middle_panel(main);
  build_right_panel(main);
  main->panels = {w_.left_panel, w_.middle_panel, w_.right_panel};
  setCentralWidget(main);
  build_status_bar();

  set_tab_order();
  set_loaded_state(false);
  apply_theme();
}

MainWindow::~MainWindow() = default;

QSize MainWindow::screen_room() const {
  return window_room(this);
}

// The minimum is the normal window size cut down to the room on the screen. Setting it makes a
// smaller window grow by itself; a window larger than the room has to be shrunk separately.
void MainWindow::fit_minimum_to_screen() {
  const QSize room = screen_room();
  setMinimumSize(QSize(WINDOW_WIDTH, WINDOW_HEIGHT).boundedTo(room));
  if (width() > room.width() || height() > room.height()) resize(size().boundedTo(room));
  fit_to_screen(*this);
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // A window manager frames the window after it shows: measure the frame, and fit again.
  const QMargins before = window_frame();
  note_window_frame(*this);
  // Moves that leave the frame as it was change nothing here, so dragging the window does not fit
  // it again at each step.
  if (window_frame() != before) fit_minimum_to_screen();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  note_window_frame(*this);
  // The native window behind windowHandle() may not exist before the first show, so the connection
  // waits until here. A show event comes each time the window reappears, and the flag keeps the
  // connection from being made twice.
  if (!screen_watched_ && windowHandle() != nullptr) {
    screen_watched_ = true;
    // Another screen may offer a different room, so the minimum has to be worked out again.
    connect(windowHandle(), &QWindow::screenChanged, this, [this] { fit_minimum_to_screen(); });
  }
  fit_minimum_to_screen();
}

// The icon is optional: if the file is missing or cannot be read as an image, the window keeps the
// default one.
void MainWindow::load_icon() {
  const std::filesystem::path icon = resource_path("icono.ico");
  // With an error code, is_regular_file reports a failed lookup as false instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(icon, ec)) return;
  const QIcon qicon(QString::fromStdString(icon.string()));
  if (!qicon.isNull()) setWindowIcon(qicon);
}

void MainWindow::build_menu() {
  w_.file_menu = menuBar()->addMenu(QStringLiteral("File"));
  w_.file_menu->setTearOffEnabled(false);
  w_.open_action = w_.file_menu->addAction(QStringLiteral("Open"));
  w_.save_action = w_.file_menu->addAction(QStringLiteral("Save"));
  // Stays off until set_loaded_state(true).
  w_.save_action->setEnabled(false);
  w_.file_menu->addSeparator();
  w_.exit_action = w_.file_menu->addAction(QStringLiteral("Exit"));
  // Exit needs no editor, so it is connected here; Open and Save wait for attach. It goes through
  // close() and thus through the question in closeEvent.
  connect(w_.exit_action, &QAction::triggered, this, &QWidget::close);
}

void MainWindow::build_left_panel(QWidget* main) {
  w_.left_panel = make_panel(main, "left_panel");
  auto* layout = static_cast<QBoxLayout*>(w_.left_panel->layout());

  w_.left_list_frame = new QWidget(w_.left_panel);
  auto* frame_layout = new QHBoxLayout(w_.left_list_frame);
  frame_layout->setContentsMargins(0, 0, 0, 0);
  w_.listbox = new TextureList(w_.left_list_frame);
  // Every row has the same height, so the list can measure one row instead of all of them.
  w_.listbox->setUniformItemSizes(true);
  w_.listbox->setFrameShape(QFrame::NoFrame);
  // Rows wider than the panel (the format and offset columns) can be scrolled to.
  w_.listbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  w_.listbox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  w_.listbox->setFont(list_font());
  w_.listbox->setTextElideMode(Qt::ElideNone);  // rows too long for the panel are cut
  // The bars belong to the list; they are noted here so apply_theme can style them.
  w_.scrollbar = w_.listbox->verticalScrollBar();
  w_.list_sideways_bar = w_.listbox->horizontalScrollBar();
  // The square where the two bars meet, in the trough's colour rather than the list's.
  w_.listbox->setCornerWidget(new QWidget(w_.listbox));
  frame_layout->addWidget(w_.listbox);
  // The stretch of 1 gives the list all the spare height, so a bar placed below it takes only the
  // height it needs.
  layout->addLayout(
      padded(w_.left_list_frame, QMargins(HOLDER_PADDING, HOLDER_PADDING, HOLDER_PADDING, HOLDER_PADDING)),
      1);

  w_.bottom_left_bar = make_bar(w_.left_panel);
  w_.btn_export_all = make_button(w_.bottom_left_bar, "Export all PNGs");
  auto* bar_layout = static_cast<QBoxLayout*>(w_.bottom_left_bar->layout());
  bar_layout->addWidget(w_.btn_export_all);
  // Takes up the spare width, which keeps the button at the left.
  bar_layout->addStretch(1);
  // The null holder means the bar is not placed. place_bar later uses the panel's layout noted
  // here.
  left_bar_ = {w_.bottom_left_bar, layout, nullptr};
}

void MainWindow::build_middle_panel(QWidget* main) {
  w_.middle_panel = make_panel(main, "middle_panel");
  auto* layout = static_cast<QBoxLayout*>(w_.middle_panel->layout());
  w_.palette_scroll_holder = new QWidget(w_.middle_panel);
  auto* holder_layout = new QHBoxLayout(w_.palette_scroll_holder);
  holder_layout->setContentsMargins(0, 0, 0, 0);
  w_.palette_scroll_canvas = new PalettePanel(w_.palette_scroll_holder);
  w_.palette_scrollbar = w_.palette_scroll_canvas->verticalScrollBar();
  // The inner widget is themed apart from the scroll area around it.
  w_.palette_inner = w_.palette_scroll_canvas->inner();
  holder_layout->addWidget(w_.palette_scroll_canvas);
  layout->addLayout(padded(w_.palette_scroll_holder,
                           QMargins(HOLDER_PADDING, HOLDER_PADDING, HOLDER_PADDING, HOLDER_PADDING)),
                    1);
}

void MainWindow::build_right_panel(QWidget* main) {
  w_.right_panel = make_panel(main, "right_panel");
  auto* layout = static_cast<QBoxLayout*>(w_.right_panel->layout());
  w_.preview_frame_holder = new QWidget(w_.right_panel);
  auto* holder_layout = new QHBoxLayout(w_.preview_frame_holder);
  holder_layout->setContentsMargins(0, 0, 0, 0);
  w_.preview = new ZoomablePreview(w_.preview_frame_holder);
  holder_layout->addWidget(w_.preview);
  layout->addLayout(padded(w_.preview_frame_holder,
                           QMargins(HOLDER_PADDING, HOLDER_PADDING, HOLDER_PADDING, HOLDER_PADDING)),
                    1);

  // The three buttons wrap onto more rows where the panel is narrow, each with its whole text.
  w_.preview_bottom_bar = new QWidget(w_.right_panel);
  w_.preview_bottom_bar->hide();
  // Made by hand rather than by make_bar, which would give the bar a plain one-row layout. The 4
  // is the gap between the first two buttons.
  auto* bar_layout = new ButtonRowLayout(w_.preview_bottom_bar, 4);
  w_.btn_import_png = make_button(w_.preview_bottom_bar, "Import PNG");
  w_.btn_import_original = make_button(w_.preview_bottom_bar, "Import (Original Palette)");
  w_.btn_export_png = make_button(w_.preview_bottom_bar, "Export PNG");
  // The order counts: ButtonRowLayout puts its gap after the first button added and moves the last
  // one to the right edge.
  bar_layout->addWidget(w_.btn_import_png);
  bar_layout->addWidget(w_.btn_import_original);
  bar_layout->addWidget(w_.btn_export_png);
  right_bar_ = {w_.preview_bottom_bar, layout, nullptr};
}

// Without an editor there is nothing to lose and the window closes at once. Otherwise the editor's
// answer decides, and ignoring the event keeps the window open.
void MainWindow::closeEvent(QCloseEvent* event) {
  bool may_close = true;
  if (editor_ != nullptr) {
    Editor& editor = *editor_;
    run_guarded([&editor, &may_close] { may_close = editor.confirm_discard(); });
    update_status(nullptr, StepKind::change);  // a Save from the question
  }
  if (may_close) {
    event->accept();
  } else {
    event->ignore();
  }
}

// Undo and redo are recognised by comparing the member pointer, and any other command counts as a
// change. The kind goes on to change_status, which words the line.
void MainWindow::run(CommandResult (Editor::*command)()) {
  const StepKind kind = command == &Editor::undo   ? StepKind::undo
                        : command == &Editor::redo ? StepKind::redo
                                                   : StepKind::change;
  run_command([command](Editor& editor) { return (editor.*command)(); }, kind);
}

// `result` stays empty when the command throws, because the guard catches the exception before the
// assignment. update_status then gets null: the location is refreshed, but no change is told.
void MainWindow::run_command(const std::function<CommandResult(Editor&)>& command, StepKind kind) {
  if (editor_ == nullptr) return;
  Editor& editor = *editor_;
  std::optional<CommandResult> result;
  run_guarded([&editor, &command, &result] { result = command(editor); });
  update_status(result ? &*result : nullptr, kind);
}

void MainWindow::build_status_bar() {
  w_.location_label = new QLabel(this);
  w_.change_label = new QLabel(this);
  w_.location_label->setObjectName(QStringLiteral("location_label"));
  w_.change_label->setObjectName(QStringLiteral("change_label"));
  statusBar()->addWidget(new StatusLine(w_.location_label, w_.change_label, this), 1);
  // The grip would take room at the right end of the status line.
  statusBar()->setSizeGripEnabled(false);
}

// The location is rewritten on each call, while the change line is replaced only when there is
// something to tell. A null `result` asks for the location alone.
void MainWindow::update_status(const CommandResult* result, StepKind kind) {
  if (editor_ == nullptr) return;
  const Document& doc = editor_->document();
  w_.location_label->setText(QString::fromStdString(location_status(doc)));
  // A new archive starts with no change to tell; a command that changed nothing keeps the line.
  if (doc.generation() != status_generation_) {
    status_generation_ = doc.generation();
    w_.change_label->clear();
  }
  if (result == nullptr) return;
  if (const std::string text = change_status(doc, *result, kind); !text.empty()) {
    w_.change_label->setText(QString::fromStdString(text));
  }
}

// Call this once: a second call would connect everything again and each click would run its
// command twice. Only the address is kept, so the editor has to live as long as the window can
// still run commands.
void MainWindow::attach(Editor& editor) {
  editor_ = &editor;
  connect(w_.open_action, &QAction::triggered, this, [this] { run(&Editor::open_file); });
  connect(w_.save_action, &QAction::triggered, this, [this] { run(&Editor::save); });
  connect(w_.btn_export_all, &QPushButton::clicked, this, [this] { run(&Editor::export_all); });
  connect(w_.btn_import_png, &QPushButton::clicked, this, [this] { run(&Editor::import_png); });
  connect(w_.btn_import_original, &QPushButton::clicked, this,
          [this] { run(&Editor::import_with_original_palette); });
  connect(w_.btn_export_png, &QPushButton::clicked, this, [this] { run(&Editor::export_png); });
  // Only the user's changes arrive here: the program's own selections block the list's signals.
  connect(w_.listbox, &QListWidget::itemSelectionChanged, this, [this] { run(&Editor::update_preview); });
  // The binding and the slot are copied into the command, which names the colour to edit.
  connect(w_.palette_scroll_canvas, &PalettePanel::swatch_clicked, this,
          [this](PaletteBinding binding, std::size_t slot) {
            run_command([binding, slot](Editor& e) { return e.edit_color(binding, slot); });
          });
  attach_tools();
  attach_keys();
  attach_edit_loop();
}

// A bar counts as placed while its slot has a holder; whether it is visible at the moment does not
// matter. Any other widget gives false.
bool MainWindow::bar_placed(const QWidget* bar) const {
  if (bar == left_bar_.bar) return left_bar_.holder != nullptr;
  if (bar == right_bar_.bar) return right_bar_.holder != nullptr;
  return false;
}

// Moves a bar into its panel's layout or out of it, so an unplaced bar takes no room and leaves no
// padding behind. The holder tells the current state, so asking for the same state twice does
// nothing.
void MainWindow::place_bar(BarSlot& slot, bool shown) {
  if (slot.bar == nullptr || slot.panel_layout == nullptr) return;
  if (shown && slot.holder == nullptr) {
    slot.holder = padded(slot.bar, BAR_PADDING);
    slot.panel_layout->addLayout(slot.holder);
    slot.bar->show();
  } else if (!shown && slot.holder != nullptr) {
    // removeItem only detaches the holder, so it must be deleted here. The bar itself is the
    // panel's child and survives, ready to be placed again.
    slot.panel_layout->removeItem(slot.holder);
    slot.holder->removeWidget(slot.bar);
    delete slot.holder;
    slot.holder = nullptr;
    slot.bar->hide();
  }
}

// The one switch between the states with and without an archive: the buttons, Save and both bars
// change together. The constructor calls it with false, and repeated calls do no harm because
// place_bar checks its slot.
void MainWindow::set_loaded_state(bool loaded) {
  for (QWidget* button :
       {static_cast<QWidget*>(w_.btn_export_all), static_cast<QWidget*>(w_.btn_import_png),
        static_cast<QWidget*>(w_.btn_import_original), static_cast<QWidget*>(w_.btn_export_png)}) {
    safe_config(button, [loaded](QWidget& b) { b.setEnabled(loaded); });
  }
  if (w_.save_action != nullptr) w_.save_action->setEnabled(loaded);
  place_bar(left_bar_, loaded);
  place_bar(right_bar_, loaded);
}

void MainWindow::apply_theme() {
  safe_config(this, [](QWidget& w) { apply_background(w, theme().app_bg); });
  safe_config(w_.main, [](QWidget& w) { apply_background(w, theme().app_bg); });
  for (QFrame* panel : {w_.left_panel, w_.middle_panel, w_.right_panel}) {
    safe_config(panel, [](QWidget& w) { apply_panel_style(static_cast<QFrame&>(w)); });
  }
  safe_config(w_.listbox, [](QWidget& w) {
    apply_list_style(static_cast<QListWidget&>(w));
    w.setFont(list_font());
  });
  // The style is made on the first call and shared by the three bars; later calls use the same one
  // again.
  if (scroll_bar_style_ == nullptr) scroll_bar_style_ = make_scroll_bar_style(this);
  safe_config(w_.listbox->cornerWidget(), [](QWidget& w) { apply_background(w, theme().scroll_trough); });
  for (QScrollBar* bar : {w_.scrollbar, w_.list_sideways_bar, w_.palette_scrollbar}) {
    safe_config(
        bar, [this](QWidget& w) { apply_scroll_bar_style(static_cast<QScrollBar&>(w), scroll_bar_style_); });
  }
  safe_config(w_.palette_scroll_canvas, [](QWidget& w) {
    // A scroll area's contents are drawn on its viewport, so that is the widget to colour.
    apply_background(*static_cast<PalettePanel&>(w).viewport(), theme().panel_bg);
  });
  safe_config(w_.palette_inner, [](QWidget& w) { apply_background(w, theme().panel_bg); });
  safe_config(w_.file_menu, [](QWidget& w) { w.setStyleSheet(menu_style()); });
  for (QPushButton* button :
       {w_.btn_export_all, w_.btn_import_png, w_.btn_import_original, w_.btn_export_png}) {
    safe_config(button, [](QWidget& w) { w.setStyleSheet(button_style()); });
  }
  if (w_.preview != nullptr) w_.preview->update();
}

// Clearing and filling the list can change its selection. With signals on, that would run
// update_preview as though the user had picked a row, in the middle of the rebuild.
void MainWindow::set_rows(const std::vector<std::string>& rows) {
  const QSignalBlocker block(w_.listbox);
  w_.listbox->clear();
  QStringList items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  for (const auto& row : rows) items.push_back(QString::fromStdString(row));
  w_.listbox->addItems(items);
}

// Goes after set_rows, which discards the old items along with their tips. If the two lengths
// differ, only the rows present in both are set.
void MainWindow::set_row_details(const std::vector<std::string>& details) {
  const int rows = std::min(w_.listbox->count(), static_cast<int>(details.size()));
  for (int i = 0; i < rows; ++i) {
    w_.listbox->item(i)->setToolTip(QString::fromStdString(details[static_cast<std::size_t>(i)]));
  }
}

std::optional<std::size_t> MainWindow::selected_row() const {
  std::optional<std::size_t> first;
  // The indexes come in no promised order, so the smallest is searched for: with rows 7, 3 and 5
  // selected the answer is 3. With none selected it stays empty.
  for (const QModelIndex& index : w_.listbox->selectionModel()->selectedIndexes()) {
    const auto row = static_cast<std::size_t>(index.row());
    if (!first || row < *first) first = row;
  }
  return first;
}

// A row past the end is ignored, which also covers an empty list. The blocked signals keep this
// from running update_preview, so a caller that wants another image shown has to see to that
// itself.
void MainWindow::select_row(std::size_t row) {
  if (row >= static_cast<std::size_t>(w_.listbox->count())) return;
  const QSignalBlocker block(w_.listbox);
  w_.listbox->setCurrentRow(static_cast<int>(row));
  w_.listbox->scrollToItem(w_.listbox->item(static_cast<int>(row)));
}

void MainWindow::show_image(const RgbaImage& image) {
  w_.preview->set_image(image);
}

void MainWindow::update_image(const RgbaImage& image) {
  w_.preview->replace_image(image);
}

void MainWindow::clear_image() {
  w_.preview->clear_image();
}

void MainWindow::show_palette(const PaletteBinding& binding, const std::vector<Swatch>& swatches) {
  w_.palette_scroll_canvas->show_palette(binding, swatches);
}

void MainWindow::clear_palette() {
  w_.palette_scroll_canvas->clear_palette();
}

void MainWindow::set_swatch_fill(std::size_t slot, const std::string& color_text) {
  w_.palette_scroll_canvas->set_swatch_fill(slot, color_text);
}

}  // namespace quibor
