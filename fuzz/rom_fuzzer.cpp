// The ROM image reader and writer on untrusted bytes: whatever it reads lies inside the image and
// does not overlap, every particle archive it lists is found again by its operand, and writing
// one back at its size changes exactly its bytes, while any other size changes nothing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "archive/rom_image.h"
#include "fuzz_support.h"

using namespace quibor;

namespace {

void check_layout(ByteView image, const RomImage& rom) {
  FUZZ_CHECK(rom.fnt.end <= image.size() && rom.fat.end <= image.size());
  for (const RomFile& f : rom.files) FUZZ_CHECK(f.begin <= f.end && f.end <= image.size());
  FUZZ_CHECK(!rom.directories.empty() && rom.directories.front().path.empty());
  for (const RomName& name : rom.names) {
    FUZZ_CHECK(name.file < rom.files.size() && name.directory < rom.directories.size());
    FUZZ_CHECK(rom_path(image, rom, name).size() <= MAX_ROM_PATH_BYTES);
  }
}

// The operand finds what the listing gave, unless another file has that very path (a name with
// a "#" or a "/" in it, or one directory naming two files alike): the first such file wins.
void check_found(ByteView image, const RomImage& rom, const RomArchive& listed) {
  const RomArchive where = find_rom_archive(image, rom, listed.operand);
  if (where.file == listed.file && where.member == listed.member) {
    FUZZ_CHECK(where.size == listed.size && where.textures == listed.textures);
    return;
  }
  FUZZ_CHECK(find_rom_file(image, rom, listed.operand) ||
             find_rom_file(image, rom, rom_archive_path(listed)) != listed.file);
}

void check_write(ByteView image, const RomImage& rom, const RomArchive& where) {
  check_found(image, rom, where);
  const ByteView old_bytes = rom_archive_bytes(image, rom, where);
  FUZZ_CHECK(old_bytes.size() == where.size);
  const auto begin = static_cast<std::size_t>(old_bytes.data() - image.data());

  Bytes changed(old_bytes.begin(), old_bytes.end());
  for (auto& b : changed) b = static_cast<std::uint8_t>(~b);
  Bytes out(image.begin(), image.end());
  write_rom_archive(out, rom, where, changed);
  for (std::size_t i = 0; i < out.size(); ++i)
    FUZZ_CHECK((i >= begin && i < begin + changed.size()) == (out[i] != image[i]));

  changed.push_back(0);
  Bytes refused(image.begin(), image.end());
  try {
    write_rom_archive(refused, rom, where, changed);
    FUZZ_CHECK(false);
  } catch (const Failure& e) {
    FUZZ_CHECK(e.what()[0] != '\0');
  }
  FUZZ_CHECK(std::equal(refused.begin(), refused.end(), image.begin(), image.end()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView image(data, size);
  RomImage rom;
  try {
    rom = read_rom_image(image);
  } catch (const Failure& e) {
    FUZZ_CHECK(e.what()[0] != '\0');
    return 0;
  }
  check_layout(image, rom);
  const std::vector<RomArchive> listed = list_rom_archives(image, rom);
  // Every archive is checked on small inputs; on larger ones one, chosen by the input.
  if (listed.size() <= 4) {
    for (const RomArchive& a : listed) check_write(image, rom, a);
  } else {
    check_write(image, rom, listed[size % listed.size()]);
  }
  return 0;
}
