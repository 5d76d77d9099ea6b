#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>

#include "archive/file_io.h"

namespace quibor {
namespace {

namespace fs = std::filesystem;

class FileIo : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quibor_file_io_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  void put(const std::string& name, const Bytes& bytes, mode_t mode = 0644) const {
    std::ofstream(path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(::chmod(path(name).c_str(), mode), 0);
  }

  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir_)) out.insert(entry.path().filename().string());
    return out;
  }

  mode_t mode_of(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(::stat(path(name).c_str(), &st), 0);
    return st.st_mode & 07777;
  }

  std::string dir_;
};

std::string write_error(const std::string& target, const Bytes& bytes) {
  try {
    write_file_atomic(target, bytes);
  } catch (const FileError& e) {
    return e.what();
  }
  return "";
}

const Bytes OLD = {1, 2, 3};
const Bytes NEW = {9, 8, 7, 6, 5};

TEST_F(FileIo, NewFileGetsTheUmaskedDefaultMode) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
    const mode_t old_mask = ::umask(mask);
    write_file_atomic(path("new.spa"), NEW);
    ::umask(old_mask);
    EXPECT_EQ(read_whole_file(path("new.spa")), NEW);
    EXPECT_EQ(mode_of("new.spa"), 0666 & ~mask);
    fs::remove(path("new.spa"));
  }
  EXPECT_TRUE(names().empty());
}

TEST_F(FileIo, ReplacingKeepsThePermissionBits) {
  for (const mode_t mode : {mode_t{0640}, mode_t{0755}, mode_t{0600}}) {
    put("old.spa", OLD, mode);
    write_file_atomic(path("old.spa"), NEW);
    EXPECT_EQ(read_whole_file(path("old.spa")), NEW);
    EXPECT_EQ(mode_of("old.spa"), mode);
  }
  EXPECT_EQ(names(), std::set<std::string>{"old.spa"});
}

TEST_F(FileIo, SymbolicLinksAreFollowedAndKept) {
  put("real.spa", OLD, 0640);
  fs::create_symlink("real.spa", path("link.spa"));
  fs::create_symlink("link.spa", path("link2.spa"));
  fs::create_symlink("absent.spa", path("dangling.spa"));

  write_file_atomic(path("link2.spa"), NEW);
  write_file_atomic(path("dangling.spa"), OLD);

  EXPECT_TRUE(fs::is_symlink(path("link.spa")));
  EXPECT_TRUE(fs::is_symlink(path("link2.spa")));
  EXPECT_TRUE(fs::is_symlink(path("dangling.spa")));
  EXPECT_EQ(read_whole_file(path("real.spa")), NEW);
  EXPECT_EQ(mode_of("real.spa"), 0640u);
  EXPECT_EQ(read_whole_file(path("absent.spa")), OLD);
  EXPECT_EQ(names(),
            (std::set<std::string>{"real.spa", "link.spa", "link2.spa", "dangling.spa", "absent.spa"}));
}

TEST_F(FileIo, FailuresNameThePathAndReasonAndLeaveNothingBehind) {
  put("plain", OLD);
  fs::create_directory(path("folder"));
  struct Case {
    std::string target;
    std::string reason;
  };
  const Case cases[] = {
      {path("plain/out.spa"), "Not a directory"},
      {path("missing/out.spa"), "No such file or directory"},
      {path("folder"), "Is a directory"},
      {"", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(write_error(c.target, NEW), "Cannot write \"" + c.target + "\": " + c.reason + ".");
  }
  EXPECT_EQ(read_whole_file(path("plain")), OLD);
  EXPECT_TRUE(fs::is_empty(path("folder")));
  EXPECT_EQ(names(), (std::set<std::string>{"plain", "folder"}));
}

TEST_F(FileIo, FailedWriteLeavesTheOldFileAsItWas) {
  put("old.spa", OLD, 0640);
  // A file size limit makes the write of the temporary file fail part-way.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string error = write_error(path("old.spa"), Bytes(100000, 0x77));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(error, "Cannot write \"" + path("old.spa") + "\": File too large.");
  EXPECT_EQ(read_whole_file(path("old.spa")), OLD);
  EXPECT_EQ(mode_of("old.spa"), 0640u);
  EXPECT_EQ(names(), std::set<std::string>{"old.spa"});
}

TEST_F(FileIo, DevicesAreWrittenInPlaceNeverReplaced) {
  EXPECT_EQ(write_error("/dev/full", NEW), "Cannot write \"/dev/full\": No space left on device.");
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  write_file_atomic("/dev/null", NEW);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  for (const auto& entry : fs::directory_iterator("/dev/")) {
    EXPECT_NE(entry.path().filename().string().rfind(".full.", 0), 0u) << entry.path();
    EXPECT_NE(entry.path().filename().string().rfind(".null.", 0), 0u) << entry.path();
  }
}

TEST_F(FileIo, PipesWithoutAPeerNeitherHangNorGetReplaced) {
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  EXPECT_EQ(write_error(path("pipe"), NEW),
            "Cannot write \"" + path("pipe") + "\": No such device or address.");
  EXPECT_TRUE(read_whole_file(path("pipe")).empty());
  EXPECT_TRUE(fs::is_fifo(path("pipe")));
  EXPECT_EQ(names(), std::set<std::string>{"pipe"});
}

TEST_F(FileIo, ReadFailuresNameThePathAndReason) {
  fs::create_directory(path("folder"));
  struct Case {
    std::string target;
    std::string reason;
  };
  const Case cases[] = {{path("absent.spa"), "No such file or directory"},
                        {path("folder"), "Is a directory"}};
  for (const Case& c : cases) {
    try {
      read_whole_file(c.target);
      ADD_FAILURE() << c.target << " was read";
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot read \"" + c.target + "\": " + c.reason + ".");
    }
  }
  put("empty.spa", {});
  EXPECT_TRUE(read_whole_file(path("empty.spa")).empty());
}

TEST_F(FileIo, MakeFoldersCreatesParentsAndAcceptsExistingFolders) {
  make_folders(path("a/b/c"));
  make_folders(path("a/b/c"));
  EXPECT_TRUE(fs::is_directory(path("a/b/c")));
  put("plain", OLD);
  EXPECT_THROW(make_folders(path("plain")), FileError);
  EXPECT_THROW(make_folders(path("plain/sub")), FileError);
}

}  // namespace
}  // namespace quibor
