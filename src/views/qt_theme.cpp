/*
 * Converts theme colours to Qt values; theme_qcolor() parses the string that theme_text() builds.
 */
#include "views/qt_theme.h"

namespace quibor {

QString theme_text(ThemeColor color) {
  return QString::fromLatin1(color.text.data(), static_cast<qsizetype>(color.text.size()));
}

QColor theme_qcolor(ThemeColor color) {
  return QColor::fromString(theme_text(color));
}

}  // namespace quibor
