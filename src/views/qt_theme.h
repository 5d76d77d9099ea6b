#pragma once
// THEME colours as Qt values.
#include <QColor>
#include <QString>
#include <string_view>

namespace quibor {

// The theme colour of `key` (see THEME). Throws std::out_of_range for an unknown key.
QColor theme_qcolor(std::string_view key);

// The theme colour text of `key`, "#rrggbb", for style sheets.
QString theme_text(std::string_view key);

}  // namespace quibor
