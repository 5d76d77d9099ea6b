#include "app/style.h"

#include <QFontDatabase>
#include <QFrame>
#include <QPalette>
#include <QWidget>

#include "views/qt_theme.h"
#include "views/theme.h"

namespace quibor {

namespace {

// Tk's own greyed text colour: the theme leaves disabled menu entries alone.
constexpr const char* MENU_DISABLED_FG = "#a3a3a3";

QFont first_installed(std::initializer_list<const char*> families, int point_size) {
  const QStringList installed = QFontDatabase::families();
  for (const char* family : families) {
    const QString name = QString::fromLatin1(family);
    if (installed.contains(name)) return QFont(name, point_size);
  }
  return {};
}

QString fill_theme(QString pattern) {
  for (const auto& entry : theme()) {
    pattern.replace(QLatin1Char('@') + QString::fromLatin1(entry.key.data(), static_cast<qsizetype>(entry.key.size())),
                    QString::fromLatin1(entry.color.data(), static_cast<qsizetype>(entry.color.size())));
  }
  return pattern;
}

}  // namespace

QFont default_font() {
  QFont font = first_installed({"Segoe UI", "DejaVu Sans"}, 9);
  if (font.family().isEmpty()) font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPointSize(9);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

QFont list_font() {
  QFont font = first_installed({"Consolas", "DejaVu Sans Mono"}, 10);
  if (font.family().isEmpty()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(10);
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  return font;
}

QString scroll_bar_style() {
  // Flat: the arrows are triangles of scroll_bg on the trough, like the slider.
  return fill_theme(QStringLiteral(
      "QScrollBar:vertical { background: @scroll_trough; width: 14px; margin: 14px 0 14px 0; border: none; }"
      "QScrollBar::handle:vertical { background: @scroll_bg; min-height: 20px; margin: 0 1px; border: none; }"
      "QScrollBar::handle:vertical:hover { background: @accent; }"
      "QScrollBar::add-line:vertical { background: @scroll_trough; height: 14px; border: none;"
      "  subcontrol-position: bottom; subcontrol-origin: margin; }"
      "QScrollBar::sub-line:vertical { background: @scroll_trough; height: 14px; border: none;"
      "  subcontrol-position: top; subcontrol-origin: margin; }"
      "QScrollBar::up-arrow:vertical { width: 0; height: 0; border-style: solid; border-width: 0 5px 6px 5px;"
      "  border-color: transparent transparent @scroll_bg transparent; }"
      "QScrollBar::down-arrow:vertical { width: 0; height: 0; border-style: solid; border-width: 6px 5px 0 5px;"
      "  border-color: @scroll_bg transparent transparent transparent; }"
      "QScrollBar::up-arrow:vertical:hover { border-color: transparent transparent @accent transparent; }"
      "QScrollBar::down-arrow:vertical:hover { border-color: @accent transparent transparent transparent; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
}

QString button_style() {
  // Raised with a 1-pixel border: light above and left, dark below and right.
  return fill_theme(QStringLiteral(
             "QPushButton { background: @button_bg; color: @button_fg; padding: 3px 10px;"
             "  border: 1px solid; border-color: #ffffff #8c8c8c #8c8c8c #ffffff; }"
             "QPushButton:hover { background: @button_active; color: @button_fg; }"
             "QPushButton:pressed { border-color: #8c8c8c #ffffff #ffffff #8c8c8c; }"
             "QPushButton:disabled { color: ")) +
         QString::fromLatin1(DISABLED_BUTTON_FG.data(), static_cast<qsizetype>(DISABLED_BUTTON_FG.size())) +
         QStringLiteral("; }");
}

QString menu_style() {
  return fill_theme(QStringLiteral(
             "QMenu { background: @menu_bg; color: @menu_fg; border: none; padding: 2px 0; }"
             "QMenu::item { padding: 3px 24px 3px 12px; }"
             "QMenu::item:selected { background: @menu_active_bg; color: @menu_fg; }"
             "QMenu::item:disabled { color: ")) +
         QString::fromLatin1(MENU_DISABLED_FG) +
         fill_theme(QStringLiteral("; } QMenu::separator { height: 1px; background: @frame_bd; margin: 3px 4px; }"));
}

QString list_style() {
  return fill_theme(QStringLiteral(
             "QListWidget { background: @list_bg; color: @list_fg; border: none; outline: 0;"
             "  selection-background-color: @select_bg; selection-color: @select_fg; }"
             "QListWidget::item:selected { background: @select_bg; color: @select_fg; }")) +
         scroll_bar_style();
}

void apply_panel_style(QFrame& panel) {
  panel.setFrameStyle(QFrame::Box | QFrame::Plain);
  panel.setLineWidth(1);
  QPalette pal = panel.palette();
  pal.setColor(QPalette::Window, theme_qcolor("panel_bg"));
  // A plain box frame draws its line in the foreground colour.
  pal.setColor(QPalette::WindowText, theme_qcolor("frame_bd"));
  panel.setPalette(pal);
  panel.setAutoFillBackground(true);
}

void apply_background(QWidget& widget, const char* key) {
  QPalette pal = widget.palette();
  pal.setColor(QPalette::Window, theme_qcolor(key));
  widget.setPalette(pal);
  widget.setAutoFillBackground(true);
}

void safe_config(QWidget* widget, const std::function<void(QWidget&)>& options) noexcept {
  if (widget == nullptr) return;
  try {
    options(*widget);
  } catch (...) {
    // A failed option leaves the widget as it was; nothing to report.
  }
}

}  // namespace quibor
