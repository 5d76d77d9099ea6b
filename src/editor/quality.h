#pragma once
// How close an imported texture, decoded again, comes to the PNG it was made from.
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
};

// The errors of `result` against `reference`; nothing when their sizes differ.
std::optional<Quality> measure_quality(const RgbaImage& reference, const RgbaImage& result);

// PSNR in dB for a mean squared error above 0: 10 log10(255^2 / mse).
double psnr_db(double mse);

// "exact", or "PSNR RGB 38.21 dB, alpha exact" with either part "exact" when it has no error.
std::string quality_text(const Quality& quality);

}  // namespace quibor
