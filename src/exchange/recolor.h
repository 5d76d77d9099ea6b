#pragma once
// Recolouring a palette: hue, saturation and lightness changed in OKLCH, a perceptual colour
// space (equal steps look about equally large, and a hue turn keeps the lightness), and exact
// colour-for-colour replacements.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "archive/bytes.h"
#include "codec/image.h"

namespace quibor {

struct RecolorOptions {
  double hue_degrees = 0.0;  // turn of the OKLCH hue, either way round
  double saturation = 1.0;   // factor on the OKLCH chroma, 0 or more
  double lightness = 1.0;    // factor on the OKLCH lightness, 0 or more
  // Slots showing the first colour take the second, exactly; they skip the changes above.
  // Slots match by their stored RGB555 colour, so a colour as `palette` prints it matches.
  std::vector<std::pair<RgbTriple, RgbTriple>> map;
  // Which textures of an archive a recolour takes: every one, or those its caller names (the
  // window: the selected one). The palette functions below do not read it.
  bool all_textures = false;
  friend bool operator==(const RecolorOptions&, const RecolorOptions&) = default;
};

// One colour with the hue, saturation and lightness changes applied; colours outside sRGB
// lose chroma (lightness and hue kept) until clipping them makes no visible difference. No
// change gives the colour back.
RgbTriple recolor_color(RgbTriple color, const RecolorOptions& options);

// True when a slot holding colour word `word` shows `color` as a mapping of RecolorOptions::map
// matches it: by RGB555 colour, bit 15 left out.
bool mapping_matches(RgbTriple color, std::uint16_t word);

// One changed slot of a palette: its index and its new two bytes (bit 15 clear).
struct SlotChange {
  std::size_t slot = 0;
  std::array<std::uint8_t, 2> bytes{};
};

// The slots of pal_data (one per pair of bytes) from first_slot on whose stored RGB555 colour
// the options change, with their new words, in slot order. A slot whose colour rounds back to
// the same RGB555 colour is left out, so its bytes (bit 15 too) stay as they are.
std::vector<SlotChange> recolor_palette(ByteView pal_data, const RecolorOptions& options,
                                        std::size_t first_slot = 0);

}  // namespace quibor
