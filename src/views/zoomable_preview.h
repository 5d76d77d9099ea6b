#pragma once
// The preview canvas: shows one RGBA image scaled by nearest neighbour, centred plus a pan,
// zoomed one step per wheel report and panned by dragging with the left button.
#include <QImage>
#include <QWidget>
#include <optional>

#include "codec/image.h"
#include "views/nearest_scale.h"
#include "views/preview_state.h"

namespace quibor {

// What shows behind the image's transparent texels: the canvas colour, a checkerboard under
// the image, black or white.
enum class PreviewBackground { canvas, checkerboard, black, white };

class ZoomablePreview : public QWidget {
  Q_OBJECT

 public:
  explicit ZoomablePreview(QWidget* parent = nullptr);

  // Shows `image` at zoom 1.0 and no pan. An empty image (0 x 0) counts as no image.
  void set_image(const RgbaImage& image);
  // Shows `image` in place of the one on show with zoom and pan as they are (a live preview).
  void replace_image(const RgbaImage& image);
  // Shows nothing; the canvas is blank.
  void clear_image();
  // Whether an image is on show.
  bool has_image() const { return !source_.isNull(); }

  // One zoom step in or out, as one wheel report gives; nothing while no image is shown.
  void zoom_step(bool in);
  // Back to zoom 1.0 and no pan.
  void reset_zoom();
  // What shows behind transparent texels; kept across images.
  PreviewBackground background() const { return background_; }
  void set_background(PreviewBackground background);

  // Zoom, pan and drag start as they are now.
  const PreviewState& state() const { return state_; }
  // Where the image lies on the canvas now; nothing when no image is shown.
  std::optional<Placement> placement() const;
  // Paints the canvas as it would show now into `target` (same size as the widget), drawing
  // only the visible part of the scaled image.
  void paint_canvas(QImage& target) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void draw(QPainter& painter) const;

  QImage source_;  // the image at natural size, premultiplied for drawing
  PreviewState state_;
  PreviewBackground background_ = PreviewBackground::canvas;
};

// The visible part of `source` scaled and placed by `placement` on a cw x ch canvas, as an
// image of that part's size; also gives where to draw it. Null image when nothing shows.
QImage visible_scaled_part(const QImage& source, const Placement& placement, int cw, int ch, QPoint& at);

}  // namespace quibor
