// The bounds of quibor-spa on hostile input: a sheet decodes one page at a time, a texture too
// large for a page is drawn smaller, a container claiming more pixels than a command decodes is
// refused before anything is decoded, and a sheet with nothing to draw says so.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/file_io.h"
#include "cli/cli_support.h"
#include "exchange/png_io.h"
#include "support/archive_builder.h"
#include "support/narc_builder.h"

namespace quibor::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// `count` PLTT4 textures of width x height whose texel areas hold 4 bytes: a small file that
// claims many pixels (the decoder reads what is there and shows the rest as colour 0).
Bytes claiming(std::size_t count, std::uint32_t width, std::uint32_t height) {
  ArchiveBuilder builder;
  for (std::size_t i = 0; i < count; ++i)
    builder.block(make_tex_param(TextureFormat::pltt4, width, height), repeat(4, 0x1B), words({0, 0x7FFF}));
  return builder.build();
}

// The peak resident memory of quibor-spa run with `args`, in KiB, or -1 when it did not exit 0.
long peak_kib(const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv{const_cast<char*>(QUIBOR_SPA_EXE)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    ::execv(QUIBOR_SPA_EXE, argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

TEST(CliBounds, SheetDecodesOnePageAtATime) {
  TempDir dir;
  // 80 textures of 2 MiB each decoded: 160 MiB at once, about 6 MiB a page and 14 MiB its image.
  write_file(dir / "many.spa", claiming(80, 1024, 512));
  const long peak = peak_kib({"sheet", dir / "many.spa", "-o", dir / "sheet.png"});
  ASSERT_GT(peak, 0);
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(peak, 96 * 1024) << "KiB";
#endif
  EXPECT_TRUE(fs::exists(dir / "sheet-1.png"));
}

TEST(CliBounds, SheetLimits) {
  TempDir dir;
  write_file(dir / "huge.spa", claiming(1, 2048, 2048));
  write_file(dir / "claims.spa", claiming(513, 2048, 2048));  // 2048 x 2048 x 513 > 2^31
  write_file(dir / "empty.narc", NarcBuilder().member(repeat(16, 0)).build());
  const std::string over =
      "its textures claim 2151677952 pixels, more than the 2147483648 one command "
      "decodes from a file; nothing was decoded\n";
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"sheet", dir / "huge.spa", "-o", dir / "huge.png"},
       0,
       "warning: huge.spa: texture 0 (2048x2048) is too large for a page at this scale: drawn alone on page "
       "1, at 1/2 of its size\n"},
      {{"sheet", dir / "claims.spa", "-o", dir / "claims.png"},
       1,
       "quibor-spa: " + dir / "claims.spa" + ": " + over},
      {{"export-all", dir / "claims.spa", "-o", dir / "out"},
       1,
       "quibor-spa: " + dir / "claims.spa" + ": " + over},
      {{"sheet", dir / "empty.narc", "-o", dir / "empty.png"},
       1,
       "quibor-spa: nothing to draw: " + dir / "empty.narc" + " holds no particle archive\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ProgramRun run = spa(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(read_png_info(read_whole_file(dir / "huge.png")).width, 1024u + 16u);
  EXPECT_FALSE(fs::exists(dir / "claims.png"));
  EXPECT_FALSE(fs::exists(dir / "out"));
  EXPECT_FALSE(fs::exists(dir / "empty.png"));
}

}  // namespace
}  // namespace quibor::testing
