/*
 * Keeps one image and a view state, and paints the image scaled and placed by that state. The
 * image setters convert the caller's bytes into source_, whose being null is the one sign that
 * there is no image. Wheel, drag and zoom calls change just state_ and ask for a repaint. A paint,
 * on the widget or into a QImage, goes through draw, which fills the background, gets the
 * placement for the current widget size and scales the part that lies on the canvas. No scaled
 * copy is kept between paints.
 */
#include "views/zoomable_preview.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "views/qt_theme.h"

namespace quibor {

ZoomablePreview::ZoomablePreview(QWidget* parent) : QWidget(parent) {
  // Qt then skips erasing the widget before a paint, so draw has to cover every pixel itself; its
  // first fillRect does.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(1, 1);
}

void ZoomablePreview::set_image(const RgbaImage& image) {
  replace_image(image);
  state_.reset_view();
  update();
}

void ZoomablePreview::replace_image(const RgbaImage& image) {
  // Starting from 4ull keeps the product in 64 bits: 32768 x 32768 x 4 would wrap to 0 in 32 bits
  // and let a short buffer through. A buffer too short for its size counts as no image, which also
  // resets the view.
  if (image.width == 0 || image.height == 0 || image.pixels.size() < 4ull * image.width * image.height) {
    clear_image();
    return;
  }
  // This QImage only borrows the caller's bytes; the conversion below makes the copy that outlives
  // them.
  const QImage rgba(image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height),
                    static_cast<qsizetype>(image.width) * 4, QImage::Format_RGBA8888);
  // Converted once here, so each paint only copies 32-bit pixels.
  source_ = rgba.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  update();
}

void ZoomablePreview::clear_image() {
  source_ = QImage();
  state_.reset_view();
  update();
}

std::optional<Placement> ZoomablePreview::placement() const {
  if (!has_image()) return std::nullopt;
  return state_.placement(width(), height(), static_cast<std::uint32_t>(source_.width()),
                          static_cast<std::uint32_t>(source_.height()));
}

QImage visible_scaled_part(const QImage& source, const Placement& placement, int cw, int ch, QPoint& at) {
  const PixelRect part = visible_part(placement.x, placement.y, placement.width, placement.height, cw, ch);
  if (part.empty()) return {};
  QImage out(static_cast<int>(part.width), static_cast<int>(part.height), source.format());
  if (out.isNull()) return {};
  // PixelView carries no stride, so source must have 32-bit pixels and rows without gaps between
  // them, as source_ has.
  const PixelView src{reinterpret_cast<const std::uint32_t*>(source.constBits()),
                      static_cast<std::uint32_t>(source.width()),
                      static_cast<std::uint32_t>(source.height())};
  // QImage rows of 32-bit pixels are always 4-byte aligned, so the stride is whole pixels.
  scale_part(src, placement.width, placement.height, part, reinterpret_cast<std::uint32_t*>(out.bits()),
             static_cast<std::size_t>(out.bytesPerLine()) / 4);
  // part counts from the scaled image's corner. An 800-wide image placed at x = -100 on a 300-wide
  // canvas has its part at 100, so at.x is 0.
  at = QPoint(static_cast<int>(placement.x + part.x), static_cast<int>(placement.y + part.y));
  return out;
}

void ZoomablePreview::zoom_step(bool in) {
  if (!has_image()) return;
  state_.wheel_step(in ? 1 : -1);
  update();
}

void ZoomablePreview::reset_zoom() {
  state_.reset_view();
  update();
}

void ZoomablePreview::set_background(PreviewBackground background) {
  background_ = background;
  update();
}

namespace {

constexpr int CHECKER_SQUARE = 8;  // screen pixels

// Squares counted from the image's corner (which may lie off the canvas), so the pattern moves
// with the image; only the part inside `canvas` is painted.
void paint_checkerboard(QPainter& painter, const Placement& image, const QRect& canvas) {
  const auto clip = [](std::int64_t v, int lo, int hi) {
    return static_cast<int>(std::clamp<std::int64_t>(v, lo, hi));
  };
  // QRect takes inclusive corners, hence the - 1. An image wholly past the right edge of a
  // 100-wide canvas gives left 100 and right 99, which is empty.
  const QRect shown(QPoint(clip(image.x, 0, canvas.width()), clip(image.y, 0, canvas.height())),
                    QPoint(clip(image.x + image.width, 0, canvas.width()) - 1,
                           clip(image.y + image.height, 0, canvas.height()) - 1));
  if (shown.isEmpty()) return;
  painter.fillRect(shown, QColor(0xcc, 0xcc, 0xcc));
  const QColor light(0xff, 0xff, 0xff);
  // The first square that reaches the shown part, in squares from the image's corner.
  const std::int64_t first_row = (shown.top() - image.y) / CHECKER_SQUARE;
  // Never negative, so the division rounds down: with image.x = -20 and shown.left() = 0 it gives
  // 2, the square from -4 to 3.
  const std::int64_t first_col = (shown.left() - image.x) / CHECKER_SQUARE;
  for (std::int64_t row = first_row; image.y + row * CHECKER_SQUARE <= shown.bottom(); ++row) {
    // White squares are those whose row and column add up to an even number: with first_col 2, row
    // 1 starts at column 3 and goes on by twos.
    for (std::int64_t col = first_col + ((first_col + row) % 2 == 0 ? 0 : 1);
         image.x + col * CHECKER_SQUARE <= shown.right(); col += 2) {
      const QRect square(static_cast<int>(image.x + col * CHECKER_SQUARE),
                         static_cast<int>(image.y + row * CHECKER_SQUARE), CHECKER_SQUARE, CHECKER_SQUARE);
      painter.fillRect(square & shown, light);
    }
  }
}

}  // namespace

void ZoomablePreview::draw(QPainter& painter) const {
  const QColor fill = background_ == PreviewBackground::black   ? QColor(Qt::black)
                      : background_ == PreviewBackground::white ? QColor(Qt::white)
                                                                : theme_qcolor(THEME.canvas_bg);
  painter.fillRect(rect(), fill);
  const auto where = placement();
  // A canvas not laid out yet draws no image; the next resize does.
  if (!where || width() <= 1 || height() <= 1) return;
  if (background_ == PreviewBackground::checkerboard) paint_checkerboard(painter, *where, rect());
  QPoint at;
  const QImage part = visible_scaled_part(source_, *where, width(), height(), at);
  if (!part.isNull()) painter.drawImage(at, part);
}

void ZoomablePreview::paint_canvas(QImage& target) const {
  QPainter painter(&target);
  draw(painter);
}

void ZoomablePreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  draw(painter);
}

void ZoomablePreview::wheelEvent(QWheelEvent* event) {
  // Accepted even without an image, so the wheel does not go on to a parent widget.
  event->accept();
  if (!has_image()) return;
  const QPoint delta = event->angleDelta();
  // Gesture boundaries and sideways tilts are not wheel turns; every other report is one step.
  const bool boundary =
      (event->phase() == Qt::ScrollBegin || event->phase() == Qt::ScrollEnd) && delta.isNull();
  if (boundary || (delta.y() == 0 && delta.x() != 0)) return;
  state_.wheel_step(delta.y());
  update();
}

void ZoomablePreview::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  state_.start_drag(pos.x(), pos.y());
}

void ZoomablePreview::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || !has_image()) return;
  const QPoint pos = event->position().toPoint();
  // Each move pans by the distance since the previous one: a press at x = 10 and moves to 15 and
  // 18 add 5, then 3.
  state_.drag_to(pos.x(), pos.y());
  update();
}

}  // namespace quibor
