// Writes the page's test fixtures, built from examples/sample.spa with the test builders: a
// particle archive, a NARC holding it twice beside a member that is none, and a ROM image holding
// it as a file and inside that NARC. With --rom-mib N, the ROM image big.nds is padded to N MiB
// by one file that is neither; with --narc-mib N, narc.nds by a NARC of N members of 1 MiB that
// are none and the archive among them.
//   web_fixtures SAMPLE.spa OUT_FOLDER [--rom-mib N | --narc-mib N]
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "archive/file_io.h"
#include "support/narc_builder.h"
#include "support/rom_builder.h"

int main(int argc, char** argv) {
  using namespace quibor;
  using namespace quibor::testing;
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: web_fixtures SAMPLE.spa OUT_FOLDER [--rom-mib N | --narc-mib N]\n");
    return 2;
  }
  try {
    const std::string out = argv[2];
    const std::string pad = argc == 5 ? argv[3] : "";
    const std::size_t mib = argc == 5 ? std::stoul(argv[4]) : 0;
    if (!pad.empty() && pad != "--rom-mib" && pad != "--narc-mib")
      throw std::runtime_error("unknown option " + pad);
    const Bytes spa = as_particle_archive(read_whole_file(argv[1]));
    make_folders(out);
    write_whole_file(out + "/fixture.spa", spa);
    const Bytes not_particles{'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e'};
    const Bytes narc = NarcBuilder().member(not_particles).member(spa).member(spa).build();
    write_whole_file(out + "/fixture.narc", narc);
    RomBuilder rom;
    rom.file("data/fx/fire.spa", spa).file("a/0/2/9", narc).file("readme.txt", not_particles);
    if (pad == "--rom-mib") rom.file("data/sound/big.sdat", Bytes(mib << 20, 0x5A));
    if (pad == "--narc-mib") {
      NarcBuilder big;
      for (std::size_t i = 0; i < mib; ++i) {
        big.member(Bytes(1 << 20, 0x5A));
        if (i == mib / 2) big.member(spa);
      }
      rom.file("a/1/0/0", big.build());
    }
    const Bytes image = rom.build();
    write_whole_file(out + (pad == "--rom-mib"    ? "/big.nds"
                            : pad == "--narc-mib" ? "/narc.nds"
                                                  : "/fixture.nds"),
                     image);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "web_fixtures: %s\n", e.what());
    return 1;
  }
  return 0;
}
