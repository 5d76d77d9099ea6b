/*
 * Checks the theme's colour texts at compile time, then hands the table out by reference.
 */
#include "views/theme.h"

namespace quibor {
namespace {

constexpr bool well_formed(ThemeColor c) {
  if (c.text.size() != 7 || c.text[0] != '#') return false;
  for (const char ch : c.text.substr(1)) {
    if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
  }
  return true;
}

constexpr bool all_well_formed(const Theme& t) {
  for (const ThemeColor c : {t.app_bg, t.panel_bg, t.frame_bd, t.list_bg, t.list_fg, t.select_bg, t.select_fg,
                             t.scroll_bg, t.scroll_trough, t.accent, t.menu_bg, t.menu_fg, t.menu_active_bg,
                             t.canvas_bg, t.button_bg, t.button_fg, t.button_active}) {
    if (!well_formed(c)) return false;
  }
  return well_formed(DISABLED_BUTTON_FG);
}
static_assert(all_well_formed(THEME), "a theme colour is not #rrggbb in lower case");
// The loop above lists the members by hand, so a colour added to Theme changes this size and stops
// the build until someone comes here to extend the list and the count.
static_assert(sizeof(Theme) == 17 * sizeof(ThemeColor), "a theme colour is missing from the check above");

}  // namespace

const Theme& theme() {
  return THEME;
}

}  // namespace quibor
