// The window's loop with an outside image editor: the entry, the key, the editor started from
// QUIBOR_IMAGE_EDITOR, and a save brought back by the timer to the status bar.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <stdexcept>

#include "app/main_window.h"
#include "archive/file_io.h"
#include "editor/editor.h"
#include "exchange/png_io.h"
#include "support/archive_builder.h"
#include "support/editor_fakes.h"
#include "support/image_helpers.h"
#include "views/qt_app.h"

namespace quibor {
namespace {

namespace fs = std::filesystem;
using testing::ArchiveBuilder;
using testing::make_tex_param;
using testing::repeat;
using testing::words;

// Opens an archive of two textures in a real window with scripted dialogs, with its files and the
// editor's work files in a temporary folder.
class EditLoopWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quibor-editloop-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, hence the writable string and data().
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    // Has to be set before an edit starts: the exported file goes below this folder, where
    // work_file() looks for it.
    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    window.attach(editor);
    window.show();
    const std::string archive = (dir / "fire.spa").string();
    // At two texels a byte, 8 by 8 texels take 64 / 2 = 32 bytes for each texture.
    write_whole_file(
        archive,
        ArchiveBuilder()
            .block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x10), words({0x001F, 0x03E0}))
            .block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x01), words({0x001F, 0x03E0}))
            .build());
    editor.open_path(archive);
    // The second row, so that a loop that ignored the selection would show in the file name and
    // the status text.
    window.select_row(1);
    // Drops boxes from the set-up, so that a later check for none is about the loop alone.
    dialogs.boxes.clear();
  }
  void TearDown() override {
    // The environment belongs to the whole process and would otherwise carry over to the next
    // test.
    unsetenv("QUIBOR_IMAGE_EDITOR");
    unsetenv("XDG_CACHE_HOME");
    fs::remove_all(dir);
  }
  std::string status() { return window.widgets().change_label->text().toStdString(); }
  std::string work_file() const {
    return (dir / "cache/quibor-spa-editor/edit/fire-spa/texture_01.png").string();
  }

  // Members are built in this order: the application before any widget, then the window and
  // dialogs before the editor that is given them.
  QApplication& app_ = testing::qt_app();
  fs::path dir;
  MainWindow window;
  testing::ScriptedDialogs dialogs;
  Editor editor{dialogs, window};
};

TEST_F(EditLoopWindow, TheMenuEntryExportsAndStartsTheEditorNamed) {
  // `true` ends at once and leaves the file as it was, so this test covers the export and the
  // start alone.
  setenv("QUIBOR_IMAGE_EDITOR", "true %f", 1);
  bool chosen = false;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
      if (action->text() == QStringLiteral("Edit in image &editor\u2026\tCtrl+Shift+E")) {
        EXPECT_TRUE(action->isEnabled());
        chosen = true;
        action->trigger();
      }
    }
    menu->close();
  });
  window.show_tools_menu(window.mapToGlobal(QPoint(10, 10)));
  EXPECT_TRUE(chosen);
  EXPECT_EQ(read_png_info(read_whole_file(work_file())).width, 8u);
  EXPECT_EQ(status(), "Editing texture_01.png; each save comes back into the texture");
  EXPECT_EQ(editor.edits_watched(), 1u);
}

TEST_F(EditLoopWindow, CtrlShiftEStartsTheLoopAndTheTimerBringsASaveBack) {
  // The "editor" saves a blue image over the file and ends, as ImageMagick would.
  const std::string blue = (dir / "blue.png").string();
  write_png_file(blue, testing::solid_image(8, 8, {0, 0, 255, 255}));
  // %f stands for the work file's path, so the command copies the blue image over the export.
  setenv("QUIBOR_IMAGE_EDITOR", ("cp '" + blue + "' %f").c_str(), 1);
  window.activateWindow();
  // A shortcut is matched in the active window, so the key has to wait for activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
  // The copy runs as another process and a timer notices the result, so events are processed for
  // up to 5 seconds until the import appears as an undo step.
  EXPECT_TRUE(QTest::qWaitFor([&] { return editor.document().can_undo(); }, 5000));
  EXPECT_EQ(status(), "Texture 1 updated from texture_01.png (exact)");
  EXPECT_EQ(editor.document().undo_name(), "Edit in image editor");
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_TRUE(
      testing::images_match(testing::solid_image(8, 8, {0, 0, 255, 255}), *editor.document().decode(1)));
}

}  // namespace
}  // namespace quibor
