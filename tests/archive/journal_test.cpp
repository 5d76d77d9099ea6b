// In-place writes behind the rollback journal: a write stopped at each step is put back exactly
// by the next read, a journal cut short before its commit is dropped, and one that does not
// check out is left alone with the file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>

#include "archive/file_io.h"
#include "archive/journal.h"

namespace quibor {
namespace {

namespace fs = std::filesystem;

class Journal : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quibor_journal_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    set_journal_listener([this](const std::string& said) { said_.push_back(said); });
  }
  void TearDown() override {
    stop_in_place_writes(InPlaceStop::never);
    set_journal_listener(nullptr);
    fs::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
  std::vector<std::string> said_;
};

// 64 KiB with three far-apart changes: three ranges, so "half" stops between them.
Bytes old_bytes() {
  Bytes b(64 * 1024);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7);
  return b;
}
Bytes new_bytes() {
  Bytes b = old_bytes();
  for (const std::size_t at : {100u, 30000u, 60000u}) b[at] ^= 0xFF;
  return b;
}

TEST_F(Journal, AWriteStoppedAtAnyStepIsPutBackExactlyByTheNextRead) {
  struct Case {
    const char* name;
    InPlaceStop at;
    Bytes written;
  };
  Bytes longer = new_bytes();
  longer.resize(70000, 0xAB);
  const Case cases[] = {{"after the journal", InPlaceStop::after_journal, new_bytes()},
                        {"after half the ranges", InPlaceStop::after_half, new_bytes()},
                        {"after all the ranges", InPlaceStop::after_all, new_bytes()},
                        {"after growing", InPlaceStop::after_all, longer}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    said_.clear();
    write_whole_file(path("fx.spa"), old_bytes());
    ASSERT_EQ(::link(path("fx.spa").c_str(), path("hard.spa").c_str()), 0);  // so it is written in place
    stop_in_place_writes(c.at);
    EXPECT_THROW(write_whole_file(path("fx.spa"), c.written), InPlaceStopped);
    stop_in_place_writes(InPlaceStop::never);
    EXPECT_TRUE(fs::exists(journal_path(path("fx.spa"))));
    EXPECT_EQ(read_whole_file(path("fx.spa")), old_bytes());
    EXPECT_FALSE(fs::exists(journal_path(path("fx.spa"))));
    ASSERT_EQ(said_.size(), 1u);
    EXPECT_EQ(said_[0],
              "A save of \"" + path("fx.spa") +
                  "\" was stopped half-way; its old bytes were put back from the journal, so it is as "
                  "it was before that save.");
    // Then written through, the other name sees it.
    write_whole_file(path("fx.spa"), c.written);
    EXPECT_EQ(read_whole_file(path("hard.spa")), c.written);
    fs::remove(path("hard.spa"));
  }
}

TEST_F(Journal, ARomSavedOverItselfWritesOnlyThePartsThatDiffer) {
  write_whole_file(path("game.nds"), old_bytes());
  const Bytes fresh = new_bytes();
  const ByteView all(fresh);
  EXPECT_TRUE(write_parts_in_place(path("game.nds"), fresh.size(),
                                   {{0, all.first(40000)}, {50000, all.subspan(50000)}}));
  EXPECT_EQ(read_whole_file(path("game.nds")), fresh);
  // Bytes outside the parts are not looked at: the caller says where it changed.
  Bytes outside = fresh;
  outside[45000] ^= 1;
  EXPECT_TRUE(write_parts_in_place(path("game.nds"), fresh.size(), {{0, ByteView(outside).first(40000)}}));
  EXPECT_EQ(read_whole_file(path("game.nds")), fresh);
  EXPECT_FALSE(fs::exists(journal_path(path("game.nds"))));
  // Another size than the file's: nothing written, the caller writes it whole.
  EXPECT_FALSE(write_parts_in_place(path("game.nds"), fresh.size() + 1, {{0, all.first(512)}}));
  EXPECT_FALSE(write_parts_in_place(path("missing.nds"), fresh.size(), {{0, all.first(512)}}));
}

TEST_F(Journal, AJournalCutShortIsDroppedAndOneThatDoesNotCheckOutIsLeftAlone) {
  write_whole_file(path("fx.spa"), old_bytes());
  ASSERT_EQ(::link(path("fx.spa").c_str(), path("hard.spa").c_str()), 0);
  stop_in_place_writes(InPlaceStop::after_half);
  EXPECT_THROW(write_whole_file(path("fx.spa"), new_bytes()), InPlaceStopped);
  stop_in_place_writes(InPlaceStop::never);
  const std::string journal = journal_path(path("fx.spa"));
  const Bytes damaged_file = [&] {
    std::ifstream in(path("fx.spa"), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }();
  {
    // One byte of the old bytes it holds flipped: the disk damaged it.
    std::fstream f(journal, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4 * 8 + 2 * 8 + 3);
    f.put('\x55');
  }
  EXPECT_EQ(read_whole_file(path("fx.spa")), damaged_file);
  EXPECT_TRUE(fs::exists(journal));
  ASSERT_EQ(said_.size(), 1u);
  EXPECT_EQ(said_[0],
            "A save of \"" + path("fx.spa") +
                "\" was stopped half-way; its journal does not check out; the file and its journal \"" +
                journal + "\" were left as they are: look at both, then remove the journal.");
  EXPECT_THROW(write_whole_file(path("fx.spa"), new_bytes()), Failure);  // never over a journal left alone
  // Cut short before its commit: the file was never touched, so the journal just goes.
  fs::resize_file(journal, 40);
  said_.clear();
  EXPECT_EQ(read_whole_file(path("fx.spa")), damaged_file);
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_TRUE(said_.empty());
}

// A child writing a large file over and over is sent SIGINT: it ends as SIGINT ends a program,
// and no temporary file of its writes is left beside the target.
TEST_F(Journal, AStopSignalLeavesNoTemporaryFile) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    remove_temporaries_on_stop_signals("journal_test");
    const Bytes big(32u << 20, 0x5A);
    for (;;) write_whole_file(path("big.spa"), big);
  }
  ::usleep(300 * 1000);
  ::kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  for (const auto& entry : fs::directory_iterator(dir_)) EXPECT_EQ(entry.path().filename(), "big.spa");
}

}  // namespace
}  // namespace quibor
