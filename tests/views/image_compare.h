/*
 * Gives tests an AssertionResult to put in EXPECT_TRUE, so that a failure message carries the two
 * sizes, or the place and both colours of the first mismatch.
 */
#pragma once
// Compares two QImages pixel by pixel and names the first difference.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>

namespace quibor::testing {

inline ::testing::AssertionResult same_pixels(const QImage& got, const QImage& want) {
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << "size " << got.width() << "x" << got.height() << " against "
                                         << want.width() << "x" << want.height();
  }
  // One common format lets images stored differently be compared; equal sizes, checked above, keep
  // the reads of b inside it.
  const QImage a = got.convertToFormat(QImage::Format_ARGB32);
  const QImage b = want.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) {
        char text[96];
        std::snprintf(text, sizeof text, "first difference at (%d, %d): %08X against %08X", x, y,
                      a.pixel(x, y), b.pixel(x, y));
        return ::testing::AssertionFailure() << text;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace quibor::testing
