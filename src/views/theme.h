#pragma once
// The colour theme of the window. No Qt here, so the table is checked without a display.
#include <string_view>

namespace quibor {

// A theme colour: "#" and six lower-case hexadecimal digits. Code names each by its key as a
// member of THEME, so a misspelt key does not compile.
struct ThemeColor {
  std::string_view text;
};

struct Theme {
  ThemeColor app_bg{"#f2f2f2"};
  ThemeColor panel_bg{"#ffffff"};
  ThemeColor frame_bd{"#828790"};
  ThemeColor list_bg{"#ffffff"};
  ThemeColor list_fg{"#202020"};
  ThemeColor select_bg{"#0078d7"};
  ThemeColor select_fg{"#ffffff"};
  ThemeColor scroll_bg{"#d9d9d9"};
  ThemeColor scroll_trough{"#f2f2f2"};
  ThemeColor accent{"#0078d7"};
  ThemeColor menu_bg{"#ffffff"};
  ThemeColor menu_fg{"#202020"};
  ThemeColor menu_active_bg{"#dbe9f7"};
  ThemeColor canvas_bg{"#1e1e1e"};
  ThemeColor button_bg{"#ffffff"};
  ThemeColor button_fg{"#202020"};
  ThemeColor button_active{"#f5f5f5"};
};

inline constexpr Theme THEME{};

// Text colour of a disabled button.
inline constexpr ThemeColor DISABLED_BUTTON_FG{"#777777"};

// The whole table.
const Theme& theme();

}  // namespace quibor
