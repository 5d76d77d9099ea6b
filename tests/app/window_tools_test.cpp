// What the window adds around its File menu and buttons, driven by real events: the undo and
// redo shortcuts, the right-click menu, the "Recolour" dialog and drops.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "app/main_window.h"
#include "app/qt_dialogs.h"
#include "app/recolour_dialog.h"
#include "archive/file_io.h"
#include "editor/editor.h"
#include "exchange/png_io.h"
#include "support/archive_builder.h"
#include "support/editor_fakes.h"
#include "support/image_helpers.h"
#include "support/narc_builder.h"
#include "support/rom_builder.h"
#include "views/palette_panel.h"
#include "views/qt_app.h"
#include "views/zoomable_preview.h"

namespace quibor {
namespace {

using testing::ArchiveBuilder;
using testing::make_tex_param;
using testing::qt_app;
using testing::repeat;
using testing::ScriptedDialogs;
using testing::words;

namespace fs = std::filesystem;

// Makes a fresh folder per test and removes it with everything in it on destruction. mkdtemp fills
// in the six X characters in place, so the pattern is a writable string and becomes the path only
// once the call has succeeded.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "quibor-tools-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TempDir() { fs::remove_all(path); }
};

// An 8 x 8 PLTT16 of four colours and a 16 x 8 PLTT4.
Bytes two_textures() {
  // 32 bytes are 64 texels at 4 bits each. The low half runs through 0 to 3 and the high half
  // through 0 to 2, so no index goes past the four colours; byte 5, for example, is 1 | 2 << 4 =
  // 0x21.
  Bytes texels(32);
  for (std::size_t i = 0; i < texels.size(); ++i)
    texels[i] = static_cast<std::uint8_t>((i % 4) | (i % 3) << 4);
  // The sizes differ on purpose of the checks: a shown size of 16 x 8 tells that row 1 is on show,
  // and 8 x 8 that row 0 is. The byte 0xE4 holds the 2-bit indexes 0, 1, 2 and 3, so the second
  // texture uses its whole palette.
  return ArchiveBuilder()
      .block(make_tex_param(TextureFormat::pltt16, 8, 8), texels, words({0x001F, 0x03E0, 0x7C00, 0x4210}))
      .block(make_tex_param(TextureFormat::pltt4, 16, 8), repeat(32, 0xE4),
             words({0x001F, 0x03E0, 0x7C00, 0x7FFF}))
      .build();
}

// Scripted answers, but the real "Recolour" dialog and the real import question.
struct RealRecolour : ScriptedDialogs {
  QtDialogs qt;
  // Hands the call, with its preview callback, to the Qt dialogs, so a test can drive the dialog
  // while it is open. Questions not overridden here are still answered from the script.
  std::optional<RecolorOptions> choose_recolor(
      const std::string& texture, const std::function<void(const RecolorOptions&)>& preview) override {
    return qt.choose_recolor(texture, preview);
  }
};

// The shared fixture: one window, one editor with scripted dialogs, and a two-texture archive
// opened from disk. Tests queue an answer in `dialogs` before the event that asks for it, then
// compare the document's bytes with `opened`.
class ToolsWindow : public ::testing::Test {
 protected:
  // The window is attached before the archive is opened, and it has to be active before a test
  // sends keys, since focus and shortcuts depend on the active window. Boxes recorded while
  // opening are dropped, so a test sees its own alone.
  void SetUp() override {
    window.attach(editor);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    archive = (dir.path / "two.spa").string();
    write_whole_file(archive, two_textures());
    editor.open_path(archive);
    dialogs.boxes.clear();
    // A copy, not a reference: it is the baseline that undo must bring back byte for byte.
    opened = bytes();
    w.listbox->setFocus();
  }
  const Bytes& bytes() const { return editor.document().bytes(); }
  // Gives an empty QSize when the preview has no placement, which equals neither texture's size,
  // so a comparison fails instead of reading an absent value.
  QSize shown_size() const {
    const auto p = w.preview->placement();
    return p ? QSize(static_cast<int>(p->width), static_cast<int>(p->height)) : QSize();
  }
  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Sends the key where a real key press would go, the widget in focus, and falls back to the
    // window when nothing has focus.
    QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &window,
                    static_cast<Qt::Key>(k), mods);
  }
  void click_row(int row) {
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list widget around it.
    QTest::mouseClick(w.listbox->viewport(), Qt::LeftButton, Qt::NoModifier,
                      w.listbox->visualItemRect(w.listbox->item(row)).center());
  }
  // A right-click (its context-menu event) at `pos` of `widget`; `in_menu` runs on the menu.
  void right_click(QWidget* widget, QPoint pos, const std::function<void(QMenu&)>& in_menu) {
    bool seen = false;
    // Queued before the event is sent, because the menu runs its own event loop inside sendEvent
    // and the code after it waits until the menu has closed. The lambda may hold references to
    // locals for the same reason: it runs before this method returns.
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      // A failed ASSERT leaves just the lambda, not the test; `seen` then stays false and the
      // check after sendEvent reports that no menu came up.
      ASSERT_NE(menu, nullptr);
      seen = true;
      in_menu(*menu);
      // An entry chosen in `in_menu` has closed the menu already. One that was merely inspected is
      // closed here, or its event loop would go on and the test would hang.
      if (menu->isVisible()) menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
    EXPECT_TRUE(seen);
    // The offscreen platform leaves no window active after a popup; a desktop gives it back.
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  // Chooses the entry of the right-click menu of the selected row whose mnemonic is `letter`.
  void menu_entry(int letter) {
    // With no row selected, row 0 is used. Since the right-click selects the row under it, passing
    // the selected row keeps the selection as it was.
    const int row = static_cast<int>(window.selected_row().value_or(0));
    right_click(w.listbox->viewport(), w.listbox->visualItemRect(w.listbox->item(row)).center(),
                [letter](QMenu& menu) { QTest::keyClick(&menu, static_cast<Qt::Key>(letter)); });
  }

  // Members are built in this order, and it matters: a widget needs the QApplication to exist, `w`
  // refers into `window`, and `editor` takes both `dialogs` and `window`. Destruction runs
  // backwards, so the editor goes before the objects it was given.
  QApplication& app_ = qt_app();
  MainWindow window;
  const MainWidgets& w = window.widgets();
  ScriptedDialogs dialogs;
  Editor editor{dialogs, window};
  TempDir dir;
  std::string archive;
  Bytes opened;
};

// Turns a menu into text that one comparison can check: "-" for a separator and the prefix "(off)
// " for a disabled entry. A disabled undo entry thus reads "(off) &Undo\tCtrl+Z", with the
// mnemonic and shortcut kept.
std::vector<std::string> entries(const QMenu& menu) {
  std::vector<std::string> texts;
  for (const QAction* a : menu.actions()) {
    texts.push_back(a->isSeparator() ? "-" : (a->isEnabled() ? "" : "(off) ") + a->text().toStdString());
  }
  return texts;
}

TEST_F(ToolsWindow, TheRightClickMenuSelectsItsRowAndNamesTheStepsItUndoes) {
  // Row 0 is not the row clicked, so the selection check after the menu closes shows that the
  // right-click itself chose row 1. Nothing has been edited yet, which is why both Undo and Redo
  // are expected to be off.
  right_click(w.listbox->viewport(), w.listbox->visualItemRect(w.listbox->item(1)).center(), [](QMenu& menu) {
    EXPECT_EQ(entries(menu), (std::vector<std::string>{
                                 "(off) &Undo\tCtrl+Z", "(off) &Redo\tCtrl+Y", "-", "Export &palette\u2026",
                                 "&Load palette\u2026", "Copy palette &from\u2026", "Re&colour\u2026", "-",
                                 "Export all as &indexed PNGs\u2026", "-", "Import with &dithering\u2026",
                                 "Import (original palette) with dit&hering\u2026", "-",
                                 "Edit in image &editor\u2026\tCtrl+Shift+E"}));
  });
  EXPECT_EQ(window.selected_row(), 1u);
  EXPECT_EQ(shown_size(), QSize(16, 8));

  // The answer is queued first, since the click on the swatch asks for a colour at once. Swatch 1
  // holds 0x03E0, so black is a real change and gives one step to undo.
  dialogs.color_answers.push_back(ChosenColor{0, 0, 0, "#000000"});
  QTest::mouseClick(w.palette_inner, Qt::LeftButton, Qt::NoModifier,
                    w.palette_inner->swatch_rect(1).center());
  // The palette panel has the same menu; Undo names the step and runs from it.
  right_click(w.palette_inner, w.palette_inner->swatch_rect(0).center(), [](QMenu& menu) {
    EXPECT_EQ(menu.actions().at(0)->text().toStdString(), "&Undo Colour edit\tCtrl+Z");
    QTest::keyClick(&menu, Qt::Key_U);
  });
  EXPECT_EQ(bytes(), opened);
  // This point is at the bottom left of the panel instead of on a swatch centre. The edit has just
  // been undone, so Undo is off with no step named, while Redo now names the colour edit.
  right_click(w.palette_inner, QPoint(2, w.palette_inner->height() - 2), [](QMenu& menu) {
    EXPECT_EQ(menu.actions().at(0)->text().toStdString(), "&Undo\tCtrl+Z");
    EXPECT_FALSE(menu.actions().at(0)->isEnabled());
    EXPECT_EQ(menu.actions().at(1)->text().toStdString(), "&Redo Colour edit\tCtrl+Y");
  });
}

TEST_F(ToolsWindow, UndoAndRedoOfEveryKindOfChangeAreExactAndShowTheTextureChanged) {
  // The picture is 16 x 8, the size of the texture in row 1, which is the row each case changes.
  write_png_file((dir.path / "red.png").string(), testing::solid_image(16, 8, {255, 0, 0, 255}));
  const std::string blue = "#0000FF\n";
  write_whole_file((dir.path / "p.hex").string(), Bytes(blue.begin(), blue.end()));
  const std::string png = (dir.path / "red.png").string();
  const std::string hex = (dir.path / "p.hex").string();
  // A way to change row 1, with the undo name it must leave. Two names occur twice, because the
  // button and the dithering entry of the menu record the same name.
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  // The lambdas hold references to the paths and the fixture and run within this test. Each one
  // queues its scripted answer before the click or key that consumes it. The letters passed to
  // menu_entry are the mnemonics in the menu texts, such as F in "Copy palette &from".
  const Case cases[] = {
      {"Colour edit",
       [&] {
         dialogs.color_answers.push_back(ChosenColor{0, 0, 0, "#000000"});
         QTest::mouseClick(w.palette_inner, Qt::LeftButton, Qt::NoModifier,
                           w.palette_inner->swatch_rect(2).center());
       }},
      {"Import PNG",
       [&] {
         dialogs.open_answers.push_back(png);
         w.btn_import_png->click();
       }},
      {"Import (Original Palette)",
       [&] {
         dialogs.open_answers.push_back(png);
         w.btn_import_original->click();
       }},
      {"Set palette",
       [&] {
         dialogs.open_answers.push_back(hex);
         menu_entry(Qt::Key_L);
       }},
      {"Copy palette",
       [&] {
         // The two palettes differ in their last colour alone, 0x4210 against 0x7FFF. That is
         // enough for a copy from texture 0 to change the document, which the loop below requires.
         dialogs.texture_answers.push_back(0);
         menu_entry(Qt::Key_F);
       }},
      {"Recolour",
       [&] {
         dialogs.recolor_answers.push_back(RecolorOptions{150.0, 1.0, 1.0, {}, false});
         menu_entry(Qt::Key_C);
       }},
      {"Import PNG",
       [&] {
         dialogs.open_answers.push_back(png);
         menu_entry(Qt::Key_D);
       }},
      {"Import (Original Palette)",
       [&] {
         dialogs.open_answers.push_back(png);
         menu_entry(Qt::Key_H);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Opening the file again gives each case the same starting bytes and an unsaved state of
    // false. The case before ended with unsaved changes, yet open_path asks nothing about them:
    // the test ends by checking that no question was recorded.
    editor.open_path(archive);
    click_row(1);
    c.change();
    // Copied, because bytes() refers to the document's own buffer, which the undo below changes.
    const Bytes after = bytes();
    // If the change did nothing, the undo and redo comparisons below would hold without proving
    // anything, so the test stops here.
    ASSERT_NE(after, opened);
    EXPECT_EQ(editor.document().undo_name(), c.name);
    // Moves away from the changed texture. Undo then has to bring row 1 back by itself for the
    // selection check to pass.
    click_row(0);
    w.listbox->setFocus();

    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(bytes(), opened);
    EXPECT_FALSE(editor.document().unsaved());
    EXPECT_EQ(window.selected_row(), 1u);  // the texture the step changed, on show
    EXPECT_EQ(shown_size(), QSize(16, 8));
    // Ctrl+Shift+Z is a second key for redo. The next undo takes the step back again so that
    // Ctrl+Y has something to redo as well.
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(bytes(), after);
    EXPECT_TRUE(editor.document().unsaved());
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(bytes(), after);
    // Emptied at the end of each round, so the check after the loop sees just what the last Ctrl+Y
    // brings up.
    dialogs.boxes.clear();
  }
  // Nothing left to redo: the keys change nothing and show no box.
  key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_TRUE(dialogs.boxes.empty());
  // Back at the state saved, closing asks nothing.
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(window.close());
  EXPECT_TRUE(dialogs.questions.empty());
}

// The real dialog: the fixture's editor answers every other dialog from its script.
class RecolourWindow : public ToolsWindow {
 protected:
  RealRecolour real;
  Editor real_editor{real, window};
  // Replaces the base SetUp without calling it, so the inherited `editor` never opens the archive.
  // Tests of this class therefore read `real_editor.document()`; the inherited bytes() would give
  // the other editor's document.
  void SetUp() override {
    window.attach(real_editor);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    archive = (dir.path / "two.spa").string();
    write_whole_file(archive, two_textures());
    real_editor.open_path(archive);
    opened = real_editor.document().bytes();
  }
  // Opens the dialog from the menu and runs `in_dialog` on it while it is open.
  void recolor(const std::function<void(RecolorDialog&)>& in_dialog) {
    bool seen = false;
    // Works like the menu helper, one event loop deeper: the modal dialog blocks its caller, so
    // its checks have to run from a timer. A dialog still open afterwards is rejected, because
    // otherwise neither loop would end.
    const auto check = [&] {
      auto* dialog = qobject_cast<RecolorDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      seen = true;
      EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
      in_dialog(*dialog);
      if (dialog->isVisible()) dialog->reject();
    };
    // The right-click selects row 0, so texture 0 is the one the dialog recolours unless all
    // textures are chosen.
    right_click(w.listbox->viewport(), w.listbox->visualItemRect(w.listbox->item(0)).center(),
                [&](QMenu& menu) {
                  QTimer::singleShot(0, check);  // runs once the dialog is up
                  QTest::keyClick(&menu, Qt::Key_C);
                });
    EXPECT_TRUE(seen);
  }
  // Works out the wanted bytes on a separate Document with no window, from the same archive. An
  // empty `textures` list stands for all of them. If the archive fails to open, the result is
  // empty and the caller's comparison fails.
  Bytes expected(const RecolorOptions& options, std::vector<std::size_t> textures) {
    Document doc;
    if (!doc.open_bytes(FileSource{"e.spa"}, two_textures()).ok()) return {};
    doc.recolor(textures, options);
    return doc.bytes();
  }
};

TEST_F(RecolourWindow, TypingInTheHueFieldPreviewsAndEnterAppliesOneUndoStep) {
  // Both views are captured before the dialog opens, to tell a live preview from an unchanged
  // picture.
  const QColor swatch_before = w.palette_inner->fill(0);
  const QImage preview_before = w.preview->grab().toImage();
  recolor([&](RecolorDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Recolour"));
    EXPECT_TRUE(dialog.hue_field()->hasFocus());
    // The field starts with the focus, and the typed digits replace its value instead of joining
    // it: the result is exactly 120, and the slider follows.
    QTest::keyClicks(dialog.hue_field(), QStringLiteral("120"));
    EXPECT_EQ(dialog.hue_field()->value(), 120.0);
    EXPECT_EQ(dialog.hue_slider()->value(), 120);
    // Shown at once, in the swatches and the preview; the document is still as it was.
    EXPECT_NE(w.palette_inner->fill(0), swatch_before);
    EXPECT_NE(w.preview->grab().toImage(), preview_before);
    EXPECT_EQ(real_editor.document().bytes(), opened);
    // Tab goes from field to field, and typing there replaces the value.
    QTest::keyClick(dialog.hue_field(), Qt::Key_Tab);
    EXPECT_TRUE(dialog.saturation_field()->hasFocus());
    QTest::keyClick(dialog.saturation_field(), Qt::Key_Tab);
    EXPECT_TRUE(dialog.lightness_field()->hasFocus());
    // Return in a field accepts the dialog. It is no longer visible then, so the helper does not
    // reject it.
    QTest::keyClick(dialog.lightness_field(), Qt::Key_Return);
  });
  // Just the hue is set; saturation and lightness keep their defaults, as the fields that were
  // merely tabbed through did.
  RecolorOptions turn;
  turn.hue_degrees = 120.0;
  EXPECT_EQ(real_editor.document().bytes(), expected(turn, {0}));
  EXPECT_EQ(real_editor.document().undo_name(), "Recolour");
  real_editor.undo();
  EXPECT_EQ(real_editor.document().bytes(), opened);
  // One undo empties the history, so the previews shown while typing left no steps of their own.
  EXPECT_FALSE(real_editor.document().can_undo());
}

TEST_F(RecolourWindow, CancelAndEscapeLeaveEveryByteAndPutTheViewsBack) {
  // Taken once, before both rounds, so the second round also shows that the first left no preview
  // behind.
  const QColor swatch_before = w.palette_inner->fill(0);
  for (const bool escape : {false, true}) {
    recolor([&](RecolorDialog& dialog) {
      QTest::keyClick(dialog.hue_slider(), Qt::Key_PageUp);  // the slider moves the field, and the preview
      EXPECT_NE(dialog.hue_field()->value(), 0.0);
      // A second field is changed too, so cancelling has to take back more than the hue.
      dialog.saturation_field()->setValue(2.0);
      EXPECT_NE(w.palette_inner->fill(0), swatch_before);
      if (escape) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
      } else {
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
      }
    });
    EXPECT_EQ(real_editor.document().bytes(), opened);
    EXPECT_FALSE(real_editor.document().can_undo());
    EXPECT_EQ(w.palette_inner->fill(0), swatch_before);
  }
}

TEST_F(RecolourWindow, AllTexturesRecoloursEachAsTheCommandLineDoes) {
  recolor([&](RecolorDialog& dialog) {
    dialog.hue_field()->setValue(-45.0);
    dialog.lightness_field()->setValue(1.25);
    // The key goes to whichever widget has focus, as Alt+A would on a desktop.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);  // &All textures
    // A mnemonic clicks its button after a short show of the press.
    EXPECT_TRUE(QTest::qWaitFor([&dialog] { return dialog.all_textures()->isChecked(); }));
    // Pressed after the wait has seen the button checked; accepting sooner could apply the change
    // to the selected texture alone.
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  RecolorOptions options;
  options.hue_degrees = -45.0;
  options.lightness = 1.25;
  EXPECT_EQ(real_editor.document().bytes(), expected(options, {}));
}

// Builds what a file manager would offer: a list of local file URLs. The caller owns the result,
// and the paths are not looked up, so a file need not exist.
QMimeData* files(const std::vector<std::string>& paths) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const auto& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
  data->setUrls(urls);
  return data;
}

// Drags `paths` over `pos` (window coordinates) and drops them; whether the window took them.
bool drop(MainWindow& window, const std::vector<std::string>& paths, QPoint pos) {
  std::unique_ptr<QMimeData> data(files(paths));
  // The events come in the order of a real drag: enter, move, drop. When the window refuses one of
  // the first two, no drop is sent and the result is false, as a desktop would not deliver it
  // either.
  QDragEnterEvent enter(pos, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(pos, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &move);
  if (!move.isAccepted()) return false;
  QDropEvent dropped(QPointF(pos), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &dropped);
  QCoreApplication::processEvents();  // the drop's work runs once the drop is over
  return dropped.isAccepted();
}

TEST_F(ToolsWindow, AnArchiveDroppedAnywhereOpensAfterTheUnsavedQuestion) {
  const std::string other = (dir.path / "other.narc").string();
  write_whole_file((dir.path / "b.spa").string(),
                   ArchiveBuilder().block(make_tex_param(TextureFormat::pltt4, 8, 8), repeat(16, 0)).build());
  // Makes an unsaved change, without which the drop would have nothing to ask about.
  dialogs.color_answers.push_back(ChosenColor{0, 0, 0, "#000000"});
  QTest::mouseClick(w.palette_inner, Qt::LeftButton, Qt::NoModifier,
                    w.palette_inner->swatch_rect(0).center());
  const Bytes edited = bytes();
  const QPoint over_preview = w.preview->mapTo(&window, w.preview->rect().center());

  // The refusal comes with no question, since the single question counted below belongs to b.spa.
  EXPECT_FALSE(drop(window, {(dir.path / "notes.txt").string()}, over_preview));
  // No answer is queued, and the scripted dialogs then count as cancelled. The drop is still
  // reported as taken: the window accepts it first and asks afterwards.
  EXPECT_TRUE(drop(window, {(dir.path / "b.spa").string()}, over_preview));  // Cancel at the question
  EXPECT_EQ(bytes(), edited);
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(dialogs.questions[0].title, "Unsaved changes");
  dialogs.discard_answers.push_back(DiscardAnswer::discard);
  EXPECT_TRUE(drop(window, {(dir.path / "b.spa").string()}, over_preview));
  EXPECT_EQ(editor.document().path(), (dir.path / "b.spa").string());
  EXPECT_EQ(w.listbox->count(), 1);
  // The path comes with the drop, so the file chooser must not appear.
  EXPECT_TRUE(dialogs.open_requests.empty());
}

TEST_F(ToolsWindow, ARomImageDroppedOffersItsParticleArchivesAfterTheUnsavedQuestion) {
  // An 8 x 8 texture at 2 bits a texel takes 16 bytes. This archive has one texture against two in
  // the other, so both its bytes and its row count tell which one was opened.
  const Bytes fire = testing::as_particle_archive(
      ArchiveBuilder().block(make_tex_param(TextureFormat::pltt4, 8, 8), repeat(16, 0)).build());
  const std::string game = (dir.path / "game.nds").string();
  // Two archives are placed at different depths: one as member 1 of a NARC, next to a 9-byte
  // member that is no archive, and one directly as a file of the ROM.
  write_whole_file(game, testing::RomBuilder()
                             .file("a/1/8/8", testing::NarcBuilder()
                                                  .member(repeat(9, 0x44))
                                                  .member(testing::as_particle_archive(two_textures()))
                                                  .build())
                             .file("data/fire.spa", fire)
                             .build());
  dialogs.color_answers.push_back(ChosenColor{0, 0, 0, "#000000"});
  QTest::mouseClick(w.palette_inner, Qt::LeftButton, Qt::NoModifier,
                    w.palette_inner->swatch_rect(0).center());
  const Bytes edited = bytes();
  const QPoint over_preview = w.preview->mapTo(&window, w.preview->rect().center());

  EXPECT_TRUE(drop(window, {game}, over_preview));  // Cancel at the question: no chooser
  EXPECT_EQ(bytes(), edited);
  EXPECT_EQ(dialogs.questions.size(), 1u);
  EXPECT_TRUE(dialogs.archive_requests.empty());

  dialogs.discard_answers.push_back(DiscardAnswer::discard);
  // Picks the second row offered, counting from 0, which is data/fire.spa.
  dialogs.archive_answers.push_back(1);
  EXPECT_TRUE(drop(window, {game}, over_preview));
  ASSERT_EQ(dialogs.archive_requests.size(), 1u);
  std::vector<std::string> operands;
  for (const auto& row : dialogs.archive_requests[0].rows) operands.push_back(row.operand);
  // The number after # is the member's index within the NARC. Member 0 is left out of the offer
  // because it is not a particle archive.
  EXPECT_EQ(operands, (std::vector<std::string>{"a/1/8/8#1", "data/fire.spa"}));
  EXPECT_EQ(bytes(), fire);
  EXPECT_EQ(w.listbox->count(), 1);
  EXPECT_TRUE(dialogs.open_requests.empty());
  w.save_action->trigger();  // cancelled: only what it offers matters here
  ASSERT_EQ(dialogs.save_requests.size(), 1u);
  // The name offered ends in .nds although the open document is an archive inside the ROM, so
  // saving is aimed at a whole ROM image.
  EXPECT_EQ(dialogs.save_requests[0].initial_name, "edited.nds");
}

TEST_F(ToolsWindow, APngDroppedOnARowAsksWhichPaletteAndImportsIntoThatRow) {
  const std::string png = (dir.path / "red.png").string();
  write_png_file(png, testing::solid_image(16, 8, {255, 0, 0, 255}));
  // Drops take window coordinates, so the centre of the row is mapped from the list's viewport to
  // the window.
  const QPoint row1 =
      w.listbox->viewport()->mapTo(&window, w.listbox->visualItemRect(w.listbox->item(1)).center());
  const QPoint below_rows =
      w.listbox->viewport()->mapTo(&window, QPoint(4, w.listbox->viewport()->height() - 4));
  EXPECT_FALSE(drop(window, {png}, below_rows));  // no row there: the window does not take it
  EXPECT_TRUE(dialogs.import_questions.empty());

  // A second Document gets the same import directly, without dithering, and its bytes are what the
  // drop must produce.
  Document expected;
  ASSERT_TRUE(expected.open_bytes(FileSource{"e.spa"}, two_textures()).ok());
  expected.import_png(1, png, {ImportPalette::original_palette, ErrorDiffusion::off});
  dialogs.import_answers.push_back(ImportAnswer::original_palette);
  EXPECT_TRUE(drop(window, {png}, row1));
  ASSERT_EQ(dialogs.import_questions.size(), 1u);
  EXPECT_EQ(window.selected_row(), 1u);
  EXPECT_EQ(bytes(), expected.bytes());
  EXPECT_EQ(editor.document().undo_name(), "Import (Original Palette)");

  // On the preview: the texture on show, with the same question.
  const QPoint on_preview = w.preview->mapTo(&window, w.preview->rect().center());
  EXPECT_TRUE(drop(window, {png}, on_preview));  // answered Cancel: nothing changes
  ASSERT_EQ(dialogs.import_questions.size(), 2u);
  EXPECT_EQ(dialogs.import_questions[1], dialogs.import_questions[0]);
  EXPECT_EQ(bytes(), expected.bytes());
  const std::string blue = (dir.path / "blue.png").string();
  write_png_file(blue, testing::solid_image(16, 8, {0, 0, 255, 255}));
  // `expected` still holds the first import, and the new one goes on top of it, just as in the
  // window's document. A fresh Document here would not match.
  expected.import_png(1, blue, {ImportPalette::new_palette, ErrorDiffusion::off});
  dialogs.import_answers.push_back(ImportAnswer::new_palette);
  EXPECT_TRUE(drop(window, {blue}, on_preview));
  EXPECT_EQ(window.selected_row(), 1u);
  EXPECT_EQ(bytes(), expected.bytes());
  EXPECT_EQ(editor.document().undo_name(), "Import PNG");
}

}  // namespace
}  // namespace quibor
