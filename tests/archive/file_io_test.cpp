/*
 * Checks whole-file reading and writing against a real file system, including links, devices,
 * pipes, permissions and a write that cannot finish. Each test works in its own temporary folder
 * and then lists the names in it, which reveals a temporary file left behind. Inode numbers tell
 * the two ways of writing apart: a replaced file gets a new one, a file written in place keeps it.
 * Some tests change process-wide state such as the umask or the file size limit and put it back
 * before they check results.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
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

  // The stream is a temporary, so it is flushed and closed at the end of its statement, before the
  // mode is set. chmod is used because a mode given at creation would be cut by the umask, and
  // because 0444 would bar the writing.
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

  static ino_t inode_of(const std::string& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return st.st_ino;
  }

  mode_t mode_of(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(::stat(path(name).c_str(), &st), 0);
    // Drops the file type bits and keeps the permission, set-id and sticky bits.
    return st.st_mode & 07777;
  }

  std::string dir_;
};

// Gives the text of a Failure, or an empty string when the write succeeded. Other exceptions pass
// through and fail the test.
std::string write_error(const std::string& target, const Bytes& bytes) {
  try {
    write_whole_file(target, bytes);
  } catch (const Failure& e) {
    return e.what();
  }
  return "";
}

// The lengths differ, 3 against 5 bytes, so a tail left over from the longer content would be
// noticed.
const Bytes OLD = {1, 2, 3};
const Bytes NEW = {9, 8, 7, 6, 5};

TEST_F(FileIo, NewFileGetsTheUmaskedDefaultMode) {
  // The expected modes are 0644 under mask 022 and 0600 under 077.
  for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
    const mode_t old_mask = ::umask(mask);
    write_whole_file(path("new.spa"), NEW);
    ::umask(old_mask);
    EXPECT_EQ(read_whole_file(path("new.spa")), NEW);
    EXPECT_EQ(mode_of("new.spa"), 0666 & ~mask);
    // Removed so that the second round creates a file again instead of replacing one, which would
    // keep the old mode.
    fs::remove(path("new.spa"));
  }
  EXPECT_TRUE(names().empty());
}

TEST_F(FileIo, ReplacingKeepsThePermissionBits) {
  for (const mode_t mode : {mode_t{0640}, mode_t{0755}, mode_t{0600}}) {
    put("old.spa", OLD, mode);
    write_whole_file(path("old.spa"), NEW);
    EXPECT_EQ(read_whole_file(path("old.spa")), NEW);
    EXPECT_EQ(mode_of("old.spa"), mode);
  }
  EXPECT_EQ(names(), std::set<std::string>{"old.spa"});
}

TEST_F(FileIo, SymbolicLinksAreFollowedAndKept) {
  put("real.spa", OLD, 0640);
  // The links form a chain, link2 to link to real, and the dangling one names a file that does not
  // exist yet. Writing through it must create that file beside the link, not replace the link.
  fs::create_symlink("real.spa", path("link.spa"));
  fs::create_symlink("link.spa", path("link2.spa"));
  fs::create_symlink("absent.spa", path("dangling.spa"));

  write_whole_file(path("link2.spa"), NEW);
  write_whole_file(path("dangling.spa"), OLD);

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
  // Read-only by its owner's choice: refused even for root, and by a hard link too.
  put("locked.spa", OLD, 0444);
  ASSERT_EQ(::link(path("locked.spa").c_str(), path("other-name.spa").c_str()), 0);
  // The mode belongs to the inode, so both names are read-only at once.
  for (const std::string name : {"locked.spa", "other-name.spa"})
    EXPECT_EQ(write_error(path(name), NEW), path(name) + " is read-only.");
  EXPECT_EQ(read_whole_file(path("locked.spa")), OLD);
  EXPECT_EQ(names(), (std::set<std::string>{"plain", "folder", "locked.spa", "other-name.spa"}));
}

TEST_F(FileIo, FilesWrittenForOneLaterFlushReplaceAsOthersDoAndTheFlushNamesAMissingFolder) {
  put("old.png", OLD, 0600);
  write_whole_file(path("old.png"), NEW, Sync::later);
  write_whole_file(path("new.png"), NEW, Sync::later);
  // With Sync::later the write leaves flushing to this one call for the folder.
  sync_written(dir_);
  EXPECT_EQ(read_whole_file(path("old.png")), NEW);
  EXPECT_EQ(mode_of("old.png"), 0600u);
  EXPECT_EQ(read_whole_file(path("new.png")), NEW);
  EXPECT_EQ(names(), (std::set<std::string>{"old.png", "new.png"}));
  try {
    sync_written(path("gone"));
    // Reached when no exception came; this macro records a failure and does not throw, so the
    // handler below does not catch it.
    ADD_FAILURE() << "a missing folder flushed";
  } catch (const Failure& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot write \"" + path("gone") + "\": No such file or directory.");
  }
}

TEST_F(FileIo, HardLinkedFilesAreWrittenInPlaceForEveryName) {
  put("a.spa", OLD, 0640);
  fs::create_hard_link(path("a.spa"), path("b.spa"));
  // Both names must go on sharing this inode. A rename over a.spa would leave b.spa with the old
  // bytes.
  const ino_t inode = inode_of(path("a.spa"));
  // Longer, then shorter than what is there: the tail of the old bytes must go.
  for (const Bytes& bytes : {NEW, OLD, Bytes{}}) {
    write_whole_file(path("a.spa"), bytes);
    EXPECT_EQ(read_whole_file(path("a.spa")), bytes);
    EXPECT_EQ(read_whole_file(path("b.spa")), bytes);
  }
  EXPECT_EQ(inode_of(path("b.spa")), inode);
  EXPECT_EQ(mode_of("a.spa"), 0640u);
  EXPECT_EQ(names(), (std::set<std::string>{"a.spa", "b.spa"}));
}

TEST_F(FileIo, FailedWriteLeavesTheOldFileAsItWas) {
  // A lone file is replaced by a rename; a hard-linked one is written in place.
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "hard-linked" : "lone");
    put("old.spa", OLD, 0640);
    if (linked) fs::create_hard_link(path("old.spa"), path("other.spa"));
    // A file size limit stands for a full disk: the write cannot finish.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    // Just the soft limit is lowered, so it can be raised again afterwards. The 100000 bytes go
    // well past 4096, so the write breaks off partway.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string error = write_error(path("old.spa"), Bytes(100000, 0x77));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(error, "Cannot write \"" + path("old.spa") + "\": File too large.");
    EXPECT_EQ(read_whole_file(path("old.spa")), OLD);
    EXPECT_EQ(mode_of("old.spa"), 0640u);
    if (linked) {
      // The hard-linked file is written in place, so the old content has to be put back after the
      // failure for this to hold.
      EXPECT_EQ(read_whole_file(path("other.spa")), OLD);
      EXPECT_EQ(names(), (std::set<std::string>{"old.spa", "other.spa"}));
      fs::remove(path("other.spa"));
    } else {
      EXPECT_EQ(names(), std::set<std::string>{"old.spa"});
    }
  }
}

constexpr uid_t NOBODY = 65534;
// Differs from the 0 and 1 the child otherwise exits with, so the parent can tell a case to skip
// from a failed write.
constexpr int CANNOT_BECOME_USER = 77;

// Writes `bytes` to `target` from a child process running as `user`; gives the failure text
// (empty when written), or nothing when the child could not become that user.
std::optional<std::string> write_as(uid_t user, const std::string& target, const Bytes& bytes) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    // Groups go first and the user last: after setuid the process would no longer have the right
    // to change its groups.
    if (::geteuid() != user && (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)) {
      // _Exit leaves at once, without running the exit handlers and destructors copied from the
      // test process.
      std::_Exit(CANNOT_BECOME_USER);
    }
    const std::string error = write_error(target, bytes);
    const bool sent = ::write(pipe_fds[1], error.data(), error.size()) == static_cast<ssize_t>(error.size());
    std::_Exit(sent ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  std::string error;
  char buffer[512];
  ssize_t n = 0;
  // read returns 0 once no write end is open, which is why the parent closes its own first.
  // Draining the pipe before waiting also means the child cannot block on a full one.
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0)
    error.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  // A failed fork is caught here. With no child, the loop above has met the end of the pipe at
  // once.
  if (child < 0 || ::waitpid(child, &status, 0) != child) return std::nullopt;
  if (WIFEXITED(status) && WEXITSTATUS(status) == CANNOT_BECOME_USER) return std::nullopt;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writing child failed";
  return error;
}

TEST_F(FileIo, FilesAFolderOrOwnerKeepsFromRenameAreWrittenInPlace) {
  // Root may write anywhere, so the writer is an unprivileged user in a child process.
  const bool root = ::geteuid() == 0;
  const uid_t writer = root ? NOBODY : ::geteuid();
  // mkdtemp creates the folder for its owner alone, so another user could not even reach the files
  // inside.
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  // `replaced` is the expected way of writing. A rename needs write permission on the folder, and
  // it would hand another user's file to the writer, so just the last case may take it.
  struct Case {
    std::string folder;
    bool folder_writable;
    bool file_ours;
    bool replaced;
  };
  const Case cases[] = {
      {"read-only folder, own file", false, true, false},
      {"writable folder, another user's file", true, false, false},
      {"writable folder, own file", true, true, true},
  };
  bool left_out = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    // Giving a file to another user takes root, so this case is left out otherwise and the test
    // reports itself as skipped at the end.
    if (!c.file_ours && !root) {
      left_out = true;
      continue;
    }
    const std::string file = path(c.folder) + "/target.spa";
    fs::create_directory(path(c.folder));
    // Mode 0666 lets any user write the content, so in-place writing works even where the folder
    // or the owner rules out a rename.
    put(c.folder + "/target.spa", OLD, 0666);
    ASSERT_EQ(::chown(file.c_str(), c.file_ours ? writer : 0, 0), 0);
    ASSERT_EQ(::chown(path(c.folder).c_str(), c.folder_writable ? writer : ::geteuid(), 0), 0);
    // As root, the folder belongs to root and 0755 already keeps the writer out. Otherwise the
    // writer owns the folder, and it takes 0555 to remove its right to write there.
    ASSERT_EQ(::chmod(path(c.folder).c_str(), c.folder_writable || root ? 0755 : 0555), 0);
    const ino_t inode = inode_of(file);

    const std::optional<std::string> error = write_as(writer, file, NEW);
    if (!error) GTEST_SKIP() << "cannot run a child process as user " << writer;
    EXPECT_EQ(*error, "");
    // Makes the folder writable again, so that its content can be removed when the test ends.
    ASSERT_EQ(::chmod(path(c.folder).c_str(), 0755), 0);
    EXPECT_EQ(read_whole_file(file), NEW);
    EXPECT_EQ(inode_of(file) != inode, c.replaced);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0666));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.file_ours ? writer : 0);
    // One entry means the target alone, with no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(path(c.folder)), fs::directory_iterator()), 1);
  }
  if (left_out)
    GTEST_SKIP() << "another user's file needs the tests to run as root; those cases were left out";
}

TEST_F(FileIo, DevicesAreWrittenInPlaceNeverReplaced) {
  EXPECT_EQ(write_error("/dev/full", NEW), "Cannot write \"/dev/full\": No space left on device.");
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  write_whole_file("/dev/null", NEW);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  for (const auto& entry : fs::directory_iterator("/dev/")) {
    // rfind with position 0 matches at the start of the name only, so this looks for temporary
    // files named after the device.
    EXPECT_NE(entry.path().filename().string().rfind(".full.", 0), 0u) << entry.path();
    EXPECT_NE(entry.path().filename().string().rfind(".null.", 0), 0u) << entry.path();
  }
}

TEST_F(FileIo, TemporaryFilesAKilledRunLeftAreRemovedByTheNextWriteThere) {
  put(".fx.spa.quibor-Ab12Cd", OLD);    // ours, left by a kill -9
  put(".fx.spa.quibor-journal", OLD);   // a journal: put back by the next open, never swept
  put(".fx.spa.backup", OLD);           // not ours
  put(".notes.txt.quibor-Ab12C", OLD);  // not ours: five characters
  // The ending after "quibor-" decides: "Ab12Cd" has six characters and is removed, while
  // "journal" has seven and "Ab12C" five, and both stay.
  write_whole_file(path("fx.spa"), NEW);
  EXPECT_EQ(names(), (std::set<std::string>{"fx.spa", ".fx.spa.quibor-journal", ".fx.spa.backup",
                                            ".notes.txt.quibor-Ab12C"}));
}

TEST_F(FileIo, PipesWithoutAPeerNeitherHangNorGetReplaced) {
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  // A blocking open of a pipe for writing would wait for a reader. This error is what a
  // non-blocking open gives when there is none.
  EXPECT_EQ(write_error(path("pipe"), NEW),
            "Cannot write \"" + path("pipe") + "\": No such device or address.");
  EXPECT_TRUE(fs::is_fifo(path("pipe")));
  EXPECT_EQ(names(), std::set<std::string>{"pipe"});
}

TEST_F(FileIo, ReadFailuresNameThePathAndReason) {
  fs::create_directory(path("folder"));
  struct Case {
    std::string target;
    std::string reason;
  };
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  // Sparse: a 1 GiB file costs no disk.
  put("huge.nds", {});
  // One byte over the limit, the smallest size that must be refused.
  fs::resize_file(path("huge.nds"), MAX_INPUT_BYTES + 1);
  const std::string not_regular = "it is not a regular file (a pipe or a device)";
  const Case cases[] = {{path("absent.spa"), "No such file or directory"},
                        {path("folder"), "Is a directory"},
                        {path("pipe"), not_regular},  // no writer: opening it would block
                        {"/dev/zero", not_regular},   // endless
                        {path("huge.nds"), "it is larger than 1 GiB, more than any DS ROM image holds"}};
  for (const Case& c : cases) {
    try {
      read_whole_file(c.target);
      ADD_FAILURE() << c.target << " was read";
    } catch (const Failure& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot read \"" + c.target + "\": " + c.reason + ".");
    }
  }
  put("empty.spa", {});
  EXPECT_TRUE(read_whole_file(path("empty.spa")).empty());
  // Reading the head is more lenient than reading the whole: a pipe gives no bytes instead of a
  // Failure, and the size limit does not apply.
  EXPECT_TRUE(read_file_head(path("pipe"), 4).empty());
  EXPECT_EQ(read_file_head(path("huge.nds"), 4), Bytes(4, 0));
}

TEST_F(FileIo, MakeFoldersCreatesParentsAndAcceptsExistingFolders) {
  make_folders(path("a/b/c"));
  // The second call finds the folders in place and must not fail.
  make_folders(path("a/b/c"));
  EXPECT_TRUE(fs::is_directory(path("a/b/c")));
  put("plain", OLD);
  // A plain file in the way is an error, both as the last folder and as a parent.
  EXPECT_THROW(make_folders(path("plain")), Failure);
  EXPECT_THROW(make_folders(path("plain/sub")), Failure);
}

}  // namespace
}  // namespace quibor
