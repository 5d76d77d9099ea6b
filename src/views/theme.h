#pragma once
// The colour theme of the window, as "#rrggbb" texts by key. No Qt here, so the table is
// checked without a display.
#include <array>
#include <string_view>

namespace quibor {

struct ThemeColor {
  std::string_view key;
  std::string_view color;  // "#rrggbb", lower case
};

inline constexpr std::array<ThemeColor, 17> THEME{{
    {"app_bg", "#f2f2f2"},
    {"panel_bg", "#ffffff"},
    {"frame_bd", "#828790"},
    {"list_bg", "#ffffff"},
    {"list_fg", "#202020"},
    {"select_bg", "#0078d7"},
    {"select_fg", "#ffffff"},
    {"scroll_bg", "#d9d9d9"},
    {"scroll_trough", "#f2f2f2"},
    {"accent", "#0078d7"},
    {"menu_bg", "#ffffff"},
    {"menu_fg", "#202020"},
    {"menu_active_bg", "#dbe9f7"},
    {"canvas_bg", "#1e1e1e"},
    {"button_bg", "#ffffff"},
    {"button_fg", "#202020"},
    {"button_active", "#f5f5f5"},
}};

// Text colour of a disabled button.
inline constexpr std::string_view DISABLED_BUTTON_FG = "#777777";

// The whole table.
const std::array<ThemeColor, 17>& theme();

// The colour text of `key`, "#rrggbb". Throws std::out_of_range for a key not in THEME.
std::string_view theme_color(std::string_view key);

}  // namespace quibor
