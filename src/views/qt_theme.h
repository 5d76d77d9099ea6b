#pragma once
// THEME colours as Qt values.
#include <QColor>
#include <QString>

#include "views/theme.h"

namespace quibor {

QColor theme_qcolor(ThemeColor color);

// The colour's text, "#rrggbb", for style sheets.
QString theme_text(ThemeColor color);

}  // namespace quibor
