// quibor-spa as people use it every day on game files: each table is one promise, each row a
// command line a person would type.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/file_io.h"
#include "cli/cli_support.h"
#include "cli/run_program.h"
#include "support/archive_builder.h"

namespace quibor::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Two 8x8 textures: PLTT16 with four slots in use, DIRECT.
Bytes two_textures() {
  Bytes direct;
  for (int i = 0; i < 64; ++i) direct.insert(direct.end(), {0x1F, 0x00});
  return ArchiveBuilder()
      .block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x21),
             words({0x0000, 0x001F, 0x7FFF, 0x03E0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))
      .block(make_tex_param(TextureFormat::direct, 8, 8), direct)
      .build();
}

TEST(CliJson, EveryFileNameGivesValidUtf8Json) {
  TempDir dir;
  struct Case {
    std::string name;  // the file's name, any bytes
    std::string json;  // how info --json writes it
  };
  const std::vector<Case> cases = {
      {"plain.spa", "plain.spa"},
      {"caf\xC3\xA9 \xF0\x9F\x94\xA5.spa", "caf\xC3\xA9 \xF0\x9F\x94\xA5.spa"},
      {"latin1-\xE9.spa", "latin1-\\udce9.spa"},
      {"cut-\xE2\x82.spa", "cut-\\udce2\\udc82.spa"},
      {"overlong-\xC0\xAF.spa", "overlong-\\udcc0\\udcaf.spa"},
      {"surrogate-\xED\xA0\x80.spa", "surrogate-\\udced\\udca0\\udc80.spa"},
      {"quote\"back\\slash\ttab.spa", "quote\\\"back\\\\slash\\u0009tab.spa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    write_file(dir / c.name, two_textures());
    const ProgramRun run = spa({"info", dir / c.name, "--json"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("{\"archive\": \"" + (dir / c.json) + "\", \"textures\": ["));
  }
}

}  // namespace
}  // namespace quibor::testing
