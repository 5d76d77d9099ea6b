/*
 * Changes palette colours by hue, saturation and lightness, or swaps them for given ones, and
 * reports which stored slots differ afterwards. recolor_palette walks the two-byte slots and takes
 * a mapped colour where one matches, else asks recolor_color. That goes from sRGB bytes through
 * linear light to OKLab, changes the colour there, lowers its chroma until it can be displayed,
 * and comes back. Nothing is written to the palette given; the caller gets a list of changes.
 */
#include "exchange/recolor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "codec/rgb555.h"

namespace quibor {
namespace {

struct Lab {
  double l = 0, a = 0, b = 0;
};
struct Linear {
  double r = 0, g = 0, b = 0;
};

// Half a step of 8 bits: a linear colour this far outside 0..1 still rounds into range.
constexpr double GAMUT_SLACK = 0.5 / 255.0 / 12.92;
// A colour difference in OKLab below which two colours look the same.
constexpr double JUST_NOTICEABLE = 0.02;
// Bisection steps on the chroma: 2^-24 of it is far below one 8-bit step.
constexpr int GAMUT_STEPS = 24;

// Undoes the sRGB curve. Bytes 0 to 10 fall on its straight part (10 / 255 is about 0.039), and 11
// upwards on the power part.
double to_linear(std::uint8_t c) {
  const double v = c / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

std::uint8_t from_linear(double v) {
  // Clamping first keeps the rounded result within 0 to 255, so the cast to a byte cannot wrap.
  v = std::clamp(v, 0.0, 1.0);
  const double s = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::lround(s * 255.0));
}

// Björn Ottosson's OKLab, from linear sRGB and back.
Lab to_oklab(Linear c) {
  const double l = std::cbrt(0.4122214708 * c.r + 0.5363325363 * c.g + 0.0514459929 * c.b);
  const double m = std::cbrt(0.2119034982 * c.r + 0.6806995451 * c.g + 0.1073969566 * c.b);
  const double s = std::cbrt(0.0883024619 * c.r + 0.2817188376 * c.g + 0.6299787005 * c.b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// The result can lie outside 0..1 when sRGB cannot show the colour; callers test it with in_gamut
// or clip it.
Linear from_oklab(Lab c) {
  const double l = std::pow(c.l + 0.3963377774 * c.a + 0.2158037573 * c.b, 3);
  const double m = std::pow(c.l - 0.1055613458 * c.a - 0.0638541728 * c.b, 3);
  const double s = std::pow(c.l - 0.0894841775 * c.a - 1.2914855480 * c.b, 3);
  return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
          -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
          -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

Linear clipped(Linear c) {
  return {std::clamp(c.r, 0.0, 1.0), std::clamp(c.g, 0.0, 1.0), std::clamp(c.b, 0.0, 1.0)};
}

double distance(Lab p, Lab q) {
  return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

bool in_gamut(Linear c) {
  const auto ok = [](double v) { return v >= -GAMUT_SLACK && v <= 1.0 + GAMUT_SLACK; };
  return ok(c.r) && ok(c.g) && ok(c.b);
}

Lab with_chroma(double l, double chroma, double hue) {
  return {l, chroma * std::cos(hue), chroma * std::sin(hue)};
}

// Compares exactly, so a turn of 360 degrees is not an identity and goes through the full
// conversion.
bool is_identity(const RecolorOptions& o) {
  return o.hue_degrees == 0.0 && o.saturation == 1.0 && o.lightness == 1.0;
}

}  // namespace

bool mapping_matches(RgbTriple color, std::uint16_t word) {
  return rgb555_word(color) == (word & RGB555_COLOR_BITS);
}

RgbTriple recolor_color(RgbTriple color, const RecolorOptions& options) {
  // Skipping the conversion returns the exact input, with no rounding on the way.
  if (is_identity(options)) return color;
  const Lab lab = to_oklab({to_linear(color.r), to_linear(color.g), to_linear(color.b)});
  const double l = std::clamp(lab.l * options.lightness, 0.0, 1.0);
  const double hue = std::atan2(lab.b, lab.a) + options.hue_degrees * std::numbers::pi / 180.0;
  // A negative saturation counts as 0, which gives grey, instead of flipping the hue to its
  // opposite.
  const double chroma = std::hypot(lab.a, lab.b) * std::max(options.saturation, 0.0);
  // Out of sRGB: the most chroma, at the same lightness and hue, whose clipped colour lies
  // within a just noticeable difference of it (the gamut mapping of CSS Color 4).
  const auto fits = [&](double c) {
    const Lab wanted = with_chroma(l, c, hue);
    const Linear rgb = from_oklab(wanted);
    return in_gamut(rgb) || distance(to_oklab(clipped(rgb)), wanted) < JUST_NOTICEABLE;
  };
  double lo = chroma;
  if (!fits(chroma)) {
    // lo holds a chroma taken to fit and hi one that does not. From 0.4 with a limit of 0.24, the
    // midpoints 0.2, 0.3 and 0.25 move lo, hi and hi. The result uses lo, the side that fits.
    lo = 0.0;
    double hi = chroma;
    for (int i = 0; i < GAMUT_STEPS; ++i) {
      const double mid = (lo + hi) / 2;
      (fits(mid) ? lo : hi) = mid;
    }
  }
  const Linear out = clipped(from_oklab(with_chroma(l, lo, hue)));
  return {from_linear(out.r), from_linear(out.g), from_linear(out.b)};
}

std::vector<SlotChange> recolor_palette(ByteView pal_data, const RecolorOptions& options,
                                        std::size_t first_slot) {
  std::vector<SlotChange> changes;
  // An odd last byte is no slot: 5 bytes hold 2. A first_slot at or past the count gives an empty
  // list.
  const std::size_t slots = pal_data.size() / 2;
  for (std::size_t slot = first_slot; slot < slots; ++slot) {
    const std::uint16_t word = read_u16le(pal_data, 2 * slot);
    const RgbTriple shown = rgb555_to_rgb(word);
    // The first matching pair wins when the map lists a colour twice.
    const auto mapped = std::find_if(options.map.begin(), options.map.end(),
                                     [&](const auto& m) { return mapping_matches(m.first, word); });
    const RgbTriple target = mapped != options.map.end() ? mapped->second : recolor_color(shown, options);
    const std::uint16_t next = rgb555_word(target);
    if (next == (word & RGB555_COLOR_BITS)) continue;
    // Low byte first, as read_u16le reads it: 0x7C1F is stored as 0x1F, 0x7C.
    changes.push_back({slot, {static_cast<std::uint8_t>(next & 0xFF), static_cast<std::uint8_t>(next >> 8)}});
  }
  return changes;
}

}  // namespace quibor
