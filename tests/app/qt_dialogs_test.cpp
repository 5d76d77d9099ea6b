#include "app/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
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

}  // namespace
}  // namespace quibor
