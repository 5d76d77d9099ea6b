#pragma once
// How close an imported texture, decoded again, comes to the PNG it was made from.
#include <cstddef>
#include <optional>
#include <string>

#include "codec/image.h"

namespace quibor {

// Mean squared errors, in 8-bit units squared. Colour counts only where the PNG is visible
// (alpha above 0), since the colour of a fully transparent pixel is never seen; alpha counts
// everywhere.
struct Quality {
  double rgb_mse = 0.0;
  double alpha_mse = 0.0;
  bool exact() const { return rgb_mse == 0.0 && alpha_mse == 0.0; }
  friend bool operator==(const Quality&, const Quality&) = default;
};

// The errors of `result` against `reference`; nothing when their sizes differ.
std::optional<Quality> measure_quality(const RgbaImage& reference, const RgbaImage& result);

// PSNR in dB for a mean squared error above 0: 10 log10(255^2 / mse).
double psnr_db(double mse);

// Below this, an import is worth a warning: the texture no longer looks like its PNG.
inline constexpr double LOW_PSNR_DB = 30.0;

// The lower PSNR of colour and alpha; nothing for an exact match.
std::optional<double> lowest_psnr_db(const Quality& quality);

// "texture 3 comes 9.70 dB close to its PNG, under 30 dB: check it", for a lowest PSNR under
// `limit`; nothing otherwise.
std::optional<std::string> low_quality_text(std::size_t idx, const Quality& quality,
                                            double limit = LOW_PSNR_DB);

// "exact", or "PSNR RGB 38.21 dB, alpha exact" with either part "exact" when it has no error.
std::string quality_text(const Quality& quality);

}  // namespace quibor
