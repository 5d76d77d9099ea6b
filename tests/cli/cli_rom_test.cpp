// quibor-spa on DS ROM images: a ROM named whole is listed, particle archive by particle
// archive, loose ones and NARC members alike.
#include <gtest/gtest.h>

#include <string>

#include "cli/cli_support.h"
#include "cli/run_program.h"
#include "support/archive_builder.h"
#include "support/narc_builder.h"
#include "support/rom_builder.h"

namespace quibor::testing {
namespace {

Bytes particle_archive(std::size_t textures) {
  ArchiveBuilder builder;
  for (std::size_t i = 0; i < textures; ++i)
    builder.block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x12), repeat(32, 0x1F));
  return as_particle_archive(builder.build());
}

Bytes game() {
  return RomBuilder()
      .overlay(repeat(100, 0xA0))
      .file("a/0/2/9", NarcBuilder()
                           .member(particle_archive(2))
                           .member(repeat(7, 0x44))
                           .member(particle_archive(1))
                           .build())
      .file("data/effect/fire.spa", particle_archive(3))
      .file("msg/notes.txt", repeat(20, 'x'))
      .build();
}

TEST(CliRom, ListAndInfoOfAWholeRomNameEveryParticleArchive) {
  TempDir dir;
  const std::string rom = dir / "game.nds";
  write_file(rom, game());
  const std::string lines =
      "a/0/2/9#0                  208 bytes    2 textures\n"
      "a/0/2/9#2                  112 bytes    1 texture\n"
      "data/effect/fire.spa       304 bytes    3 textures\n";
  for (const char* command : {"list", "info"}) {
    SCOPED_TRACE(command);
    const ProgramRun run = spa({command, rom});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, lines);
  }
  const ProgramRun json = spa({"info", "--json", rom});
  EXPECT_EQ(json.out, "{\"archive\": \"" + rom +
                          "\", \"particle_archives\": [\n"
                          "  {\"operand\": \"a/0/2/9#0\", \"size\": 208, \"textures\": 2},\n"
                          "  {\"operand\": \"a/0/2/9#2\", \"size\": 112, \"textures\": 1},\n"
                          "  {\"operand\": \"data/effect/fire.spa\", \"size\": 304, \"textures\": 3}\n]}\n");

  // A ROM image is told by its header's CRC, whatever its name.
  const std::string renamed = dir / "game.bin";
  write_file(renamed, game());
  EXPECT_EQ(spa({"list", renamed}).out, lines);
}

TEST(CliRom, ARomWhoseFileSystemCannotBeReadIsNamedInASentence) {
  TempDir dir;
  Bytes broken = game();
  broken[0x44] = 0xFF, broken[0x45] = 0xFF, broken[0x46] = 0xFF;  // the FNT runs far past the end
  const std::string rom = dir / "broken.nds";
  write_file(rom, broken);
  const ProgramRun run = spa({"list", rom});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "quibor-spa: The ROM's file name table (bytes 512 to 16777727) runs past the end of the image (" +
                std::to_string(broken.size()) + " bytes).\n");
}

}  // namespace
}  // namespace quibor::testing
