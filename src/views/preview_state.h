#pragma once
// Zoom, pan and placement of the preview as a plain value, so the view math is tested
// without widgets.
#include <cstdint>

namespace quibor {

inline constexpr double ZOOM_IN_FACTOR = 1.15;
// The inverse of 1.15 as the program has always stored it.
inline constexpr double ZOOM_OUT_FACTOR = 0.8695652173913044;
inline constexpr double MIN_SCALE = 0.5;
inline constexpr double MAX_SCALE = 8.0;
// Window systems that report the wheel as buttons: 4 is up, 5 (or any other) is down.
inline constexpr int WHEEL_UP_BUTTON = 4;

// Where the scaled image lies on the canvas: top-left corner and size, in canvas pixels.
struct Placement {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  friend bool operator==(const Placement&, const Placement&) = default;
};

struct PreviewState {
  double scale = 1.0;  // screen pixels per image pixel
  int offset_x = 0;    // pan, positive to the right
  int offset_y = 0;    // pan, positive downwards
  int drag_start_x = 0;
  int drag_start_y = 0;

  // Back to zoom 1.0 and no pan; the drag start point is kept.
  void reset_view();
  // One zoom step for a wheel report with a signed delta: in when delta > 0, out otherwise.
  void wheel_step(int delta);
  // One zoom step for a wheel reported as a button: in for button 4, out for any other.
  void button_step(int button);
  // Records the pointer position (canvas pixels) where a drag starts.
  void start_drag(int x, int y);
  // Moves the pan by the pointer's motion since the last start point, which becomes (x, y).
  void drag_to(int x, int y);
  // Placement of an img_w x img_h image on a cw x ch canvas at the current zoom and pan.
  // The scaled size is max(1, size * scale truncated); the image's centre sits at the canvas
  // centre plus the pan.
  Placement placement(int cw, int ch, std::uint32_t img_w, std::uint32_t img_h) const;

 private:
  void zoom_by(double factor);
};

// max(1, length * scale truncated toward zero).
std::int64_t scaled_length(std::uint32_t length, double scale);

}  // namespace quibor
