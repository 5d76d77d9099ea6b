// The window from the keyboard alone: the File commands' keys, the File menu, the Tab order,
// the palette's swatch keys, the preview's zoom keys and its background menu.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "app/main_window.h"
#include "archive/file_io.h"
#include "codec/rgb555.h"
#include "editor/editor.h"
#include "support/archive_builder.h"
#include "support/editor_fakes.h"
#include "support/narc_builder.h"
#include "views/palette_panel.h"
#include "views/qt_app.h"
#include "views/zoomable_preview.h"

namespace quibor {
namespace {

using testing::ArchiveBuilder;
using testing::make_tex_param;
using testing::repeat;
using testing::ScriptedDialogs;

namespace fs = std::filesystem;

// A fresh folder for each test, removed with its contents when the object is destroyed.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "quibor-keys-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TempDir() { fs::remove_all(path); }
};

// A 256-colour texture (many swatch rows) whose texel 0 is transparent, and a 16-colour one.
Bytes keys_archive() {
  Bytes palette;
  for (int i = 0; i < 256; ++i) {
    palette.push_back(static_cast<std::uint8_t>(i));
    // The second byte of a little-endian word, so slot i holds i + 256 * (i >> 3): slot 9 is
    // 0x0109 and slot 254 is 0x1FFE. From slot 248 on, i >> 3 is 31, and the word is simply 0x1F00
    // + i.
    palette.push_back(static_cast<std::uint8_t>(i >> 3));
  }
  // The first texture takes one byte a texel, 64 in all, each pointing at slot 0. The second packs
  // two texels in a byte, so 32 bytes are enough.
  return ArchiveBuilder()
      .block(make_tex_param(TextureFormat::pltt256, 8, 8, true), repeat(64, 0x00), palette)
      .block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x21), repeat(32, 0x1F))
      .build();
}

// Shows a real window on the two-texture archive, with the list focused and scripted dialogs that
// record what they were asked. A dialog with no answer queued counts as cancelled.
class KeysWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window.attach(editor);
    window.resize(900, 500);
    window.show();
    window.activateWindow();
    // Focus and shortcuts need an active window; without this wait the first keys could go astray.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    archive = (dir.path / "keys.spa").string();
    write_whole_file(archive, keys_archive());
    editor.open_path(archive);
    dialogs.boxes.clear();
    // The tests count on this start: the Tab order is walked from the list, and Down moves to the
    // next texture.
    w.listbox->setFocus();
  }
  QWidget* focus() const { return QApplication::focusWidget(); }
  // Sends the key to whatever has the focus at that moment, as a keyboard would, and to the window
  // when nothing has it.
  void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(focus() != nullptr ? focus() : &window, k, mods);
  }

  // Built first, since a widget needs the application. `w` refers into `window`, and `editor` is
  // given the dialogs and the window, so both have to come after those.
  QApplication& app_ = testing::qt_app();
  MainWindow window;
  const MainWidgets& w = window.widgets();
  ScriptedDialogs dialogs;
  Editor editor{dialogs, window};
  TempDir dir;
  std::string archive;
};

TEST_F(KeysWindow, EachFileKeyRunsItsCommandAndTheMenuShowsNoShortcut) {
  struct Case {
    const char* keys;
    Qt::Key key;
    std::function<bool()> ran;
  };
  const Case cases[] = {
      {"Ctrl+O", Qt::Key_O,
       [&] {
         return dialogs.open_requests.size() == 1 && dialogs.open_requests[0].title == "Select a .spa file";
       }},
      {"Ctrl+S", Qt::Key_S,
       [&] {
         return dialogs.save_requests.size() == 1 && dialogs.save_requests[0].initial_name == "edited.spa";
       }},
      {"Ctrl+E", Qt::Key_E,
       [&] {
         return dialogs.typed_save_requests.size() == 1 &&
                dialogs.typed_save_requests[0].initial_name == "texture_0.png";
       }},
      {"Ctrl+I", Qt::Key_I,
       [&] {
         return dialogs.open_requests.size() == 1 && dialogs.open_requests[0].filters.at(0).label == "PNG";
       }},
  };
  for (const Case& c : cases) {
    dialogs.open_requests.clear();
    dialogs.save_requests.clear();
    dialogs.typed_save_requests.clear();
    key(c.key, Qt::ControlModifier);
    EXPECT_TRUE(c.ran()) << c.keys;
    // The list has the focus, so a letter it took as its own search or movement could show here as
    // another row.
    EXPECT_EQ(window.selected_row(), 0u) << c.keys;
  }
  for (const QAction* action : w.file_menu->actions()) {
    EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
    EXPECT_FALSE(action->text().contains(QLatin1Char('\t'))) << action->text().toStdString();
  }
}

TEST_F(KeysWindow, CtrlQAsksAboutUnsavedChangesAndCancelKeepsTheWindow) {
  // Slot 1 holds the word 0x0001, so black is a real change and leaves the document unsaved.
  dialogs.color_answers.push_back(ChosenColor{0, 0, 0, "#000000"});
  QTest::mouseClick(w.palette_inner, Qt::LeftButton, Qt::NoModifier,
                    w.palette_inner->swatch_rect(1).center());
  ASSERT_TRUE(editor.document().unsaved());
  // No answer is queued yet, so the question counts as cancelled and the window has to stay.
  key(Qt::Key_Q, Qt::ControlModifier);
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_TRUE(window.isVisible());
  // The same key with a discard queued asks a second time and then closes the window.
  dialogs.discard_answers.push_back(DiscardAnswer::discard);
  key(Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(dialogs.questions.size(), 2u);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(KeysWindow, AltFAndF10OpenTheFileMenu) {
  for (const auto& [k, mods] :
       {std::pair{Qt::Key_F10, Qt::NoModifier}, std::pair{Qt::Key_F, Qt::AltModifier}}) {
    bool opened = false;
    // Queued before the key, so that it runs while the menu is up. It also closes the menu, which
    // would otherwise hold the keyboard.
    QTimer::singleShot(0, [&] {
      opened = QApplication::activePopupWidget() == w.file_menu;
      if (QApplication::activePopupWidget() != nullptr)
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    });
    key(k, mods);
    // Gives the timer its turn if the menu opens without blocking.
    QTest::qWait(20);
    EXPECT_TRUE(opened) << QKeySequence(k | mods).toString().toStdString();
    // The popup may have taken the activation, which the next round's key needs.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::qWait(20);
    // Escape closed the menu and left the bar highlighted, as on a desktop; a second one leaves it.
    if (focus() == window.menuBar()) key(Qt::Key_Escape);
  }
}

TEST_F(KeysWindow, TabGoesThroughListButtonsAndPaletteInReadingOrderAndShiftTabBack) {
  // Begins with the stop after the list and ends with the list itself, so six Tabs make a full
  // round.
  const std::vector<QWidget*> order{w.btn_export_all,      w.palette_inner,  w.btn_import_png,
                                    w.btn_import_original, w.btn_export_png, w.listbox};
  for (QWidget* next : order) {
    key(Qt::Key_Tab);
    EXPECT_EQ(focus(), next) << (focus() != nullptr ? focus()->metaObject()->className() : "none");
  }
  // The focus is on the last entry, the list, so the way back starts one before it, at
  // btn_export_png, and ends at btn_export_all. One more step then closes the round.
  for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {
    // Qt reports Shift+Tab as Key_Backtab, not as Key_Tab with a modifier.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), *it);
  }
  // A focused button is pressed by Space: Export all asks for its folder.
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_EQ(focus(), w.listbox);
  key(Qt::Key_Tab);
  key(Qt::Key_Space);
  EXPECT_EQ(dialogs.folder_requests, 1);
}

TEST_F(KeysWindow, ArrowKeysMoveTheCurrentSwatchAndEnterOrSpaceOpensItsChooser) {
  w.palette_inner->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(w.palette_inner->hasFocus());
  // The number of columns follows from the layout, so the expected positions are worked out from
  // it instead of being fixed.
  const auto cols = static_cast<std::size_t>(w.palette_inner->columns());
  ASSERT_GT(cols, 2u);
  struct Step {
    Qt::Key key;
    std::size_t current;
  };
  // With 16 columns, for example, the walk is 0, 0, 1, 17, 16, 0, 255, 255, 255, 0. A step off the
  // grid keeps the current swatch, at the first slot as at the last.
  const Step steps[] = {
      {Qt::Key_Left, 0},  // off the grid: stays
      {Qt::Key_Up, 0},      {Qt::Key_Right, 1},   {Qt::Key_Down, 1 + cols},
      {Qt::Key_Left, cols}, {Qt::Key_Up, 0},      {Qt::Key_End, 255},
      {Qt::Key_Down, 255},  {Qt::Key_Right, 255}, {Qt::Key_Home, 0},
  };
  for (const Step& s : steps) {
    key(s.key);
    EXPECT_EQ(w.palette_inner->current(), s.current) << QKeySequence(s.key).toString().toStdString();
  }
  key(Qt::Key_End);
  // The last row scrolled into view.
  EXPECT_GT(w.palette_scrollbar->value(), 0);
  // From End at slot 255 the two rounds open the chooser on 254 and 253. Neither is answered, so
  // the colours stay as they were, and the edit below starts from 253.
  for (const Qt::Key k : {Qt::Key_Return, Qt::Key_Space}) {
    key(Qt::Key_Left);
    dialogs.color_presets.clear();
    key(k);
    ASSERT_EQ(dialogs.color_presets.size(), 1u);
    // Slot i holds the word 0x1F00 + i: the chooser opens on the current swatch's colour.
    EXPECT_EQ(dialogs.color_presets[0],
              rgb555_to_rgb(static_cast<std::uint16_t>(0x1F00 + w.palette_inner->current())));
  }
  // An answered chooser rebuilds the swatches; the focus ring stays on the swatch.
  dialogs.color_answers.push_back(ChosenColor{255, 0, 0, "#FF0000"});
  // Key_Enter is the keypad's key, distinct from the Key_Return tried above.
  key(Qt::Key_Enter);
  EXPECT_EQ(w.palette_inner->fill(253), QColor(255, 0, 0));
  EXPECT_EQ(w.palette_inner->current(), 253u);
  EXPECT_TRUE(w.palette_inner->hasFocus());
}

TEST_F(KeysWindow, CtrlPlusMinusAndZeroZoomThePreviewAsTheWheelDoes) {
  struct Step {
    QKeyCombination keys;
    double scale;
  };
  // One step multiplies or divides by 1.15: 1.15 * 1.15 = 1.3225, and a step down from 1 gives 1 /
  // 1.15 = 0.8696. That last figure is rounded, hence the tolerance of 1e-4.
  const Step steps[] = {
      {Qt::CTRL | Qt::Key_Plus, 1.15}, {Qt::CTRL | Qt::Key_Equal, 1.3225}, {Qt::CTRL | Qt::Key_Minus, 1.15},
      {Qt::CTRL | Qt::Key_0, 1.0},     {Qt::CTRL | Qt::Key_Minus, 0.8696},
  };
  for (const Step& s : steps) {
    key(s.keys.key(), s.keys.keyboardModifiers());
    EXPECT_NEAR(w.preview->state().scale, s.scale, 1e-4) << QKeySequence(s.keys).toString().toStdString();
  }
  // The next refresh still returns to 1x.
  key(Qt::Key_Down);
  EXPECT_EQ(w.preview->state().scale, 1.0);
}

TEST_F(KeysWindow, ThePreviewsBackgroundIsChosenByRightClickAndKeptForTheSession) {
  // Paints the preview into an image and reads the pixel at the picture's top left corner, where
  // the transparent texel 0 lets the background through. An archive has to be open, since
  // placement() is dereferenced.
  const auto pixel_at_image_corner = [&] {
    QImage canvas(w.preview->size(), QImage::Format_ARGB32_Premultiplied);
    w.preview->paint_canvas(canvas);
    const Placement p = *w.preview->placement();
    return canvas.pixelColor(static_cast<int>(p.x), static_cast<int>(p.y));
  };
  // Texel 0 is transparent: at first it shows the canvas colour.
  EXPECT_EQ(pixel_at_image_corner(), QColor(0x1e, 0x1e, 0x1e));
  struct Choice {
    Qt::Key mnemonic;
    PreviewBackground background;
    QColor corner;
  };
  // The checkerboard begins with a white square, so its corner looks just like the white
  // background; the check of background() tells the two apart.
  const Choice choices[] = {
      {Qt::Key_H, PreviewBackground::checkerboard, QColor(0xff, 0xff, 0xff)},
      {Qt::Key_B, PreviewBackground::black, QColor(0, 0, 0)},
      {Qt::Key_W, PreviewBackground::white, QColor(0xff, 0xff, 0xff)},
      {Qt::Key_C, PreviewBackground::canvas, QColor(0x1e, 0x1e, 0x1e)},
  };
  for (const Choice& c : choices) {
    // Queued before the event is sent, because the menu opens while the event is handled and the
    // mnemonic has to be typed into it there.
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      QTest::keyClick(menu, c.mnemonic);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), w.preview->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w.preview, &event);
    EXPECT_EQ(w.preview->background(), c.background);
    EXPECT_EQ(pixel_at_image_corner(), c.corner);
    // The menu was a popup of its own, so the window is made active again before the next round.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  // Kept across textures.
  QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_B); });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), w.preview->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(w.preview, &event);
  // The loop above ended on the canvas colour, so black was picked first: a preview that fell back
  // to its starting background would be noticed here.
  editor.open_path(archive);
  EXPECT_EQ(w.preview->background(), PreviewBackground::black);
}

// The status bar through an edit loop from the keyboard: where the archive lies, whether it is
// saved, and what each change did.
TEST_F(KeysWindow, TheStatusBarNamesTheArchiveItsUnsavedMarkAndEachChange) {
  // Both labels are read together, so a step that should change just one of them is checked for
  // leaving the other alone.
  const auto status = [&] {
    return std::pair{w.location_label->text().toStdString(), w.change_label->text().toStdString()};
  };
  // Opened by the program, not through a window command: the bar follows the next command.
  window.run_command([&](Editor& e) { return e.open_path(archive); });
  EXPECT_EQ(status(), (std::pair<std::string, std::string>("keys.spa \u2014 2 textures", "")));
  struct Step {
    const char* what;
    std::function<void()> act;
    std::string location;
    std::string change;
  };
  const std::string saved = "keys.spa \u2014 2 textures";
  const std::string unsaved = saved + " \u2014 unsaved";
  // The steps run in this order and build on each other. Undo goes back to the state on disk, so
  // the unsaved mark goes away, and redo brings it back. The cancelled export and the save leave
  // the last change text standing.
  const Step steps[] = {
      {"swatch edit",
       [&] {
         dialogs.color_answers.push_back(ChosenColor{255, 0, 0, "#FF0000"});
         w.palette_inner->setFocus(Qt::TabFocusReason);
         key(Qt::Key_Right);
         key(Qt::Key_Return);
       },
       unsaved, "Texture 0: Colour edit"},
      {"undo", [&] { key(Qt::Key_Z, Qt::ControlModifier); }, saved, "Texture 0: Colour edit undone"},
      {"redo", [&] { key(Qt::Key_Y, Qt::ControlModifier); }, unsaved, "Texture 0: Colour edit redone"},
      {"recolour",
       [&] {
         dialogs.recolor_answers.push_back(RecolorOptions{120.0, 1.0, 1.0, {}, false});
         window.run_command([](Editor& e) { return e.recolor(); });
       },
       unsaved, "Texture 0: Recolour, 248 slots"},
      {"a cancelled export says nothing new", [&] { key(Qt::Key_E, Qt::ControlModifier); }, unsaved,
       "Texture 0: Recolour, 248 slots"},
      {"save",
       [&] {
         // The file is saved under another name, yet the location expected afterwards still reads
         // keys.spa, now without the mark.
         dialogs.save_answers.push_back((dir.path / "saved.spa").string());
         key(Qt::Key_S, Qt::ControlModifier);
       },
       saved, "Texture 0: Recolour, 248 slots"},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(status(), (std::pair(s.location, s.change))) << s.what;
  }
  // A NARC member and a new archive: the location names the member, the change line starts empty.
  const std::string narc = (dir.path / "fx.narc").string();
  // Member 0 is 16 zero bytes and the archive is member 1, so the "#1" in the location is the
  // member's index in the NARC, counted from 0.
  write_whole_file(narc, testing::NarcBuilder().member(Bytes(16, 0)).member(keys_archive()).build());
  window.run_command([&](Editor& e) { return e.open_member(narc, 1); });
  EXPECT_EQ(status(), (std::pair<std::string, std::string>("fx.narc#1 \u2014 2 textures", "")));
}

}  // namespace
}  // namespace quibor
