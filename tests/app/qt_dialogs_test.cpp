/*
 * Checks the dialogs behind QtDialogs by driving them from inside. A QtDialogs call comes back
 * once its modal dialog is closed, so a test first queues a zero-delay timer and then makes the
 * call. The timer fires in the dialog's own event loop, finds the dialog as the active modal
 * widget, inspects it and closes it. The value the call returns is then compared with what was
 * pressed. The application from qt_app() has to exist before a dialog is built, and the filter
 * text test alone does without one.
 */
#include "app/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/archive_chooser.h"
#include "app/row_chooser.h"
#include "views/qt_app.h"

namespace quibor {
namespace {

using testing::qt_app;

// Runs `inspect` on the modal dialog once it is up, then closes it.
template <class DialogType>
void when_shown(std::function<void(DialogType&)> inspect) {
  // The timer holds its own copy of `inspect`, but whatever that function captured by reference
  // has to live until the dialog is closed. A failed ASSERT in here leaves the lambda, not the
  // test.
  QTimer::singleShot(0, [inspect] {
    auto* dialog = qobject_cast<DialogType*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    inspect(*dialog);
    // Ends the nested event loop; without it the call under test would stay blocked.
    dialog->reject();
  });
}

// The patterns of one filter are joined by spaces inside the brackets and the filters by ";;",
// which Qt splits on. No filters give an empty string.
TEST(QtDialogs, FiltersReadAsQtFilterText) {
  EXPECT_EQ(filter_text({{"SPA files", {"*.spa", "*.bin"}}}), QStringLiteral("SPA files (*.spa *.bin)"));
  EXPECT_EQ(filter_text({{"PNG", {"*.png"}}, {"All", {"*"}}}), QStringLiteral("PNG (*.png);;All (*)"));
  EXPECT_EQ(filter_text({}), QString());
}

TEST(QtDialogs, MessageBoxesShowTheirKindTitleAndText) {
  qt_app();
  struct Case {
    MessageKind kind;
    QMessageBox::Icon icon;
  };
  for (const Case c :
       {Case{MessageKind::information, QMessageBox::Information},
        Case{MessageKind::warning, QMessageBox::Warning}, Case{MessageKind::error, QMessageBox::Critical}}) {
    // Proves that the callback got as far as a real box; checks that did not run would otherwise
    // pass unnoticed.
    bool seen = false;
    when_shown<QMessageBox>([&](QMessageBox& box) {
      seen = true;
      EXPECT_EQ(box.icon(), c.icon);
      EXPECT_EQ(box.windowTitle(), QStringLiteral("Saved"));
      EXPECT_EQ(box.text(), QStringLiteral(".spa saved:\n/tmp/x.spa"));
    });
    QtDialogs().message(c.kind, "Saved", ".spa saved:\n/tmp/x.spa");
    EXPECT_TRUE(seen);
  }
}

TEST(QtDialogs, SaveDialogOffersTheInitialNameAndAddsTheDefaultExtension) {
  qt_app();
  bool seen = false;
  when_shown<QFileDialog>([&](QFileDialog& dialog) {
    seen = true;
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    // The request gives ".spa" with its dot, while the dialog holds the suffix without it.
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("spa"));
    ASSERT_FALSE(dialog.selectedFiles().isEmpty());
    // The folder in front depends on where the test runs, so the end of the path alone is
    // compared.
    EXPECT_TRUE(dialog.selectedFiles().front().endsWith(QStringLiteral("/edited.spa")));
  });
  const auto chosen = QtDialogs().save_file({"", {}, ".spa", "edited.spa"});
  EXPECT_TRUE(seen);
  EXPECT_FALSE(chosen);  // rejected counts as cancelled
}

TEST(QtDialogs, TheQuestionOffersSaveDiscardAndCancelAndClosingItCancels) {
  qt_app();
  struct Case {
    QMessageBox::StandardButton pressed;  // NoButton: the box is closed with Escape
    DiscardAnswer answer;
  };
  for (const Case c :
       {Case{QMessageBox::Save, DiscardAnswer::save}, Case{QMessageBox::Discard, DiscardAnswer::discard},
        Case{QMessageBox::Cancel, DiscardAnswer::cancel},
        Case{QMessageBox::NoButton, DiscardAnswer::cancel}}) {
    // Queued before ask_discard, because that call blocks until the box is answered.
    QTimer::singleShot(0, [c] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Unsaved changes"));
      EXPECT_EQ(box->standardButtons(), QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
      // The statement, then the question the three buttons answer on its own line.
      EXPECT_EQ(box->text(), QStringLiteral("The changes to a.spa have not been saved."));
      EXPECT_EQ(box->informativeText(), QStringLiteral("Do you want to save your changes?"));
      for (const auto& [button, text] :
           {std::pair{QMessageBox::Save, "Save"}, std::pair{QMessageBox::Discard, "Discard"},
            std::pair{QMessageBox::Cancel, "Cancel"}}) {
        // A standard button's text may carry a mnemonic '&', depending on the platform, so it is
        // taken out before the comparison.
        EXPECT_EQ(box->button(button)->text().remove(QLatin1Char('&')), QLatin1String(text));
      }
      // With Cancel as the default, a bare Enter neither saves nor discards.
      EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
      if (c.pressed == QMessageBox::NoButton) {
        // No button is clicked on this path, yet the answer still has to be cancel.
        box->reject();
      } else {
        box->button(c.pressed)->click();
      }
    });
    EXPECT_EQ(QtDialogs().ask_discard("Unsaved changes", "The changes to a.spa have not been saved.",
                                      "Do you want to save your changes?"),
              c.answer);
  }
}

TEST(QtDialogs, FileDialogsStartInTheFolderLastUsed) {
  qt_app();
  QTemporaryDir first;
  QTemporaryDir second;
  ASSERT_TRUE(first.isValid() && second.isValid());
  // One object serves both saves below, since the folder is remembered in the object. Two separate
  // folders make a start in the wrong one show.
  QtDialogs dialogs(nullptr, first.path());
  // An object built without a folder starts in the current directory, untouched by the one above.
  EXPECT_EQ(QtDialogs().folder(), QDir::currentPath());

  // Save: starts in the folder given; the chosen file's folder is the next start.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(QDir(dialog->directory()), QDir(first.path()));
    // The dialog opened in `first` and the file lies in `second`, so the remembered folder has to
    // come from the chosen path, not from where the dialog began.
    dialog->selectFile(second.filePath(QStringLiteral("out.spa")));
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, through the public slot
  });
  EXPECT_EQ(dialogs.save_file({"", {}, ".spa", "edited.spa"}),
            second.filePath(QStringLiteral("out.spa")).toStdString());
  EXPECT_EQ(dialogs.folder(), second.path());

  // Cancelled: the folder stays.
  when_shown<QFileDialog>(
      [&](QFileDialog& dialog) { EXPECT_EQ(QDir(dialog.directory()), QDir(second.path())); });
  // The extension differs from the save before, yet the start folder is the same: it is not kept
  // per file type.
  EXPECT_FALSE(dialogs.save_file({"", {}, ".png", "texture_0.png"}));
  EXPECT_EQ(dialogs.folder(), second.path());
}

TEST(QtDialogs, MemberChooserShowsWholeRowsStartsOnTheOpenMemberFiltersAndGivesTheOneChosen) {
  qt_app();
  MemberChoiceRequest request{"Select a particle archive",
                              "a188.narc",
                              {"Member 0000        16 bytes    1 texture",
                               "Member 0002    1234567 bytes    300 textures in a long row",
                               "Member 0010        16 bytes    1 texture"},
                              std::nullopt};
  struct Case {
    std::optional<std::size_t> current;  // the member open now
    QString typed;                       // into the filter line
    std::vector<int> keys;               // pressed in the list, in order
    std::optional<std::size_t> row;
  };
  // An open member 9 lies past the three rows, so the list starts on row 0. "LONG" finds "long
  // row" whatever the case and gives row 1, although member 0 is open. "1 t" matches the "1
  // texture" of rows 0 and 2, so one Down goes from 0 to 2, and the answer is the row in the
  // request, not its place among the visible ones. "nothing" matches no row, so Return has nothing
  // to choose.
  for (const Case& c : {Case{std::nullopt, {}, {Qt::Key_Return}, 0},
                        Case{std::nullopt, {}, {Qt::Key_Down, Qt::Key_Return}, 1},
                        Case{std::nullopt, {}, {Qt::Key_Down, Qt::Key_Escape}, std::nullopt},
                        Case{2, {}, {Qt::Key_Return}, 2}, Case{9, {}, {Qt::Key_Return}, 0},
                        Case{0, QStringLiteral("LONG"), {Qt::Key_Return}, 1},
                        Case{0, QStringLiteral("1 t"), {Qt::Key_Down, Qt::Key_Return}, 2},
                        Case{0, QStringLiteral("nothing"), {Qt::Key_Return}, std::nullopt}}) {
    request.current = c.current;
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<RowChooser*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      seen = true;
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select a particle archive"));
      ASSERT_NE(dialog->findChild<QLabel*>(), nullptr);
      EXPECT_EQ(dialog->findChild<QLabel*>()->text(), QStringLiteral("a188.narc"));
      QListWidget* list = dialog->list();
      ASSERT_EQ(list->count(), 3);
      // The open member's row if it is one of the three, else the first, as for nullopt and 9.
      const int start = c.current && *c.current < 3 ? static_cast<int>(*c.current) : 0;
      EXPECT_EQ(list->currentRow(), start);
      EXPECT_TRUE(list->item(start)->isSelected());
      // The widest row is seen whole: no sideways scrolling needed.
      EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0));
      EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
      // Typing goes to the filter line, the arrows to the list.
      EXPECT_EQ(dialog->focusWidget(), dialog->filter_line());
      if (!c.typed.isEmpty()) QTest::keyClicks(dialog->filter_line(), c.typed);
      // The keys are sent to the filter line, so the chooser itself has to pass the arrows on to
      // the list while the line keeps the focus.
      for (const int key : c.keys) QTest::keyClick(dialog->filter_line(), static_cast<Qt::Key>(key));
      // Closes a dialog that Return left open, so that choose_member can come back without a row.
      // After a choice the dialog is already hidden and is left alone.
      if (dialog->isVisible()) dialog->reject();
    });
    EXPECT_EQ(QtDialogs().choose_member(request), c.row) << c.typed.toStdString();
    EXPECT_TRUE(seen);
  }
}

TEST(QtDialogs, TheColourChooserOpensOnThePresetSoEnterKeepsItAndEscapeCancels) {
  qt_app();
  for (const bool enter : {true, false}) {
    QTimer::singleShot(0, [enter] {
      auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->currentColor(), QColor(0xFF, 0x84, 0x00));
      // Nothing is edited before the key, so Return has to give back the preset itself.
      QTest::keyClick(dialog, enter ? Qt::Key_Return : Qt::Key_Escape);
    });
    const auto chosen = QtDialogs().choose_color(RgbTriple{0xFF, 0x84, 0x00});
    if (enter) {
      ASSERT_TRUE(chosen.has_value());
      EXPECT_EQ((RgbTriple{static_cast<std::uint8_t>(chosen->r), static_cast<std::uint8_t>(chosen->g),
                           static_cast<std::uint8_t>(chosen->b)}),
                (RgbTriple{0xFF, 0x84, 0x00}));
    } else {
      EXPECT_FALSE(chosen.has_value());
    }
  }
}

TEST(QtDialogs, TheImportQuestionOffersANewPaletteTheOriginalOneAndCancel) {
  qt_app();
  struct Case {
    const char* button;  // the text of the button pressed; none: Escape
    ImportAnswer answer;
  };
  for (const Case c :
       {Case{"&New palette", ImportAnswer::new_palette},
        Case{"&Original palette", ImportAnswer::original_palette}, Case{nullptr, ImportAnswer::cancel}}) {
    QTimer::singleShot(0, [c] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Import PNG"));
      EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("&New palette"));
      if (c.button == nullptr) {
        QTest::keyClick(box, Qt::Key_Escape);
        return;
      }
      // buttons() returns a list by value, so the loop can go on after a click has closed the box.
      // The texts are compared with their '&'.
      for (QAbstractButton* b : box->buttons()) {
        if (b->text() == QString::fromLatin1(c.button)) b->click();
      }
    });
    EXPECT_EQ(QtDialogs().ask_import("Import PNG", "Import red.png into texture 1?"), c.answer);
  }
}

TEST(QtDialogs, TheTypedSaveDialogGivesTheFilterChosenAndItsExtension) {
  qt_app();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const SaveFileRequest request{
      "", {{"Hex colours", {"*.hex", "*.txt"}}, {"GIMP palette", {"*.gpl"}}}, ".hex", "texture_0.hex"};
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // The object name Qt gives the type box in its own file dialog, so this step relies on Qt's
    // dialog being used rather than the platform's.
    auto* kinds = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(kinds, nullptr);
    QTest::keyClick(kinds, Qt::Key_Down);  // the user picks the second kind
    // Given without an extension, so one has to be added: .gpl from the kind just picked, not the
    // request's default .hex.
    dialog->selectFile(QStringLiteral("fire"));
    static_cast<QDialog*>(dialog)->accept();
  });
  const auto chosen = QtDialogs(nullptr, folder.path()).save_file_typed(request);
  ASSERT_TRUE(chosen.has_value());
  // The index counts from 0 in request.filters, so the second entry, "GIMP palette", is 1.
  EXPECT_EQ(chosen->filter, 1u);
  EXPECT_EQ(chosen->path, folder.filePath(QStringLiteral("fire.gpl")).toStdString());
}

TEST(QtDialogs, ArchiveChooserGivesTheRowChosenUnderAFilter) {
  qt_app();
  const ArchiveChoiceRequest request{"Select a particle archive",
                                     "game.nds",
                                     {{"a/0/2/9#0", 16, 1}, {"a/0/2/9#7", 24, 3}, {"data/x.spa", 8, 2}}};
  for (const bool accept : {true, false}) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<ArchiveChooserDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      seen = true;
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select a particle archive"));
      // Matches "data/x.spa", the third row. The answer has to be 2, its place in the request, and
      // not 0, its place under the filter.
      dialog->set_filter(QStringLiteral("x.spa"));
      accept ? dialog->accept() : dialog->reject();
    });
    const auto row = QtDialogs().choose_archive(request);
    EXPECT_TRUE(seen);
    EXPECT_EQ(row, accept ? std::optional<std::size_t>(2) : std::nullopt);
  }
}

}  // namespace
}  // namespace quibor
