/*
 * Keeps one image converted for drawing together with a PreviewState, and paints that image scaled
 * on a plain canvas. The input handlers change only the state and ask for a repaint; draw() then
 * takes the current rectangle from placement() and scales just the part that shows. Paint events
 * and paint_canvas() share draw(), so an off-screen picture takes the same path as the widget.
 */
#include "views/zoomable_preview.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include "views/qt_theme.h"

namespace quibor {

ZoomablePreview::ZoomablePreview(QWidget* parent) : QWidget(parent) {
  // draw() fills the whole canvas first, so Qt need not erase the background before a paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(1, 1);
}

void ZoomablePreview::set_image(const RgbaImage& image) {
  replace_image(image);
  state_.reset_view();
  update();
}

void ZoomablePreview::replace_image(const RgbaImage& image) {
  // The 4ull factor makes the product 64-bit before it is compared. A buffer that is too short
  // counts as no image, because the QImage below reads straight from it.
  if (image.width == 0 || image.height == 0 || image.pixels.size() < 4ull * image.width * image.height) {
    clear_image();
    return;
  }
  // This only wraps the caller's pixels; the conversion below makes the copy that outlives them.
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
  // The output point stays unset when nothing shows, so callers test the image before using it.
  if (part.empty()) return {};
  QImage out(static_cast<int>(part.width), static_cast<int>(part.height), source.format());
  if (out.isNull()) return {};
  const PixelView src{reinterpret_cast<const std::uint32_t*>(source.constBits()),
                      static_cast<std::uint32_t>(source.width()),
                      static_cast<std::uint32_t>(source.height())};
  // QImage rows of 32-bit pixels are always 4-byte aligned, so the stride is whole pixels.
  scale_part(src, placement.width, placement.height, part, reinterpret_cast<std::uint32_t*>(out.bits()),
             static_cast<std::size_t>(out.bytesPerLine()) / 4);
  // An image placed at x = -50 whose visible part starts at its column 50 is drawn at canvas x 0.
  at = QPoint(static_cast<int>(placement.x + part.x), static_cast<int>(placement.y + part.y));
  return out;
}

void ZoomablePreview::draw(QPainter& painter) const {
  painter.fillRect(rect(), theme_qcolor(THEME.canvas_bg));
  const auto where = placement();
  // A canvas not laid out yet draws no image; the next resize does.
  if (!where || width() <= 1 || height() <= 1) return;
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
  // Recorded even with no image on show; only the moves need one.
  state_.start_drag(pos.x(), pos.y());
}

void ZoomablePreview::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || !has_image()) return;
  const QPoint pos = event->position().toPoint();
  state_.drag_to(pos.x(), pos.y());
  update();
}

}  // namespace quibor
