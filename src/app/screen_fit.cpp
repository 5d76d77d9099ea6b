#include "app/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace quibor {

namespace {

// A title bar and thin sides, as most window managers draw them, until one is measured.
constexpr QMargins GUESSED_FRAME{4, 30, 4, 4};

QMargins& frame() {
  static QMargins measured = GUESSED_FRAME;
  return measured;
}

bool& frame_pinned() {
  static bool pinned = false;
  return pinned;
}

const QScreen* screen_of(const QWidget* widget) {
  if (widget != nullptr && widget->screen() != nullptr) return widget->screen();
  return QGuiApplication::primaryScreen();
}

}  // namespace

QMargins window_frame() {
  return frame();
}

void note_window_frame(const QWidget& shown) {
  if (frame_pinned() || !shown.isVisible() || !shown.isWindow()) return;
  const QRect outer = shown.frameGeometry();
  const QRect inner = shown.geometry();
  const QMargins measured(inner.left() - outer.left(), inner.top() - outer.top(),
                          outer.right() - inner.right(), outer.bottom() - inner.bottom());
  // No frame yet (not mapped, or no window manager): keep what we have.
  if (measured.isNull()) return;
  frame() = measured;
}

void set_window_frame(QMargins margins) {
  frame() = margins;
  frame_pinned() = true;
}

QSize window_room(const QWidget* widget) {
  const QScreen* screen = screen_of(widget);
  if (screen == nullptr) return {640, 400};
  const QMargins f = frame();
  return screen->availableGeometry().size() - QSize(f.left() + f.right(), f.top() + f.bottom());
}

void fit_to_screen(QWidget& top) {
  const QScreen* screen = screen_of(&top);
  if (screen == nullptr) return;
  const QSize room = window_room(&top);
  const QSize wanted = top.size().boundedTo(room).expandedTo(top.minimumSize());
  if (wanted != top.size()) top.resize(wanted);
  const QRect area = screen->availableGeometry();
  const QMargins f = frame();
  const QRect outer = top.geometry().marginsAdded(f);
  const int dx = std::max(area.left() - outer.left(), std::min(0, area.right() - outer.right()));
  const int dy = std::max(area.top() - outer.top(), std::min(0, area.bottom() - outer.bottom()));
  const QPoint at = top.pos() + QPoint(dx, dy);
  if (top.isVisible() && at != top.pos()) top.move(at);
}

}  // namespace quibor

#include <QColorDialog>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTreeView>

namespace quibor {

namespace {

// The colour chooser is taller than a 2x screen offers: without its custom colours (a second
// palette that this program never fills) it fits, and every control left is whole.
void fit_colour_dialog(QColorDialog& dialog) {
  if (dialog.minimumSizeHint().height() <= window_room(&dialog).height()) return;
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    if (!label->text().remove(QLatin1Char('&')).startsWith(QLatin1String("Custom colors"))) continue;
    label->hide();
    if (label->buddy() != nullptr) label->buddy()->hide();
  }
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (button->text().remove(QLatin1Char('&')).startsWith(QLatin1String("Add to Custom"))) button->hide();
  }
  // The hue and saturation field may shrink: it is drawn to the size it is given.
  const int short_by = dialog.minimumSizeHint().height() - window_room(&dialog).height();
  // The dialog keeps its size hint (a fixed-size layout): give the two fields a lower one.
  for (QWidget* child : dialog.findChildren<QWidget*>()) {
    const char* kind = child->metaObject()->className();
    if (short_by <= 0 || (qstrcmp(kind, "QColorPicker") != 0 && qstrcmp(kind, "QColorLuminancePicker") != 0))
      continue;
    const QSize hint = child->size().expandedTo(child->sizeHint());
    child->setFixedSize(hint.width(), std::max(hint.height() / 2, hint.height() - short_by));
  }
  if (dialog.layout() != nullptr) dialog.layout()->activate();
  dialog.adjustSize();
}

// The file dialog's detail columns (size, type, date) take their width, the name the rest.
void fit_file_dialog(QFileDialog& dialog) {
  for (QTreeView* view : dialog.findChildren<QTreeView*>()) {
    QHeaderView* header = view->header();
    if (header == nullptr || header->count() < 2) continue;
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int i = 1; i < header->count(); ++i) header->setSectionResizeMode(i, QHeaderView::ResizeToContents);
  }
}

class ScreenFitter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show && event->type() != QEvent::Move) return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (dialog == nullptr || !dialog->isWindow()) return false;
    if (event->type() == QEvent::Move) note_window_frame(*dialog);
    if (auto* colours = qobject_cast<QColorDialog*>(dialog);
        colours != nullptr && event->type() == QEvent::Show) {
      fit_colour_dialog(*colours);
    }
    if (auto* files = qobject_cast<QFileDialog*>(dialog); files != nullptr && event->type() == QEvent::Show) {
      fit_file_dialog(*files);
    }
    fit_to_screen(*dialog);
    return false;
  }
};

}  // namespace

void install_screen_fitter() {
  static ScreenFitter* fitter = nullptr;
  if (fitter != nullptr || QCoreApplication::instance() == nullptr) return;
  fitter = new ScreenFitter(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(fitter);
}

}  // namespace quibor
