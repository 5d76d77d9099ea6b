#pragma once
// Fonts, widget styles and safe_config: how the theme is put on the widgets.
#include <QFont>
#include <QString>
#include <functional>

#include "views/theme.h"

class QFrame;
class QListWidget;
class QObject;
class QScrollBar;
class QStyle;
class QWidget;

namespace quibor {

// "Segoe UI" 9 pt, or DejaVu Sans 9 pt (then any sans serif) where it is not installed.
QFont default_font();
// "Consolas" 10 pt, or DejaVu Sans Mono 10 pt (then the system's fixed font); always fixed pitch.
QFont list_font();

// Style sheets built from THEME.
QString button_style();
QString menu_style();

// The scroll bar style: flat, slider and arrow triangles in scroll_bg on a scroll_trough
// trough, accent under the pointer. Owned by `owner`; put it on a bar with apply_scroll_bar_style.
QStyle* make_scroll_bar_style(QObject* owner);
void apply_scroll_bar_style(QScrollBar& bar, QStyle* style);

// List colours: list_bg, list_fg, select_bg and select_fg whether or not the list has the focus,
// and no marking of the keyboard-active row.
void apply_list_style(QListWidget& list);

// Panel style: background panel_bg and a 1-pixel border line in frame_bd.
void apply_panel_style(QFrame& panel);
// A plain background of a theme colour, painted by the widget itself.
void apply_background(QWidget& widget, ThemeColor color);

// Sets options on `widget` through `options`; does nothing for an absent widget, and swallows
// any failure so that an option the platform lacks leaves the widget as it was.
void safe_config(QWidget* widget, const std::function<void(QWidget&)>& options) noexcept;

}  // namespace quibor
