#pragma once
// Keeping top-level windows within the room their screen offers, the window manager's frame
// included: the main window, and every dialog before it shows.
#include <QMargins>
#include <QSize>

class QWidget;

namespace quibor {

// The frame a window manager puts around a top-level window. Measured from the first window
// that shows one; until then a guess, so a dialog fitted before it shows leaves room for it.
QMargins window_frame();
// Records the frame of `shown`, a visible top-level window, when it has one.
void note_window_frame(const QWidget& shown);
// Test seam: the frame to assume from now on, never measured (tests run without a window manager).
void set_window_frame(QMargins frame);

// The size a top-level window on the screen of `widget` (or the primary screen) may take, its
// frame left out: at a scale factor of 2, a 1280 x 800 screen less a 30-pixel title bar gives
// 640 x 370 less the frame's sides.
QSize window_room(const QWidget* widget);

// Shrinks `top` to fit window_room, as far as its minimum size allows, and moves it so that its
// frame lies on the screen.
void fit_to_screen(QWidget& top);

}  // namespace quibor

namespace quibor {

// Fits every dialog the application shows (file dialogs, the colour chooser, message boxes, the
// choosers) as it shows, and again once the window manager has framed it. Installed once.
void install_screen_fitter();

}  // namespace quibor
