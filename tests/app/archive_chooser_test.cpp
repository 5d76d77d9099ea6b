/*
 * Drives the archive chooser with a fixed set of four archives and checks which rows it shows, how
 * the filter narrows them and how keys move the choice. The numbers from shown() and chosen() are
 * indices into CHOICES, not positions among the visible rows, so they keep their meaning under any
 * filter. Each test calls qt_app() before building its dialog, because a widget needs the
 * application object.
 */
#include "app/archive_chooser.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "views/qt_app.h"

namespace quibor {
namespace {

using testing::qt_app;

// The operands are picked to separate the filters: three contain "#", only one contains "#1", and
// the last is the only one with a capital letter.
const std::vector<ArchiveChoice> CHOICES = {{"a/0/2/9#0", 16844, 12},
                                            {"a/0/2/9#12", 9884, 3},
                                            {"a/1/8/8#2", 64024, 7},
                                            {"data/effect/Fire.spa", 18088, 5}};

std::vector<QString> row_texts(const ArchiveChooserDialog& dialog, std::size_t row) {
  std::vector<QString> out;
  for (int column = 0; column < 3; ++column)
    out.push_back(dialog.table()->item(static_cast<int>(row), column)->text());
  return out;
}

TEST(ArchiveChooser, ShowsOperandSizeAndTexturesOfEveryArchive) {
  qt_app();
  ArchiveChooserDialog dialog(QStringLiteral("Select a particle archive"), QStringLiteral("game.nds"),
                              CHOICES);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select a particle archive"));
  EXPECT_EQ(dialog.shown(), (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(row_texts(dialog, 1), (std::vector<QString>{QStringLiteral("a/0/2/9#12"), QStringLiteral("9884"),
                                                        QStringLiteral("3")}));
  EXPECT_EQ(dialog.chosen(), 0u);  // Enter at once opens the first
  // Rows as tight as a list's, so that a long list shows many at once.
  EXPECT_LE(dialog.table()->rowHeight(3), dialog.table()->fontMetrics().height() + 8);
}

TEST(ArchiveChooser, TypingFiltersTheRowsAndKeepsAChoiceThatIsShown) {
  qt_app();
  ArchiveChooserDialog dialog(QStringLiteral("Select a particle archive"), QStringLiteral("game.nds"),
                              CHOICES);
  dialog.show();
  QTest::keyClicks(dialog.filter_line(), QStringLiteral("#1"));
  // Only a/0/2/9#12 contains "#1". The row chosen at the start is filtered out, so the choice
  // moves from 0 to 1.
  EXPECT_EQ(dialog.shown(), (std::vector<std::size_t>{1}));
  EXPECT_EQ(dialog.chosen(), 1u);

  dialog.set_filter(QStringLiteral("FIRE"));  // any case
  EXPECT_EQ(dialog.shown(), (std::vector<std::size_t>{3}));
  EXPECT_EQ(dialog.filter_line()->text(), QStringLiteral("FIRE"));

  dialog.set_filter(QStringLiteral("nothing like it"));
  EXPECT_TRUE(dialog.shown().empty());
  // With no row shown the choice is empty rather than a hidden archive, and OK has nothing to
  // accept.
  EXPECT_EQ(dialog.chosen(), std::nullopt);
  auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  EXPECT_FALSE(ok->isEnabled());

  dialog.set_filter(QStringLiteral("#"));
  EXPECT_EQ(dialog.shown(), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_TRUE(ok->isEnabled());
  dialog.table()->selectRow(2);
  // The operand a/1/8/8#2 contains an 8, so the new filter keeps the selected row instead of
  // falling back to the first one.
  dialog.set_filter(QStringLiteral("8"));  // row 2 still shown: still chosen
  EXPECT_EQ(dialog.chosen(), 2u);
}

TEST(ArchiveChooser, ArrowsInTheFilterLineMoveThroughTheRowsShownAndEnterChooses) {
  qt_app();
  ArchiveChooserDialog dialog(QStringLiteral("Select a particle archive"), QStringLiteral("game.nds"),
                              CHOICES);
  dialog.show();
  dialog.set_filter(QStringLiteral("#"));
  // The choice starts at 0, so two presses reach row 2; the filter hides row 3, which leaves the
  // third press nowhere to go.
  QTest::keyClick(dialog.filter_line(), Qt::Key_Down);
  QTest::keyClick(dialog.filter_line(), Qt::Key_Down);
  QTest::keyClick(dialog.filter_line(), Qt::Key_Down);  // stays on the last row shown
  EXPECT_EQ(dialog.chosen(), 2u);
  QTest::keyClick(dialog.filter_line(), Qt::Key_Up);
  EXPECT_EQ(dialog.chosen(), 1u);
  QTest::keyClick(dialog.filter_line(), Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The choice can still be read after the dialog has closed.
  EXPECT_EQ(dialog.chosen(), 1u);
}

}  // namespace
}  // namespace quibor
