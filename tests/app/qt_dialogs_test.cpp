#include "app/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "views/qt_app.h"

namespace quibor {
namespace {

using testing::qt_app;

// Runs `inspect` on the modal dialog once it is up, then closes it.
template <class DialogType>
void when_shown(std::function<void(DialogType&)> inspect) {
  QTimer::singleShot(0, [inspect] {
    auto* dialog = qobject_cast<DialogType*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    inspect(*dialog);
    dialog->reject();
  });
}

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
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("spa"));
    ASSERT_FALSE(dialog.selectedFiles().isEmpty());
    EXPECT_TRUE(dialog.selectedFiles().front().endsWith(QStringLiteral("/edited.spa")));
  });
  const auto chosen = QtDialogs().save_file({"", {}, ".spa", "edited.spa"});
  EXPECT_TRUE(seen);
  EXPECT_FALSE(chosen);  // rejected counts as cancelled
}

TEST(QtDialogs, TheQuestionOffersDiscardAndCancelAndClosingItCancels) {
  qt_app();
  struct Case {
    QMessageBox::StandardButton pressed;  // NoButton: the box is closed with Escape
    DiscardAnswer answer;
  };
  for (const Case c :
       {Case{QMessageBox::Discard, DiscardAnswer::discard}, Case{QMessageBox::Cancel, DiscardAnswer::cancel},
        Case{QMessageBox::NoButton, DiscardAnswer::cancel}}) {
    QTimer::singleShot(0, [c] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Unsaved changes"));
      EXPECT_EQ(box->standardButtons(), QMessageBox::Discard | QMessageBox::Cancel);
      if (c.pressed == QMessageBox::NoButton) {
        box->reject();
      } else {
        box->button(c.pressed)->click();
      }
    });
    EXPECT_EQ(QtDialogs().ask_discard("Unsaved changes", "Discard them?"), c.answer);
  }
}

TEST(QtDialogs, FileDialogsStartInTheFolderLastUsed) {
  qt_app();
  QTemporaryDir first;
  QTemporaryDir second;
  ASSERT_TRUE(first.isValid() && second.isValid());
  QtDialogs dialogs(nullptr, first.path());
  EXPECT_EQ(QtDialogs().folder(), QDir::currentPath());

  // Save: starts in the folder given; the chosen file's folder is the next start.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(QDir(dialog->directory()), QDir(first.path()));
    dialog->selectFile(second.filePath(QStringLiteral("out.spa")));
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, through the public slot
  });
  EXPECT_EQ(dialogs.save_file({"", {}, ".spa", "edited.spa"}),
            second.filePath(QStringLiteral("out.spa")).toStdString());
  EXPECT_EQ(dialogs.folder(), second.path());

  // Cancelled: the folder stays.
  when_shown<QFileDialog>(
      [&](QFileDialog& dialog) { EXPECT_EQ(QDir(dialog.directory()), QDir(second.path())); });
  EXPECT_FALSE(dialogs.save_file({"", {}, ".png", "texture_0.png"}));
  EXPECT_EQ(dialogs.folder(), second.path());
}

TEST(QtDialogs, MemberChooserListsTheRowsAndGivesTheOneChosen) {
  qt_app();
  const MemberChoiceRequest request{
      "Select a particle archive",
      "a188.narc",
      {"Member 0000    16 bytes    1 textures", "Member 0002    24 bytes    3 textures"}};
  for (const bool accept : {true, false}) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      seen = true;
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select a particle archive"));
      EXPECT_EQ(dialog->labelText(), QStringLiteral("a188.narc"));
      EXPECT_EQ(dialog->comboBoxItems().size(), 2);
      dialog->setTextValue(dialog->comboBoxItems().at(1));
      accept ? dialog->accept() : dialog->reject();
    });
    const auto row = QtDialogs().choose_member(request);
    EXPECT_TRUE(seen);
    EXPECT_EQ(row, accept ? std::optional<std::size_t>(1) : std::nullopt);
  }
}

}  // namespace
}  // namespace quibor
