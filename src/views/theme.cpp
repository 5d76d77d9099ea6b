#include "views/theme.h"

#include <stdexcept>
#include <string>

namespace quibor {

const std::array<ThemeColor, 17>& theme() {
  return THEME;
}

std::string_view theme_color(std::string_view key) {
  for (const auto& entry : THEME) {
    if (entry.key == key) return entry.color;
  }
  throw std::out_of_range("no theme colour named " + std::string(key));
}

}  // namespace quibor
