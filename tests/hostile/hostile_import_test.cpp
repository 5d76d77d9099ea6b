// Hostile PNGs through both imports: an error box with a sentence of ours and nothing changed,
// never a decode of a size the header only claims.

#include <filesystem>

#include "hostile_fixture.h"

namespace quibor::testing {
namespace {

// A real 8x8 PNG whose IHDR (checksum repaired) claims width x height; its image data stays
// that of 8x8 pixels.
Bytes png_claiming(std::uint32_t width, std::uint32_t height) {
  Bytes png = encode_png_rgba(solid_image(8, 8, {1, 2, 3, 255}));
  constexpr std::size_t WIDTH_AT = 16, HEIGHT_AT = 20, TYPE_AT = 12, CRC_AT = 29;
  for (std::size_t i = 0; i < 4; ++i) {
    png[WIDTH_AT + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    png[HEIGHT_AT + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = TYPE_AT; i < CRC_AT; ++i) {
    crc ^= png[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  crc ^= 0xFFFFFFFF;
  for (std::size_t i = 0; i < 4; ++i) png[CRC_AT + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return png;
}

struct PngCase {
  std::string name;
  Bytes bytes;
  Box expected;
};

std::vector<PngCase> hostile_pngs() {
  const Bytes good = encode_png_rgba(solid_image(8, 8, {9, 8, 7, 255}));
  Bytes bad_crc = good;
  bad_crc[29] ^= 0x01;  // the IHDR checksum
  return {
      {"claims_100000.png", png_claiming(100000, 100000), error("Size error", "The PNG must be exactly 8x8")},
      {"truncated.png", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() - 20)),
       error("Error", "The PNG file is truncated or damaged: unexpected end of file.")},
      {"bad_crc.png", bad_crc, error("Error", "The PNG file is truncated or damaged: IHDR: CRC error.")},
      {"text.png", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g', '\n'},
       error("Error", "The file is not a PNG image.")},
      {"empty.png", {}, error("Error", "The file is not a PNG image.")},
  };
}

TEST_F(HostileTest, HostilePngsShowTheirErrorAndChangeNothingInEitherImport) {
  open(good_archive());
  for (const PngCase& c : hostile_pngs()) write(c.name, c.bytes);
  std::filesystem::create_directory(path("folder.png"));
  std::vector<std::string> unreadable = {"folder.png"};
  std::vector<Box> refused = {error("Error", "Cannot read \"" + path("folder.png") + "\": Is a directory.")};
  if (make_empty_pipe(path("pipe.png"))) {  // no writer: must not hang
    unreadable.push_back("pipe.png");
    refused.push_back(error(
        "Error", "Cannot read \"" + path("pipe.png") + "\": it is not a regular file (a pipe or a device)."));
  }
  const Snapshot before = snapshot();
  for (bool original : {false, true}) {
    for (const PngCase& c : hostile_pngs()) {
      SCOPED_TRACE(c.name + (original ? " (original palette)" : " (new palette)"));
      dialogs.open_answers.push_back(path(c.name));
      original ? editor.import_with_original_palette() : editor.import_png();
      EXPECT_EQ(dialogs.boxes, (std::vector<Box>{c.expected}));
      EXPECT_EQ(snapshot(), before);
      dialogs.boxes.clear();
    }
    for (const std::string& name : unreadable) {
      dialogs.open_answers.push_back(path(name));
      original ? editor.import_with_original_palette() : editor.import_png();
    }
    EXPECT_EQ(dialogs.boxes, refused);
    EXPECT_EQ(snapshot(), before);
    dialogs.boxes.clear();
  }
}

// A header that matches a huge texture gets past the size check; the pixel limit must stop it
// before libpng is asked for a row.
TEST_F(HostileTest, PngMatchingAHugeTextureIsRefusedBeforeDecoding) {
  const std::string too_large =
      "The image is 8192x8192 pixels, more than the limit of 4194304 pixels (2048x2048).";
  open(ArchiveBuilder()
           .block(make_tex_param(TextureFormat::pltt256, 8192, 8192), repeat(64, 1), words({0x1F}))
           .build());
  write("huge.png", png_claiming(8192, 8192));
  const Snapshot before = snapshot();
  for (bool original : {false, true}) {
    dialogs.open_answers.push_back(path("huge.png"));
    original ? editor.import_with_original_palette() : editor.import_png();
  }
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{error("Error", too_large), error("Error", too_large)}));
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace quibor::testing
