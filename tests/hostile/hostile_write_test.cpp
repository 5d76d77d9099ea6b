// Save and both exports into places that cannot take the file: one error box with the failure's
// sentence (it names the path and the reason), the document as it was (unsaved edits included),
// the previous file intact, no temporary file left beside it, and /dev/full still a device.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "hostile_fixture.h"

namespace quibor::testing {
namespace {

namespace fs = std::filesystem;

const Bytes OLD = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
constexpr rlim_t FULL_DISK_BYTES = 16;  // smaller than anything a command writes

// Runs `body` with writes beyond FULL_DISK_BYTES failing, as on a full disk.
void with_full_disk(const std::function<void()>& body) {
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = FULL_DISK_BYTES;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  body();
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
}

bool temp_file_left_in(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(".", 0) == 0) return true;
  }
  return false;
}

class WriteFailure : public HostileTest {
 protected:
  void SetUp() override {
    HostileTest::SetUp();
    open(good_archive());
    write("plain.txt", OLD);
    write("old.bin", OLD);
    fs::create_directories(path("folder"));
    fs::create_directories(path("out/texture_00.png"));
    fs::create_directories(path("full"));
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    write("full/texture_00.png", OLD);
    // An edit not saved yet: a failed write must keep it, and keep it unsaved.
    dialogs.color_answers.push_back(ChosenColor{0, 0, 0, "#000000"});
    editor.edit_color(*view.binding, 3);
    ASSERT_TRUE(doc().unsaved());
  }

  // Runs a command that must fail; gives the text of its one box, which must be an error box of
  // `title`, or "" when it showed none.
  std::string failure_of(const std::function<void()>& command, const std::string& title) {
    dialogs.boxes.clear();
    command();
    if (dialogs.boxes.empty()) return "";
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::error);
    EXPECT_EQ(dialogs.boxes[0].title, title);
    const std::string text = dialogs.boxes[0].text;
    dialogs.boxes.clear();
    return text;
  }

  std::string cannot(const std::string& verb, const std::string& target, const std::string& reason) const {
    return "Cannot " + verb + " \"" + target + "\": " + reason + ".";
  }
};

TEST_F(WriteFailure, SaveAndExportOfOneFailWithTheReasonAndLeaveEveryFileAlone) {
  struct Target {
    std::string answer;
    std::string reason;
    bool full_disk = false;
  };
  const std::vector<Target> targets = {
      {"/dev/full", "No space left on device"},
      {path("plain.txt/out.bin"), "Not a directory"},
      {path("folder"), "Is a directory"},
      {path("pipe"), "No such device or address"},  // no reader: must not hang
      {path("old.bin"), "File too large", true},
  };
  struct Command {
    std::string name;
    std::function<void()> run;
    std::string box;
  };
  const std::vector<Command> commands = {
      {"save", [this] { editor.save(); }, "Save error"},
      {"export_png", [this] { editor.export_png(); }, "Export error"},
  };
  const Snapshot before = snapshot();
  for (const auto& [command_name, command, box] : commands) {
    for (const Target& t : targets) {
      SCOPED_TRACE(command_name + " to " + t.answer);
      dialogs.save_answers.push_back(t.answer);
      dialogs.typed_save_answers.push_back(ChosenFile{t.answer, 0});
      std::string failure;
      if (t.full_disk) {
        with_full_disk([&] { failure = failure_of(command, box); });
      } else {
        failure = failure_of(command, box);
      }
      EXPECT_EQ(failure, cannot("write", t.answer, t.reason));
      EXPECT_EQ(snapshot(), before);
      EXPECT_TRUE(fs::is_character_file("/dev/full"));
      EXPECT_FALSE(temp_file_left_in(dir_));
      EXPECT_FALSE(temp_file_left_in("/dev"));
    }
  }
}

TEST_F(WriteFailure, ExportAllFailsWithTheReasonAndLeavesEveryFileAlone) {
  struct Target {
    std::string folder;
    std::string expected;
    bool full_disk = false;
  };
  const std::vector<Target> targets = {
      {"/dev/full", cannot("create the folder", "/dev/full", "Not a directory")},
      {path("plain.txt/sub"), cannot("create the folder", path("plain.txt/sub"), "Not a directory")},
      {path("out"), cannot("write", path("out/texture_00.png"), "Is a directory")},
      {path("full"), cannot("write", path("full/texture_00.png"), "File too large"), true},
  };
  const Snapshot before = snapshot();
  for (const Target& t : targets) {
    SCOPED_TRACE(t.folder);
    dialogs.folder_answers.push_back(t.folder);
    std::string failure;
    if (t.full_disk) {
      with_full_disk([&] { failure = failure_of([this] { editor.export_all(); }, "Export error"); });
    } else {
      failure = failure_of([this] { editor.export_all(); }, "Export error");
    }
    EXPECT_EQ(failure, t.expected);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_FALSE(temp_file_left_in(path("full")));
    EXPECT_FALSE(temp_file_left_in(path("out")));
  }
}

// After any of these failures the editor goes on: a Save to a writable place works.
TEST_F(WriteFailure, SaveWorksAfterAFailedSave) {
  dialogs.save_answers.push_back("/dev/full");
  EXPECT_NE(failure_of([this] { editor.save(); }, "Save error"), "");
  EXPECT_TRUE(doc().unsaved());
  dialogs.save_answers.push_back(path("saved.spa"));
  editor.save();
  EXPECT_EQ(read_whole_file(path("saved.spa")), doc().bytes());
  EXPECT_FALSE(doc().unsaved());
}

}  // namespace
}  // namespace quibor::testing
