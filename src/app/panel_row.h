#pragma once
// `main`, the frame that holds the three panels side by side, and the arithmetic that places them.
#include <QRect>
#include <QSize>
#include <QWidget>
#include <array>

namespace quibor {

inline constexpr int OUTER_MARGIN = 6;  // around `main`, and half the gap between panels
inline constexpr std::array<int, 3> PANEL_WEIGHTS{4, 2, 4};

// The three panels' rectangles inside `main` of the given size: columns in the ratio 4 : 2 : 4
// after a 6-pixel margin on each side, each panel its column less 6 pixels towards each
// neighbour, so neighbouring panels lie 12 pixels apart. A panel narrower than `least` (its
// least width) in that share takes its least, and the others share the rest by their weights, as
// long as all three leasts fit.
std::array<QRect, 3> panel_geometry(QSize main_size, std::array<int, 3> least = {});

// `main`: lays its three panels out by panel_geometry whenever its size or a panel's least width
// changes (new rows in the list, a bar placed).
class PanelRow : public QWidget {
 public:
  using QWidget::QWidget;
  std::array<QWidget*, 3> panels{};

  // Lays the panels out again, for their least widths now.
  void lay_out();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
};

}  // namespace quibor
