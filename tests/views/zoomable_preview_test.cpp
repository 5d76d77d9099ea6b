/*
 * Runs the preview widget through wheel, mouse and resize events and checks both its state and the
 * pixels it draws. Drawing is compared with reference_canvas, which rescales the whole image by
 * the plain rule and paints it at the placement the widget reports. That comparison therefore
 * covers the pixels, while the expected positions are written out as numbers in the drag and
 * resize tests.
 */
#include "views/zoomable_preview.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "views/image_compare.h"
#include "views/qt_app.h"
#include "views/qt_theme.h"

namespace quibor {
namespace {

using testing::qt_app;
using testing::same_pixels;

// A w x h image with every pixel different and alpha from opaque to clear.
RgbaImage gradient(std::uint32_t w, std::uint32_t h) {
  RgbaImage img;
  img.width = w;
  img.height = h;
  img.pixels.resize(4ull * w * h);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = img.at(x, y);
      p[0] = static_cast<std::uint8_t>(x * 37 + y);
      p[1] = static_cast<std::uint8_t>(y * 53 + x * 3);
      p[2] = static_cast<std::uint8_t>((x ^ y) * 11);
      // Every third diagonal is opaque and the others take varied alpha, so blending with the
      // canvas colour is tested too.
      p[3] = static_cast<std::uint8_t>((x + y) % 3 == 0 ? 255 : (x * 29 + y * 7) % 256);
    }
  }
  return img;
}

// The vertical part of the angle is the wheel turn. The phase lets a test send the begin and end
// marks of a touch gesture.
void send_wheel(QWidget& w, QPoint angle, Qt::ScrollPhase phase = Qt::NoScrollPhase) {
  QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), angle, Qt::NoButton, Qt::NoModifier, phase,
                    false);
  QCoreApplication::sendEvent(&w, &event);
}

// In Qt, button is the one that caused the event and held is the set down after it, so a move has
// no button and a release no longer holds the left one.
void send_mouse(QWidget& w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(pos), w.mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &event);
}

void drag(QWidget& w, QPoint from, QPoint to) {
  send_mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  send_mouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  send_mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// What the canvas shows by the plain rule: the whole image rescaled, drawn at its placement.
QImage reference_canvas(const RgbaImage& img, const Placement& p, QSize canvas) {
  // This QImage wraps the pixels without copying them, so img must outlive it.
  const QImage rgba(img.pixels.data(), static_cast<int>(img.width), static_cast<int>(img.height),
                    QImage::Format_RGBA8888);
  // Premultiplied before scaling, so each pixel is rounded once and then just copied by the
  // scaler.
  const QImage src = rgba.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Rows of 32-bit pixels have no padding in a QImage, so the bits can be read as one block of
  // width * height values.
  const PixelView view{reinterpret_cast<const std::uint32_t*>(src.constBits()), img.width, img.height};
  auto whole = scale_whole(view, p.width, p.height);
  // Wraps the memory of whole, which has to live until drawImage is done.
  const QImage scaled(reinterpret_cast<const uchar*>(whole.data()), static_cast<int>(p.width),
                      static_cast<int>(p.height), QImage::Format_ARGB32_Premultiplied);
  QImage out(canvas, QImage::Format_ARGB32_Premultiplied);
  out.fill(theme_qcolor(THEME.canvas_bg));
  QPainter painter(&out);
  painter.drawImage(QPoint(static_cast<int>(p.x), static_cast<int>(p.y)), scaled);
  return out;
}

// Members are built in order, so the application exists before the preview. The widget is not
// shown; grab() renders it all the same.
class PreviewWidget : public ::testing::Test {
 protected:
  void SetUp() override { preview.resize(300, 200); }
  QApplication& app_ = qt_app();  // before any widget
  ZoomablePreview preview;
};

TEST_F(PreviewWidget, DrawsTheSamePixelsAsAWholeRescaleAtEveryZoomAndPan) {
  struct Case {
    std::uint32_t w, h;
    int steps;  // wheel steps, positive in
    QPoint pan;
    QSize canvas;
  };
  const Case cases[] = {
      {64, 32, 0, {0, 0}, {300, 200}},     // 1.0, inside
      {7, 5, 1, {0, 0}, {301, 199}},       // 1.15 on an odd canvas
      {13, 11, 15, {3, -4}, {300, 200}},   // 8.0 with a pan
      {64, 32, 15, {0, 0}, {300, 200}},    // 512 x 256, cut on every side
      {33, 17, 9, {-150, 40}, {211, 97}},  // odd everything, partly off the left
      {40, 40, -5, {7, 7}, {300, 200}},    // 0.5, shrunk
  };
  for (const auto& c : cases) {
    const RgbaImage img = gradient(c.w, c.h);
    preview.resize(c.canvas);
    preview.set_image(img);
    // The widget is shared by the cases, but set_image starts again from zoom one without pan, so
    // the steps count from 1.0. Fifteen steps in end at the 8.0 limit, and five out at 0.5.
    for (int i = 0; i < std::abs(c.steps); ++i) send_wheel(preview, QPoint(0, c.steps > 0 ? 120 : -120));
    // The start point is arbitrary, as the pan depends on the difference alone.
    if (!c.pan.isNull()) drag(preview, QPoint(100, 100), QPoint(100, 100) + c.pan);
    const Placement p = *preview.placement();
    EXPECT_TRUE(same_pixels(preview.grab().toImage(), reference_canvas(img, p, c.canvas)))
        << c.w << "x" << c.h << " at scale " << preview.state().scale;
  }
}

TEST_F(PreviewWidget, EachWheelReportIsOneStepAndDeltaZeroZoomsOut) {
  preview.set_image(gradient(8, 8));
  // An angle of 480 is four notches, yet the scale grows by one factor.
  send_wheel(preview, QPoint(0, 480));  // several notches in one report
  EXPECT_EQ(preview.state().scale, ZOOM_IN_FACTOR);
  send_wheel(preview, QPoint(0, 0));
  EXPECT_EQ(preview.state().scale, ZOOM_IN_FACTOR * ZOOM_OUT_FACTOR);
  // Gesture boundaries and a sideways tilt are not wheel turns.
  const double before = preview.state().scale;
  // These carry the same zero delta that zoomed out above, so the phase has to tell them apart.
  send_wheel(preview, QPoint(0, 0), Qt::ScrollBegin);
  send_wheel(preview, QPoint(0, 0), Qt::ScrollEnd);
  // A tilt also has a vertical delta of zero; its sideways part is what marks it.
  send_wheel(preview, QPoint(120, 0));
  EXPECT_EQ(preview.state().scale, before);
}

TEST_F(PreviewWidget, DraggingPansAndTheNextImageIsCentredAtZoomOne) {
  preview.set_image(gradient(64, 32));
  send_wheel(preview, QPoint(0, 120));
  drag(preview, QPoint(50, 50), QPoint(60, 45));
  EXPECT_EQ(preview.state().offset_x, 10);
  EXPECT_EQ(preview.state().offset_y, -5);
  preview.set_image(gradient(64, 32));
  // Centred again: (300 - 64) / 2 = 118 and (200 - 32) / 2 = 84, with the pan of (10, -5) gone.
  EXPECT_EQ(preview.placement(), (Placement{118, 84, 64, 32}));
}

TEST_F(PreviewWidget, WithoutAnImageWheelAndDragChangeNothingButThePressIsRecorded) {
  send_wheel(preview, QPoint(0, 120));
  drag(preview, QPoint(20, 30), QPoint(90, 90));
  EXPECT_EQ(preview.state().scale, 1.0);
  EXPECT_EQ(preview.state().offset_x, 0);
  // The press at (20, 30) is stored, but the move to (90, 90) is ignored; with an image it would
  // have moved the drag start along.
  EXPECT_EQ(preview.state().drag_start_x, 20);
  EXPECT_EQ(preview.state().drag_start_y, 30);
}

TEST_F(PreviewWidget, ResizingKeepsZoomAndPanAndRecentres) {
  preview.set_image(gradient(64, 32));
  send_wheel(preview, QPoint(0, 120));
  drag(preview, QPoint(0, 0), QPoint(5, 6));
  preview.resize(400, 300);
  EXPECT_EQ(preview.state().scale, ZOOM_IN_FACTOR);
  // Half the new canvas less half of the 73 x 36 image, halves rounded down, plus the pan: (169,
  // 138).
  EXPECT_EQ(preview.placement(), (Placement{200 - 36 + 5, 150 - 18 + 6, 73, 36}));
}

TEST_F(PreviewWidget, ClearingShowsOnlyTheCanvasColour) {
  preview.set_image(gradient(64, 32));
  preview.clear_image();
  EXPECT_FALSE(preview.has_image());
  // The formats may differ, since same_pixels converts both images before it compares them.
  QImage blank(preview.size(), QImage::Format_ARGB32);
  blank.fill(theme_qcolor(THEME.canvas_bg));
  EXPECT_TRUE(same_pixels(preview.grab().toImage(), blank));
}

}  // namespace
}  // namespace quibor
