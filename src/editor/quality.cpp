/*
 * Measures how far one RGBA image is from another and words the result. measure_quality sums
 * squared differences into a Quality, and the other functions turn its two errors into decibels.
 * psnr_db divides by the error, so its callers here deal with an error of 0 first and never pass
 * it on.
 */
#include "editor/quality.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace quibor {

namespace {

constexpr double PEAK = 255.0;

// At most 255 * 255 = 65025, well within int.
double squared_difference(std::uint8_t a, std::uint8_t b) {
  const int d = int{a} - int{b};
  return static_cast<double>(d * d);
}

std::string part_text(const char* label, double mse) {
  if (mse == 0.0) return std::string(label) + " exact";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s %.2f dB", label, psnr_db(mse));
  return buffer;
}

}  // namespace

std::optional<Quality> measure_quality(const RgbaImage& reference, const RgbaImage& result) {
  if (reference.width != result.width || reference.height != result.height ||
      reference.pixels.size() != result.pixels.size()) {
    return std::nullopt;
  }
  double rgb_sum = 0.0;
  double alpha_sum = 0.0;
  std::size_t visible = 0;
  for (std::size_t i = 0; i + 3 < reference.pixels.size(); i += 4) {
    alpha_sum += squared_difference(reference.pixels[i + 3], result.pixels[i + 3]);
    // The reference alone decides what is visible. The alpha error is added before this skip, so a
    // clear pixel that became opaque still counts.
    if (reference.pixels[i + 3] == 0) continue;
    ++visible;
    for (std::size_t c = 0; c < 3; ++c)
      rgb_sum += squared_difference(reference.pixels[i + c], result.pixels[i + c]);
  }
  const std::size_t pixels = reference.pixels.size() / 4;
  Quality quality;
  // Three channels for each visible pixel: a single one off by 3 in red gives 9 / 3 = 3. With none
  // visible, 0 avoids dividing 0 by 0.
  quality.rgb_mse = visible == 0 ? 0.0 : rgb_sum / (3.0 * static_cast<double>(visible));
  quality.alpha_mse = pixels == 0 ? 0.0 : alpha_sum / static_cast<double>(pixels);
  return quality;
}

double psnr_db(double mse) {
  // An error of 65.025 gives 65025 / 65.025 = 1000, which is 30 dB.
  return 10.0 * std::log10(PEAK * PEAK / mse);
}

std::string quality_text(const Quality& quality) {
  if (quality.exact()) return "exact";
  return "PSNR " + part_text("RGB", quality.rgb_mse) + ", " + part_text("alpha", quality.alpha_mse);
}

std::optional<double> lowest_psnr_db(const Quality& quality) {
  if (quality.exact()) return std::nullopt;
  // The larger error has the lower PSNR; it is above 0, as an exact match has returned.
  const double worst = std::max(quality.rgb_mse, quality.alpha_mse);
  return psnr_db(worst);
}

std::optional<std::string> low_quality_text(std::size_t idx, const Quality& quality, double limit) {
  const auto psnr = lowest_psnr_db(quality);
  if (!psnr || *psnr >= limit) return std::nullopt;
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "texture %zu comes out at PSNR %.2f dB, under %g dB: check it", idx,
                *psnr, limit);
  return buffer;
}

}  // namespace quibor
