#include "views/qt_theme.h"

#include "views/theme.h"

namespace quibor {

QString theme_text(std::string_view key) {
  const std::string_view text = theme_color(key);
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QColor theme_qcolor(std::string_view key) {
  return QColor::fromString(theme_text(key));
}

}  // namespace quibor
