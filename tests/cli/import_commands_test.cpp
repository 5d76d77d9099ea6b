// import and import-all run in this process, to count what they decode: each PNG once, however
// many things the import does with it (compare, import, measure its quality).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "archive/file_io.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "exchange/png_io.h"
#include "support/archive_builder.h"
#include "support/image_helpers.h"
#include "support/narc_builder.h"
#include "support/temp_folder.h"

namespace quibor::testing {
namespace {

// Two 8x8 PLTT16 textures, all slot 1.
Bytes two_textures() {
  const Bytes palette = words({0x0000, 0x001F, 0x7FFF, 0x03E0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ArchiveBuilder builder;
  builder.block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x11), palette);
  builder.block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x11), palette);
  return as_particle_archive(builder.build());
}

// The PNG decodings a run of quibor-spa with `args` makes.
std::uint64_t decodes_of(const std::vector<std::string>& args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const std::uint64_t before = png_decode_count();
  int status = -1;
  {
    cli::Console console(out, err, false);
    status = cli::run(args, console);
  }
  std::fclose(out);
  std::fclose(err);
  EXPECT_EQ(status, 0);
  return png_decode_count() - before;
}

TEST(ImportDecodes, EachPngIsDecodedOnceByImportAndImportAll) {
  TempFolder dir("quibor-import-decodes");
  const std::string archive = dir / "fx.spa";
  write_whole_file(archive, two_textures());
  const std::string pngs = dir / "pngs";
  make_folders(pngs);
  // Texture 0 edited, texture 1 as it is: one imported, one unchanged.
  const RgbaImage red_green = painted_image(8, 8, [](std::uint32_t x, std::uint32_t) {
    return x < 4 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
  });
  write_png_file(pngs + "/texture_00.png", red_green);
  write_png_file(pngs + "/texture_01.png", solid_image(8, 8, Rgba{255, 0, 0, 255}));
  const std::string out = dir / "out.spa";
  EXPECT_EQ(decodes_of({"import-all", archive, pngs, "-o", out}), 2u);
  EXPECT_EQ(decodes_of({"import", archive, "0", pngs + "/texture_00.png", "-o", out}), 1u);
  EXPECT_EQ(decodes_of({"import", archive, "0", pngs + "/texture_00.png", "-o", out, "--min-psnr", "10"}),
            1u);
}

}  // namespace
}  // namespace quibor::testing
