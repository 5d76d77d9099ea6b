// quibor-spa watch as a person leaves it running: a PNG saved in the folder goes into OUT at once,
// as import would put it, and Ctrl+C ends it.
#ifndef _WIN32
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/file_io.h"
#include "cli/cli_support.h"
#include "cli/run_program.h"
#include "exchange/png_io.h"
#include "support/archive_builder.h"
#include "support/image_helpers.h"

// Spawns the real program as a child, saves PNGs into the folder it watches and reads its messages
// back through a pipe. Watcher owns the child and the pipe's read end; wait_for consumes the
// output in order, so a wait is also the point after which a test may look at the files. stop
// sends SIGINT, reaps the child and collects its last output. One test compares OUT with what
// import writes for the same edits, the other checks that a refused PNG leaves the archive alone.
extern char** environ;

namespace quibor::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// quibor-spa watch running as a child, its standard output read line by line.
class Watcher {
 public:
  explicit Watcher(const std::vector<std::string>& args) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both streams share one pipe, so wait_for finds "Size error" whichever stream carries it.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> words = {QUIBOR_SPA_EXE, "watch"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must stay unchanged until the spawn.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, QUIBOR_SPA_EXE, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the write end: while it is open, read reports no end of
    // output and the loop in stop would block after the child has gone.
    close(out[1]);
    fd_ = out[0];
  }
  ~Watcher() {
    if (pid_ > 0) stop();
    close(fd_);
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // Reads until a line holds `part`; false when 10 s pass first or the child ends.
  bool wait_for(const std::string& part) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      // The search starts after the previous match, so waiting twice for the same "Saved: " text
      // takes two messages.
      if (seen_.find(part, from_) != std::string::npos) {
        from_ = seen_.find(part, from_) + part.size();
        return true;
      }
      pollfd p{fd_, POLLIN, 0};
      // Waking after 100 ms lets the loop check the deadline even when the child is silent.
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return false;
      seen_.append(buffer, static_cast<std::size_t>(n));
    }
    return false;
  }
  // Ctrl+C; the exit status.
  int stop() {
    kill(pid_, SIGINT);
    int status = 0;
    waitpid(pid_, &status, 0);
    // Marks the child as reaped, so the destructor does not signal that pid again.
    pid_ = -1;
    char buffer[4096];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;)
      seen_.append(buffer, static_cast<std::size_t>(n));
    // A child killed by the signal itself gives -1, so a status of 0 shows that it exited
    // normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& seen() const { return seen_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string seen_;
  std::size_t from_ = 0;
};

constexpr Rgba GREEN{0, 255, 0, 255};
constexpr Rgba BLUE{0, 0, 255, 255};

// Texture 0 has 64 texels of 4 bits, so 32 bytes, each 0x11 for two texels of slot 1; texture 1
// has 64 texels of 2 bytes, so 128 bytes.
Bytes two_textures() {
  return ArchiveBuilder()
      .block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x11),
             words({0x0000, 0x001F, 0x7C00, 0x03E0}))
      .block(make_tex_param(TextureFormat::direct, 8, 8), repeat(128, 0x1F))
      .build();
}

TEST(CliWatch, ASavedPngGoesIntoOutAsImportPutsItAndCtrlCEnds) {
  TempDir dir;
  const std::string archive = dir / "fx.spa", out = dir / "out.spa", edit = dir / "edit";
  write_file(archive, two_textures());
  Watcher watcher({archive, edit, "-o", out});
  ASSERT_TRUE(watcher.wait_for("Watching")) << watcher.seen();
  ASSERT_TRUE(fs::exists(edit + "/texture_00.png"));

  // An image editor's save: a temporary file renamed over the PNG counts once.
  const Bytes png = encode_png_rgba(solid_image(8, 8, BLUE));
  write_file(edit + "/.texture_01.png.tmp", png);
  fs::rename(edit + "/.texture_01.png.tmp", edit + "/texture_01.png");
  ASSERT_TRUE(watcher.wait_for("Saved: " + out)) << watcher.seen();

  const std::string expected = dir / "expected.spa", png_file = dir / "blue.png";
  write_file(png_file, png);
  ASSERT_EQ(spa({"import", archive, "1", png_file, "-o", expected}).exit_code, 0);
  EXPECT_EQ(read_whole_file(out), read_whole_file(expected));

  // The next save builds on OUT: both edits are there.
  write_file(edit + "/texture_00.png", encode_png_rgba(solid_image(8, 8, GREEN)));
  ASSERT_TRUE(watcher.wait_for("Saved: " + out)) << watcher.seen();
  write_file(png_file, encode_png_rgba(solid_image(8, 8, GREEN)));
  // expected is both source and target, so it gathers the second edit on top of the first.
  ASSERT_EQ(spa({"import", expected, "0", png_file, "-o", expected}).exit_code, 0);
  EXPECT_EQ(read_whole_file(out), read_whole_file(expected));

  EXPECT_EQ(watcher.stop(), 0);
  EXPECT_THAT(watcher.seen(), ::testing::HasSubstr("Stopped watching"));
  // Two saves, two writes, each naming the PNG where it was saved.
  EXPECT_THAT(watcher.seen(), ::testing::HasSubstr(edit + "/texture_01.png: Imported"));
  EXPECT_THAT(watcher.seen(), ::testing::HasSubstr(edit + "/texture_00.png: Imported"));
  // First and last occurrence coincide, so the message was printed once.
  EXPECT_EQ(watcher.seen().find("texture_01.png: Imported"),
            watcher.seen().rfind("texture_01.png: Imported"));
}

TEST(CliWatch, ARefusedSaveChangesNothingAndTheWatchGoesOn) {
  TempDir dir;
  const std::string archive = dir / "fx.spa", edit = dir / "edit";
  write_file(archive, two_textures());
  const Bytes before = read_whole_file(archive);
  // OUT is the archive itself here, so a write made in spite of the refusal would change its
  // bytes.
  Watcher watcher({archive, edit, "-o", archive});
  ASSERT_TRUE(watcher.wait_for("Watching")) << watcher.seen();
  write_file(edit + "/texture_01.png", encode_png_rgba(solid_image(16, 8, BLUE)));  // the wrong size
  ASSERT_TRUE(watcher.wait_for("Size error")) << watcher.seen();
  EXPECT_EQ(read_whole_file(archive), before);
  write_file(edit + "/texture_01.png", encode_png_rgba(solid_image(8, 8, BLUE)));
  ASSERT_TRUE(watcher.wait_for("Saved: " + archive)) << watcher.seen();
  EXPECT_NE(read_whole_file(archive), before);
  EXPECT_EQ(watcher.stop(), 0);
}

}  // namespace
}  // namespace quibor::testing
#endif
