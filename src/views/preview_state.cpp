/*
 * Turns wheel and drag input into a clamped zoom and a pan in canvas pixels, which placement()
 * combines with the canvas and image sizes.
 */
#include "views/preview_state.h"

#include <algorithm>

namespace quibor {

void PreviewState::reset_view() {
  scale = 1.0;
  offset_x = 0;
  offset_y = 0;
}

void PreviewState::zoom_by(double factor) {
  // The clamp stops a step at the limit: from 7.5, one step in gives 8.0, not 8.625.
  scale = std::max(MIN_SCALE, std::min(MAX_SCALE, scale * factor));
}

void PreviewState::wheel_step(int delta) {
  zoom_by(delta > 0 ? ZOOM_IN_FACTOR : ZOOM_OUT_FACTOR);
}

void PreviewState::button_step(int button) {
  zoom_by(button == WHEEL_UP_BUTTON ? ZOOM_IN_FACTOR : ZOOM_OUT_FACTOR);
}

void PreviewState::start_drag(int x, int y) {
  drag_start_x = x;
  drag_start_y = y;
}

void PreviewState::drag_to(int x, int y) {
  offset_x += x - drag_start_x;
  offset_y += y - drag_start_y;
  // Moving the start point makes the next call add only newer motion; otherwise the same distance
  // would count again.
  start_drag(x, y);
}

std::int64_t scaled_length(std::uint32_t length, double scale) {
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(static_cast<double>(length) * scale));
}

Placement PreviewState::placement(int cw, int ch, std::uint32_t img_w, std::uint32_t img_h) const {
  Placement p;
  p.width = scaled_length(img_w, scale);
  p.height = scaled_length(img_h, scale);
  p.x = cw / 2 - p.width / 2 + offset_x;
  p.y = ch / 2 - p.height / 2 + offset_y;
  return p;
}

}  // namespace quibor
