// The window and every dialog it opens on a small or scaled screen, with a window manager's frame
// around each (assumed, as the tests run without one): all of it on the screen, every button and
// label whole. Built once per screen and scale factor (QUIBOR_TEST_SCALE, QUIBOR_TEST_SCREEN).
#include <gtest/gtest.h>

#include <stdlib.h>
#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "app/archive_chooser.h"
#include "app/main_window.h"
#include "app/qt_dialogs.h"
#include "app/screen_fit.h"
#include "archive/file_io.h"
#include "editor/editor.h"
#include "support/archive_builder.h"
#include "support/editor_fakes.h"
#include "views/qt_app.h"
#include "views/texture_list.h"

namespace quibor {
namespace {

using testing::ArchiveBuilder;
using testing::make_tex_param;
using testing::repeat;

// Set before qt_app.h makes the QApplication, which happens when the first test starts.
const bool SCREEN_SET = [] {
  // Qt reads both variables while the application starts, so setting them in a test body would
  // come too late. The offscreen platform needs no display and takes its screen from the
  // configfile.
  qputenv("QT_SCALE_FACTOR", QUIBOR_TEST_SCALE);
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUIBOR_SOURCE_DIR "/tests/app/" QUIBOR_TEST_SCREEN);
  return true;
}();

// A title bar and sides as openbox draws them.
constexpr QMargins FRAME{1, 22, 1, 5};

// geometry() leaves the window manager's frame out, so it is added here: a 100 x 100 window at
// (10, 30) becomes 102 x 127 at (9, 8).
QRect framed(const QWidget& window) {
  return window.geometry().marginsAdded(FRAME);
}

// Size, then corner, for failure messages: "102x127+9+8".
std::string text(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
         std::to_string(r.y());
}

// A widget's own position is relative to its parent, so nested widgets are mapped to the window
// before they are compared with it or with each other.
QRect in_window(const QWidget* widget, const QWidget* window) {
  return {widget->mapTo(window, QPoint(0, 0)), widget->size()};
}

// Every button and label of `window` that shows lies inside it, whole: a button's text or a
// label's one line is not cut or shortened.
void expect_whole(const QWidget& window, const std::string& name) {
  for (const QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
    // Hidden buttons take no part in the layout on show, and one without text has no text to cut.
    if (!b->isVisibleTo(&window) || b->text().isEmpty()) continue;
    const QRect r = in_window(b, &window);
    EXPECT_TRUE(window.rect().contains(r)) << name << ": " << b->text().toStdString();
    EXPECT_GE(b->width(), b->minimumSizeHint().width()) << name << ": " << b->text().toStdString();
  }
  for (const QLabel* l : window.findChildren<QLabel*>()) {
    if (!l->isVisibleTo(&window) || l->text().isEmpty()) continue;
    EXPECT_TRUE(window.rect().contains(in_window(l, &window)))
        << name << ": " << l->text().toStdString() << " at " << text(in_window(l, &window)) << " in "
        << text(window.rect());
    if (!l->wordWrap()) {
      EXPECT_GE(l->width(), l->sizeHint().width()) << name << ": " << l->text().toStdString();
    } else {
      // A wrapped label may be narrower than its text as long as it is tall enough, so its height
      // is checked for the width it really got.
      EXPECT_GE(l->height(), l->heightForWidth(l->width())) << name << ": " << l->text().toStdString();
    }
  }
}

// Owns a new directory for as long as the object lives and removes it with all it holds.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer, and path is
    // taken only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "quibor-geometry-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

// Google Test makes a new fixture for each test, so each has its own directory and archive file.
class Geometry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SCREEN_SET);
    // The offscreen platform has no window manager to put a frame around a window, so the program
    // is told the same margins that framed adds, before a window is made.
    set_window_frame(FRAME);
    ArchiveBuilder builder;
    // The byte counts follow the format: 64 texels take 64 bytes at one byte each and 32 at four
    // bits; 256 colours of two bytes take 512, and 16 take 32.
    builder.block(make_tex_param(TextureFormat::pltt256, 8, 8), repeat(64, 1), repeat(512, 0x1F));
    builder.block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 1), repeat(32, 0x1F));
    // The widest row a texture of this size gives: a five-digit size and a seven-letter format.
    builder.block(make_tex_param(TextureFormat::pltt256, 128, 128), repeat(16384, 1), repeat(512, 0x1F));
    archive = (dir.path / "a.spa").string();
    write_whole_file(archive, builder.build());
  }
  // Initialised before SetUp and the test body run, so the application exists before the first
  // widget.
  QApplication& app_ = testing::qt_app();
  TempDir dir;
  std::string archive;
};

TEST_F(Geometry, TheWindowFitsWithItsFrameAndShowsEveryButtonLabelAndColumnWholeAtStartAndAtItsSmallest) {
  MainWindow window;
  testing::ScriptedDialogs scripted;
  Editor editor(scripted, window);
  // The editor is built on the window and the window then learns of the editor; both ties are in
  // place before the archive is opened.
  window.attach(editor);
  window.show();
  editor.open_path(archive);
  QCoreApplication::processEvents();
  const QRect room = window.screen()->availableGeometry();
  const MainWidgets& w = window.widgets();
  struct Case {
    const char* name;
    bool smallest;
    bool long_status;  // the status bar's texts as long as a ROM image's own name makes them
  };
  // The cases run in this order on one window and nothing is undone between them, so the last one
  // shrinks a window that already has the long texts.
  for (const Case c : {Case{"start", false, false}, Case{"start, long status", false, true},
                       Case{"smallest, long status", true, true}}) {
    SCOPED_TRACE(c.name);
    // The window's minimum size holds the resize back, so asking for 1 x 1 gives the smallest size
    // it allows.
    if (c.smallest) window.resize(1, 1);
    if (c.long_status) {
      w.location_label->setText(QStringLiteral(
          "Pokemon - HeartGold Version (USA).nds#a/0/5/9#12 \u2014 10 textures \u2014 unsaved"));
      w.change_label->setText(QStringLiteral("Textures 1, 2, 3, 4: Import (Original Palette), 256 slots"));
    }
    // A new text asks the status line, then the status bar, then the window for room: a pass each.
    for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
    EXPECT_TRUE(room.contains(framed(window))) << text(framed(window)) << " in " << text(room);
    expect_whole(window, "main window");
    // Two labels can each lie whole inside the window and still cover one another, which
    // expect_whole does not notice.
    EXPECT_FALSE(in_window(w.location_label, &window).intersects(in_window(w.change_label, &window)));
    const std::vector<QPushButton*> bar{w.btn_import_png, w.btn_import_original, w.btn_export_png};
    for (std::size_t i = 0; i < bar.size(); ++i) {
      // Starting at i + 1 compares each pair once: 0 with 1, 0 with 2, 1 with 2.
      for (std::size_t j = i + 1; j < bar.size(); ++j)
        EXPECT_FALSE(in_window(bar[i], &window).intersects(in_window(bar[j], &window)));
    }
    // expect_whole measures whatever text a button has, so a shortened caption would pass there;
    // this pins the full one.
    EXPECT_EQ(w.btn_import_original->text(), QStringLiteral("Import (Original Palette)"));
    // Every column of every row whole, without scrolling sideways.
    const auto* list = static_cast<const TextureList*>(w.listbox);
    // Measured as the list draws it, with the spaces squeezed: the stored text may be wider than
    // the viewport while the row still shows whole.
    for (int i = 0; i < list->count(); ++i) {
      const QString shown = list->shown_text(list->item(i)->text());
      EXPECT_LE(list->fontMetrics().horizontalAdvance(shown), list->viewport()->width() - 2 * list->spacing())
          << shown.toStdString() << " squeeze " << list->squeeze();
    }
    // TextureList::updateGeometries sets this maximum to what the widest row hint has beyond the
    // viewport, and to 0 when it fits.
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
  }
}

// Each dialog as the program opens it: `open` runs it, `inside` runs on it once it shows.
TEST_F(Geometry, EveryDialogFitsWithItsFrameAndShowsEveryButtonAndLabelWhole) {
  MainWindow window;
  window.show();
  QCoreApplication::processEvents();
  QtDialogs dialogs(&window);
  const QRect room = window.screen()->availableGeometry();
  std::vector<ArchiveChoice> archives;
  std::vector<std::string> rows;
  // So many rows make a chooser scroll vertically, and the long paths press on its width at the
  // same time.
  for (int i = 0; i < 300; ++i) {
    archives.push_back({"a/0/2/9/long_folder_name/effect_" + std::to_string(i) + ".spa", 16844, 2});
    rows.push_back("Member " + std::to_string(i) + "    16844 bytes    2 textures");
  }
  struct Case {
    const char* name;
    std::function<void()> open;
  };
  // The lambdas capture the locals above by reference and drop what the dialogs return, since only
  // the layout is tested.
  const Case cases[] = {
      {"colour chooser",
       [&] {
         dialogs.choose_color({255, 132, 0});
       }},
      {"Open dialog",
       [&] {
         dialogs.open_file({"Select a .spa file", {{"SPA files", {"*.spa", "*.bin"}}}});
       }},
      {"Save dialog",
       [&] {
         dialogs.save_file({"", {}, ".spa", "edited.spa"});
       }},
      {"message box",
       [&] {
         std::string text;
         // Four long lines make the message both wide and tall.
         for (int i = 0; i < 4; ++i)
           text +=
               "big.nds#a/1/8/8#2: texture 12 runs past the end of the file (26 of its 96 bytes missing)\n";
         dialogs.message(MessageKind::warning, "Attention", text);
       }},
      {"unsaved question",
       [&] {
         dialogs.ask_discard("Unsaved changes", "The changes to a.spa have not been saved.",
                             "Do you want to save your changes?");
       }},
      {"NARC chooser",
       [&] {
         dialogs.choose_member({"Select a particle archive", "a.narc", rows, std::nullopt});
       }},
      {"ROM chooser",
       [&] {
         dialogs.choose_archive({"Select a particle archive", "game.nds", archives});
       }},
      {"Recolour", [&] { dialogs.choose_recolor("Texture 00", [](const RecolorOptions&) {}); }},
      {"texture chooser",
       [&] {
         std::vector<std::string> textures;
         // Counting from 10 and 10000 keeps the rows equally long: the first has Texture 10 and
         // 0x10000, the last Texture 49 and 0x10039.
         for (int i = 0; i < 40; ++i)
           textures.push_back("Texture " + std::to_string(10 + i) + "    16384 bytes    PLTT256     0x" +
                              std::to_string(10000 + i));
         dialogs.choose_texture(
             {"Copy palette from", "The texture whose colours texture 3 takes:", textures});
       }},
      {"import question",
       [&] {
         dialogs.ask_import("Import PNG",
                            "Import a_long_image_name_from_an_image_editor.png into texture 12 with a new "
                            "palette taken from the image, or with the texture's original palette?");
       }},
      {"folder chooser", [&] { dialogs.choose_folder(); }},
      {"typed save dialog",
       [&] {
         dialogs.save_file_typed(
             {"Export palette",
              {{"JASC palette", {"*.pal"}}, {"Adobe colour table", {"*.act"}}, {"GIMP palette", {"*.gpl"}}},
              ".pal",
              "texture_3.pal"});
       }},
  };
  for (const Case& c : cases) {
    bool seen = false;
    // open does not return while its dialog is up, so the checks are queued first and run from the
    // dialog's own event loop. The captures by reference hold because this loop pass is still
    // waiting in open.
    QTimer::singleShot(0, [&] {
      // open hands out no pointer to its dialog, so it is found as the active modal widget.
      QWidget* dialog = QApplication::activeModalWidget();
      // A failed ASSERT leaves just this lambda; seen then stays false and the check after open
      // fails too.
      ASSERT_NE(dialog, nullptr) << c.name;
      seen = true;
      // Lets pending layout and resize events finish, so that final sizes are measured.
      QCoreApplication::processEvents();
      EXPECT_TRUE(room.contains(framed(*dialog)))
          << c.name << ": " << text(framed(*dialog)) << " in " << text(room);
      expect_whole(*dialog, c.name);
      // A list's rows whole, without scrolling sideways.
      for (const QListWidget* list : dialog->findChildren<QListWidget*>()) {
        if (!list->isVisibleTo(dialog)) continue;
        for (int i = 0; i < list->count(); ++i) {
          EXPECT_LE(list->visualItemRect(list->item(i)).width(), list->viewport()->width())
              << c.name << ": " << list->item(i)->text().toStdString();
        }
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << c.name;
      }
      // Null for every other dialog, so the column check runs for the ROM chooser alone.
      if (const auto* chooser = qobject_cast<ArchiveChooserDialog*>(dialog)) {
        // The columns take their width: every operand whole.
        const QTableWidget* table = chooser->table();
        // With the archives in the order given, the last row is effect_299.spa, whose number has
        // as many digits as any here.
        const QTableWidgetItem* widest = table->item(table->rowCount() - 1, 0);
        EXPECT_GE(table->columnWidth(0), table->fontMetrics().horizontalAdvance(widest->text())) << c.name;
      }
      // Ends the dialog's event loop so that open returns; without it the test would wait for a
      // user.
      dialog->close();
    });
    c.open();
    // Fails for a dialog that never came up, whose checks would otherwise be skipped in silence.
    EXPECT_TRUE(seen) << c.name;
  }
}

}  // namespace
}  // namespace quibor
