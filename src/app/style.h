#pragma once
// Fonts, widget styles and safe_config: how the theme is put on the widgets.
#include <QFont>
#include <QString>
#include <functional>

class QFrame;
class QWidget;

namespace quibor {

// "Segoe UI" 9 pt, or DejaVu Sans 9 pt (then any sans serif) where it is not installed.
QFont default_font();
// "Consolas" 10 pt, or DejaVu Sans Mono 10 pt (then the system's fixed font); always fixed pitch.
QFont list_font();

// Style sheets built from THEME.
QString scroll_bar_style();
QString button_style();
QString menu_style();
QString list_style();

// Panel style: background panel_bg and a 1-pixel border line in frame_bd.
void apply_panel_style(QFrame& panel);
// A plain background colour of theme key `key`, painted by the widget itself.
void apply_background(QWidget& widget, const char* key);

// Sets options on `widget` through `options`; does nothing for an absent widget, and swallows
// any failure so that an option the platform lacks leaves the widget as it was.
void safe_config(QWidget* widget, const std::function<void(QWidget&)>& options) noexcept;

}  // namespace quibor
