// ROM images made to cost time or memory: each is read and listed, or named in its sentence,
// without a crash, a hang or an allocation the image does not pay for; through File > Open the
// archive that was open stays exactly as it was.
#include "hostile_fixture.h"
#include "support/hostile_roms.h"

namespace quibor::testing {
namespace {

TEST(HostileRom, EachIsReadOrNamedInASentence) {
  for (const HostileRom& rom : hostile_roms()) {
    SCOPED_TRACE(rom.name);
    EXPECT_EQ(read_and_list(rom.build()), rom.outcome);
  }
}

TEST_F(HostileTest, HostileRomImagesShowOpenErrorOrTheChooserAndKeepTheOpenArchive) {
  open(good_archive());
  for (const HostileRom& rom : hostile_roms()) {
    SCOPED_TRACE(rom.name);
    dialogs.open_answers.push_back(write("hostile.nds", rom.build()));
    const Snapshot before = snapshot();
    const CommandResult result = editor.open_file();
    const bool listed = rom.outcome.ends_with(" particle archives") && !rom.outcome.starts_with("0 ");
    if (listed) {
      // The chooser, cancelled.
      EXPECT_EQ(result.status, CommandStatus::cancelled);
      ASSERT_EQ(dialogs.archive_requests.size(), 1u);
      EXPECT_EQ(std::to_string(dialogs.archive_requests[0].rows.size()) + " particle archives", rom.outcome);
      EXPECT_TRUE(dialogs.boxes.empty());
    } else {
      const std::string why =
          rom.outcome == "0 particle archives" ? "The ROM image holds no particle archive." : rom.outcome;
      EXPECT_EQ(dialogs.boxes, (std::vector<Box>{error("Open error", why)}));
    }
    EXPECT_EQ(snapshot(), before);
    std::filesystem::remove(path("hostile.nds"));
    dialogs.boxes.clear();
    dialogs.archive_requests.clear();
  }
}

}  // namespace
}  // namespace quibor::testing
