/*
 * Turns the theme's colours into fonts, style sheets, palettes and a flat scroll bar style.
 * make_scroll_bar_style creates a style that apply_scroll_bar_style can then set on several bars;
 * the other functions stand on their own. Style sheets and palettes take the colours at the moment
 * of the call, while scroll bars read theme() at each paint. Lists also get a delegate that drops
 * the focus mark and lets a TextureList adjust the text of its rows.
 */
#include "app/style.h"

#include <QFontDatabase>
#include <QFrame>
#include <QListWidget>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QWidget>
#include <algorithm>

#include "views/qt_theme.h"
#include "views/texture_list.h"
#include "views/theme.h"

namespace quibor {

namespace {

constexpr int SCROLL_BAR_WIDTH = 14;

// Tk's own greyed text colour: the theme leaves disabled menu entries alone.
constexpr const char* MENU_DISABLED_FG = "#a3a3a3";

// The order of `families` is the order of preference. Names are compared exactly, case included,
// with those in the font database; when none matches, a default-constructed QFont is returned.
QFont first_installed(std::initializer_list<const char*> families, int point_size) {
  const QStringList installed = QFontDatabase::families();
  for (const char* family : families) {
    const QString name = QString::fromLatin1(family);
    if (installed.contains(name)) return QFont(name, point_size);
  }
  return {};
}

// Draws scroll bars flat in the theme's colours; everything else as the base style.
class FlatScrollBarStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_ScrollBarExtent) return SCROLL_BAR_WIDTH;
    // The handle never gets shorter than the bar is wide, so it can still be grabbed in a very
    // long list.
    if (metric == PM_ScrollBarSliderMin) return SCROLL_BAR_WIDTH;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // Other controls may come with an option of another type, for which the cast gives null; they
    // go to the base style untouched.
    if (control != CC_ScrollBar || bar == nullptr) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    // draw_arrow changes the pen, brush and antialiasing; restore() at the end gives the caller
    // its painter back as it was.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(bar->rect, theme_qcolor(theme().scroll_trough));
    const bool vertical = bar->orientation == Qt::Vertical;
    for (const SubControl part : {SC_ScrollBarSubLine, SC_ScrollBarAddLine, SC_ScrollBarSlider}) {
      // The base style decides where each part lies. A part it gives no room, such as an arrow
      // button it does not have, is empty and skipped.
      const QRect r = subControlRect(CC_ScrollBar, bar, part, widget);
      if (r.isEmpty()) continue;
      // Only the part under the pointer takes the accent colour, not the whole bar.
      const bool hot = (bar->state & State_MouseOver) && (bar->activeSubControls & part);
      const QColor color = theme_qcolor(hot ? theme().accent : theme().scroll_bg);
      if (part == SC_ScrollBarSlider) {
        // The handle is drawn one pixel in from each long side, so a 14-pixel bar shows a 12-pixel
        // handle with the trough at its edges.
        painter->fillRect(vertical ? r.adjusted(1, 0, -1, 0) : r.adjusted(0, 1, 0, -1), color);
      } else {
        draw_arrow(*painter, r, vertical, part == SC_ScrollBarSubLine, color);
      }
    }
    painter->restore();
  }

 private:
  // A triangle pointing up or left (`back`), or down or right.
  static void draw_arrow(QPainter& painter, const QRect& r, bool vertical, bool back, const QColor& color) {
    // For a 14 x 14 button, `half` is 5: the base is 10 pixels across, and tip and base lie 3
    // pixels either side of the centre. The lower limit of 2 keeps a triangle visible in a very
    // small button.
    const int half = std::max(2, std::min(r.width(), r.height()) / 2 - 2);
    const int cx = r.left() + r.width() / 2;
    const int cy = r.top() + r.height() / 2;
    const int along = vertical ? cy : cx;
    const int tip = back ? along - half / 2 - 1 : along + half / 2 + 1;
    const int base = back ? along + half / 2 + 1 : along - half / 2 - 1;
    // Points are worked out as a position along the bar and one across it; this swaps them for a
    // vertical bar, so one set of sums serves both directions.
    const auto at = [&](int a, int across) { return vertical ? QPoint(across, a) : QPoint(a, across); };
    const int mid = vertical ? cx : cy;
    const QPoint points[3] = {at(tip, mid), at(base, mid - half), at(base, mid + half)};
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.drawPolygon(points, 3);
  }
};

// Leaves the keyboard-active row unmarked: no focus frame around it.
class NoFocusMarkDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // The base call has to come first: it fills in the text from the model, and would overwrite a
    // text set before it.
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;
    // The texture list draws its rows with the column gaps it can spare taken out.
    if (const auto* list = qobject_cast<const TextureList*>(parent()))
      option->text = list->shown_text(option->text);
  }
};

}  // namespace

QFont default_font() {
  QFont font = first_installed({"Segoe UI", "DejaVu Sans"}, 9);
  if (font.family().isEmpty()) font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  // Size and hint are set whichever font was found, since a default or system font brings its own
  // size.
  font.setPointSize(9);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

QFont list_font() {
  QFont font = first_installed({"Consolas", "DejaVu Sans Mono"}, 10);
  if (font.family().isEmpty()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(10);
  // Hint and fixed pitch steer Qt's font matching to a monospaced face; rows padded with spaces
  // line up only in such a font.
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  return font;
}

QString button_style() {
  // Raised with a 1-pixel border: light above and left, dark below and right.
  const Theme& t = theme();
  // The border colours run top, right, bottom, left; the pressed rule swaps light and dark, so the
  // button looks sunk. The single arg() call replaces %1 to %5 in the order of its arguments, so a
  // new colour belongs at the end of that list.
  return QStringLiteral(
             "QPushButton { background: %1; color: %2; padding: 3px 10px;"
             "  border: 1px solid; border-color: #ffffff #8c8c8c #8c8c8c #ffffff; }"
             "QPushButton:hover { background: %3; color: %2; }"
             "QPushButton:pressed { border-color: #8c8c8c #ffffff #ffffff #8c8c8c; }"
             "QPushButton:focus { border-color: %5; }"
             "QPushButton:disabled { color: %4; }")
      .arg(theme_text(t.button_bg), theme_text(t.button_fg), theme_text(t.button_active),
           theme_text(DISABLED_BUTTON_FG), theme_text(t.accent));
}

QString menu_style() {
  const Theme& t = theme();
  return QStringLiteral(
             "QMenu { background: %1; color: %2; border: none; padding: 2px 0; }"
             "QMenu::item { padding: 3px 40px 3px 12px; }"
             "QMenu::item:selected { background: %3; color: %2; }"
             "QMenu::item:disabled { color: %4; }"
             " QMenu::separator { height: 1px; background: %5; margin: 3px 4px; }")
      .arg(theme_text(t.menu_bg), theme_text(t.menu_fg), theme_text(t.menu_active_bg),
           QString::fromLatin1(MENU_DISABLED_FG), theme_text(t.frame_bd));
}

// QWidget::setStyle does not take ownership, so `owner` deletes the style and has to outlive the
// bars that use it.
QStyle* make_scroll_bar_style(QObject* owner) {
  auto* style = new FlatScrollBarStyle;
  style->setParent(owner);
  return style;
}

void apply_scroll_bar_style(QScrollBar& bar, QStyle* style) {
  // With hover events on, the bar repaints as the pointer enters and leaves, which the accent
  // colour in drawComplexControl depends on.
  bar.setAttribute(Qt::WA_Hover);
  bar.setStyle(style);
}

void apply_list_style(QListWidget& list) {
  QPalette pal = list.palette();
  // The Disabled group is not touched, so a disabled list keeps the colours it had there.
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(group, QPalette::Base, theme_qcolor(theme().list_bg));
    pal.setColor(group, QPalette::Text, theme_qcolor(theme().list_fg));
    pal.setColor(group, QPalette::Highlight, theme_qcolor(theme().select_bg));
    pal.setColor(group, QPalette::HighlightedText, theme_qcolor(theme().select_fg));
  }
  list.setPalette(pal);
  list.setFrameShape(QFrame::NoFrame);
  // A view does not delete its old delegate, so without this test each further call would leave
  // one more behind. The delegate's parent is the list, which both deletes it and is what
  // initStyleOption looks at to recognise a TextureList.
  if (dynamic_cast<NoFocusMarkDelegate*>(list.itemDelegate()) == nullptr) {
    list.setItemDelegate(new NoFocusMarkDelegate(&list));
  }
}

void apply_panel_style(QFrame& panel) {
  panel.setFrameStyle(QFrame::Box | QFrame::Plain);
  panel.setLineWidth(1);
  QPalette pal = panel.palette();
  pal.setColor(QPalette::Window, theme_qcolor(theme().panel_bg));
  // A plain box frame draws its line in the foreground colour.
  pal.setColor(QPalette::WindowText, theme_qcolor(theme().frame_bd));
  panel.setPalette(pal);
  // A child widget does not paint its Window colour by default; without this the panel colour
  // would not show.
  panel.setAutoFillBackground(true);
}

void apply_background(QWidget& widget, ThemeColor color) {
  QPalette pal = widget.palette();
  pal.setColor(QPalette::Window, theme_qcolor(color));
  widget.setPalette(pal);
  widget.setAutoFillBackground(true);
}

// Exceptions of any type stop here, as one leaving a noexcept function would end the program. An
// empty `options` throws std::bad_function_call when called, and that is swallowed too.
void safe_config(QWidget* widget, const std::function<void(QWidget&)>& options) noexcept {
  if (widget == nullptr) return;
  try {
    options(*widget);
  } catch (...) {
    // A failed option leaves the widget as it was; nothing to report.
  }
}

}  // namespace quibor
