// Writes the seed corpus of every fuzz target, built from fixtures in code, into
// <folder>/<target>/. Run once after changing an input layout; the files are committed.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "archive/archive.h"
#include "codec/image.h"
#include "exchange/png_io.h"
#include "support/archive_builder.h"
#include "support/narc_builder.h"
#include "support/rom_builder.h"

using namespace quibor;
using namespace quibor::testing;

namespace {

// Set once by main from the command line, before the first seed is written; write_seed puts every
// target folder under it.
std::filesystem::path root;

// Replaces a seed of the same name and leaves other files alone, so after a seed is renamed or
// dropped its old file stays in the folder until removed by hand.
void write_seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  const auto dir = root / target;
  std::filesystem::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Joins the parts in order with nothing between them. A braced number is a byte, not a length: {0}
// adds one zero byte.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Low byte first, so 256 becomes 0, 1. Bits above the sixteenth are dropped.
Bytes le16(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}

// Values wrap at 256: with step 3, byte 85 is 255 and byte 86 is 2. The result depends only on the
// arguments, so each run writes the same seeds.
Bytes ramp(std::size_t n, std::uint8_t step = 1) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i * step);
  return out;
}

// Alpha is 0 wherever x + y divides by three and 255 elsewhere. Colour stays under the clear
// pixels: (1, 2) holds red 32, green 64, alpha 0. Red and green repeat after 8 pixels.
RgbaImage gradient(std::uint32_t w, std::uint32_t h) {
  RgbaImage img = RgbaImage::blank(w, h);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = img.at(x, y);
      p[0] = static_cast<std::uint8_t>(x * 32);
      p[1] = static_cast<std::uint8_t>(y * 32);
      p[2] = static_cast<std::uint8_t>((x ^ y) * 16);
      p[3] = static_cast<std::uint8_t>((x + y) % 3 == 0 ? 0 : 255);
    }
  }
  return img;
}

void archive_seeds() {
  const Bytes pal16 = ramp(32, 7);
  write_seed(
      "archive", "empty_count",
      ArchiveBuilder().count(0).block(make_tex_param(TextureFormat::pltt16, 8, 8), ramp(32), pal16).build());
  ArchiveBuilder all;
  // Every format gets the same 64 texel bytes, enough for 8 by 8 at one byte per texel. Only
  // format 5 gets a fourth area.
  for (int f = 0; f < 8; ++f)
    all.block(make_tex_param(static_cast<TextureFormat>(f), 8, 8), ramp(64), pal16,
              f == 5 ? ramp(8) : Bytes{});
  write_seed("archive", "every_format", all.build());
  // The texels begin with the four bytes that also begin a block, so a reader that searches for
  // them can stop inside the data. The 60 bytes after them keep the area at 64, the size of an 8
  // by 8 a3i5 texture.
  write_seed(
      "archive", "magic_in_texels",
      ArchiveBuilder()
          .block(make_tex_param(TextureFormat::a3i5, 8, 8), cat({{0x20, 0x54, 0x50, 0x53}, ramp(60)}), pal16)
          .padding(7)
          .block(0, {})
          .build());
  // Each length is the largest 32-bit value over 16 real texel bytes. The three add up to
  // 12884901885, so a sum kept in 32 bits would wrap and could look small.
  BlockLayout huge;
  huge.tex_param = make_tex_param(TextureFormat::direct, 8, 8);
  huge.texels = ramp(16);
  huge.tex_len = 0xFFFFFFFF;
  huge.pal_len = 0xFFFFFFFF;
  huge.t44_len = 0xFFFFFFFF;
  write_seed("archive", "lengths_ffffffff", ArchiveBuilder().count(3).block(huge).build());
  write_seed("archive", "count_past_blocks", ArchiveBuilder().count(9).block(0, ramp(8)).padding(40).build());
  // Only six bytes follow the block's opening four, while a block header as import_fuzzer writes
  // it takes 32.
  Bytes near_end = ArchiveBuilder().count(1).padding(20).build();
  near_end.insert(near_end.end(), {0x20, 0x54, 0x50, 0x53, 1, 2, 3, 4, 5, 6});
  write_seed("archive", "magic_near_end", near_end);
  write_seed("archive", "eleven_bytes", repeat(11, 0x20));
}

void decode_seeds() {
  // format byte, width byte, height byte, pal_len (16), t44_len (8), tex_len (16),
  // palette size (16), palette, texels.
  for (int f = 0; f < 8; ++f) {
    // Bit 3 of the format byte makes the fuzzer set COLOR0_TRANSPARENT_MASK. Width byte 1 and
    // height byte 0 give 16 by 8 texels, and 256 is what those 128 pixels need at two bytes each.
    // The second le16(64) must equal the size of pal, or the fuzzer splits palette from texels at
    // the wrong byte.
    for (int flag = 0; flag < 2; ++flag) {
      const auto fb = static_cast<std::uint8_t>(f | (flag << 3));
      const Bytes pal = ramp(64, 5);
      write_seed("decode", "format" + std::to_string(f) + (flag ? "_c0" : ""),
                 cat({{fb, 1, 0},
                      le16(64),
                      {static_cast<std::uint8_t>(f == 5 ? 1 : 0)},
                      le16(256),
                      le16(64),
                      pal,
                      ramp(300, 3)}));
    }
  }
  // Five palette bytes end in half a colour. The 20 texel bytes reach 40 of the 8 by 16 texture's
  // 128 pixels at two per byte, and the fuzzer checks that the other 88 stay zero.
  write_seed("decode", "short_palette_odd_len",
             cat({{3, 0, 1}, le16(5), {0}, le16(64), le16(5), ramp(5), ramp(20)}));
  // The high bits 0xF0 select the oversized path. Exponent 15 makes each side 8 << 15 = 262144,
  // and the product, 2 to the 36th, does not fit in 32 bits.
  write_seed("decode", "huge_refused",
             cat({{0xF4, 15, 15}, le16(2), {0}, le16(0), le16(2), {1, 2}, ramp(16)}));
}

void png_seeds() {
  const Bytes rgba = encode_png_rgba(gradient(8, 8));
  write_seed("png", "rgba8_as_is", cat({{0}, rgba}));
  write_seed("png", "rgba8_crc_fixed", cat({{1}, rgba}));
  Bytes bad_crc = rgba;
  // Signature 8, chunk length 4, type 4 and IHDR body 13 put the first CRC at bytes 29 to 32, so
  // this spoils the checksum and leaves the header fields intact.
  bad_crc[30] ^= 0xFF;
  write_seed("png", "bad_crc", cat({{0}, bad_crc}));
  // IHDR ends at byte 33, so the cut at 40 falls inside the next chunk's type.
  write_seed("png", "truncated", cat({{0}, Bytes(rgba.begin(), rgba.begin() + 40)}));
  write_seed("png", "text_file", cat({{0}, {'h', 'e', 'l', 'l', 'o', '\n'}}));
  // Built PNGs: mode, colour type choice, depth choice, width, height, palette choice,
  // entries, palette values, tRNS choice, tRNS values, rows.
  const std::uint8_t modes[] = {0, 8, 16, 32, 64 + 32};
  // The sum rotates the modes, so each type meets each of the five once across its depths: type 3
  // with depth 4 takes index 2, the value 16.
  for (std::uint8_t type = 0; type < 5; ++type) {
    for (std::uint8_t depth = 0; depth < 5; ++depth) {
      const std::uint8_t mode = modes[(type + depth) % 5];
      write_seed(
          "png", "synth_t" + std::to_string(type) + "_d" + std::to_string(depth),
          cat({{2, mode, type, depth, 11, 7, 0x10, 15}, ramp(48, 9), {1}, ramp(16, 17), ramp(600, 13)}));
    }
  }
  write_seed("png", "synth_plain_rgba", cat({{2, 1, 0, 0, 5, 3, 0, 0}, ramp(80, 3)}));
  write_seed("png", "synth_plain_palette",
             cat({{2, 2, 0, 0, 9, 4, 0, 3}, ramp(12, 40), {0x81}, ramp(4, 60), ramp(36, 1)}));
}

void import_seeds() {
  // format byte, sides, length choice, [tex_len], pal_len byte, [t44], archive data, PNG mode, PNG.
  for (int f = 0; f < 8; ++f) {
    for (int flag = 0; flag < 2; ++flag) {
      const auto fb = static_cast<std::uint8_t>(f | (flag << 3));
      const Bytes archive_part = cat({{fb, 0, static_cast<std::uint8_t>(f == 5 ? 32 : 0), 16},
                                      {static_cast<std::uint8_t>(f == 5 ? 4 : 0)}});
      // Must agree with texel_bytes_for in import_fuzzer at 8 by 8: 64 pixels take 16, 32 or 128
      // bytes, otherwise 64.
      const std::size_t texel_bytes = f == 2 ? 16 : f == 3 ? 32 : f == 7 ? 128 : 64;
      const Bytes data = ramp(texel_bytes + 32 + (f == 5 ? 4 : 0), 11);
      write_seed("import", "format" + std::to_string(f) + (flag ? "_c0" : "") + "_synth",
                 cat({archive_part,
                      data,
                      {2},
                      {static_cast<std::uint8_t>(flag ? 0 : 16), 4, 3, 0, 9},
                      ramp(40, 5),
                      {0},
                      ramp(400, 7)}));
      write_seed("import", "format" + std::to_string(f) + (flag ? "_c0" : "") + "_png",
                 cat({archive_part, data, {0}, encode_png_rgba(gradient(8, 8))}));
      // An indexed PNG of the export's shape for the format: its indices and palette are read
      // as texels where they fit the layout.
      IndexedImage indexed{8, 8, f == 2 ? 2 : f == 3 ? 4 : 8, {}, {}};
      const std::size_t entries = f == 2 ? 4 : f == 3 ? 16 : 256;
      for (std::size_t e = 0; e < entries; ++e) {
        indexed.palette.push_back({static_cast<std::uint8_t>(e * 7), static_cast<std::uint8_t>(e * 3), 40,
                                   static_cast<std::uint8_t>(e == 0 && flag ? 0 : 255)});
      }
      // The remainder keeps each index inside the palette. Five shares no factor with 4 or 16, so
      // those palettes are used in full; with 256 entries the 64 indices are all different.
      for (std::size_t i = 0; i < 64; ++i)
        indexed.indices.push_back(static_cast<std::uint8_t>(i * 5 % entries));
      write_seed("import", "format" + std::to_string(f) + (flag ? "_c0" : "") + "_indexed_png",
                 cat({archive_part, data, {0}, encode_png_indexed(indexed)}));
    }
  }
  // The bits 2 and 24 turn both lengths into 0xFFFFFFFF. make_archive adds them in 64 bits and
  // then limits the data to 4096 bytes.
  write_seed("import", "lengths_past_end",
             cat({{3, 0, 2 | 24 | 64, 3}, ramp(40), {2, 0, 4, 3, 0, 4}, ramp(20)}));
  write_seed("import", "wrong_size_png",
             cat({{4, 5, 0, 100}, ramp(600), {0}, encode_png_rgba(gradient(16, 8))}));
}

// narc_fuzzer changes the member numbered file size modulo member count, so a seed that changes
// size may exercise another member.
void narc_seeds() {
  const Bytes spa = as_particle_archive(
      ArchiveBuilder().block(make_tex_param(TextureFormat::pltt16, 8, 8), ramp(32), ramp(32, 7)).build());
  write_seed("narc", "aligned", NarcBuilder().member(spa).member(ramp(13)).member({}).member(spa).build());
  write_seed("narc", "packed_odd_sizes",
             NarcBuilder().alignment(1).member(ramp(5)).member(ramp(7)).member(spa).build());
  write_seed("narc", "no_names", NarcBuilder().names(std::nullopt).member(spa).member(ramp(3)).build());
  write_seed("narc", "named", NarcBuilder().names(ramp(37, 3)).member(ramp(9)).member(spa).build());
  write_seed("narc", "no_members", NarcBuilder().build());
  write_seed("narc", "entry_past_data", NarcBuilder().member(ramp(8)).entry(0, 0, 4000).build());
  // Entry 1 moves to 4..12 while member 0 holds 0..8, so the two share four bytes.
  write_seed("narc", "entries_overlap",
             NarcBuilder().member(ramp(8)).member(ramp(8)).entry(1, 4, 12).build());
}

// Returns a fresh builder, so each seed can alter its own copy. rom_seeds picks entries by number,
// up to 3, so adding or reordering files here changes which ones it damages.
RomBuilder small_game() {
  const Bytes spa = as_particle_archive(
      ArchiveBuilder().block(make_tex_param(TextureFormat::pltt16, 8, 8), ramp(32), ramp(32, 7)).build());
  RomBuilder rom;
  rom.overlay(ramp(20))
      .file("a/0/2/9", NarcBuilder().member(spa).member(ramp(5)).member(spa).build())
      .directory("a/empty")
      .file("data/fire.spa", spa)
      .file("data/notes.txt", ramp(9, 3));
  return rom;
}

void rom_seeds() {
  write_seed("rom", "game_0x200", small_game().build());
  write_seed("rom", "game_packed", small_game().alignment(1).build());
  write_seed("rom", "game_aligned4", small_game().alignment(4, 0).build());
  write_seed("rom", "overlays_only", RomBuilder().overlay(ramp(8)).overlay({}).build());
  // Taken at the same alignment as the seed below, since the offsets would not match otherwise.
  // Entry 2 then starts four bytes into file 1 and keeps its own end.
  const RomBuilder::Layout layout = small_game().alignment(4).layout();
  write_seed("rom", "files_overlap",
             small_game()
                 .alignment(4)
                 .entry(2, static_cast<std::uint32_t>(layout.files[1].begin + 4),
                        static_cast<std::uint32_t>(layout.files[2].end))
                 .build());
  write_seed("rom", "entry_past_end", small_game().alignment(4).entry(3, 0, 0x7FFFFFF0).build());
  write_seed("rom", "fnt_cut", small_game().alignment(4).stated_fnt_size(52).build());
  const Bytes loop = {16, 0, 0,    0,    0,   0, 2,    0, 21,   0,   0, 0,    0,
                      0,  0, 0xF0, 0x81, 'a', 1, 0xF0, 0, 0x81, 'b', 1, 0xF0, 0};
  write_seed("rom", "directory_loop", RomBuilder().names_table(loop).build());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_seeds <corpus folder>\n");
    return 2;
  }
  // Must come before the calls below. Their order is free, as each fills a folder of its own.
  root = argv[1];
  archive_seeds();
  decode_seeds();
  png_seeds();
  import_seeds();
  narc_seeds();
  rom_seeds();
  return 0;
}
