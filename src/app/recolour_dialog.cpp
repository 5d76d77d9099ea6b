/*
 * Lets the user set a hue turn and two factors and choose between one texture and all of them,
 * reporting each change while the dialog is open. Every value has a slider and a number field tied
 * together by add_value; the field holds the value and the slider follows. A change in a field or
 * in the texture choice goes through report, which passes a fresh choice() to the callback. After
 * acceptance the caller reads choice() once more for the final options.
 */
#include "app/recolour_dialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace quibor {

namespace {

constexpr double HUE_LIMIT = 180.0;         // degrees either way
constexpr double FACTOR_LIMIT = 4.0;        // past this, every colour is white or fully saturated
constexpr double FACTOR_STEPS = 100.0;      // slider steps per unit of a factor
constexpr double FACTOR_FIELD_STEP = 0.05;  // one arrow key in a factor's field
constexpr int SLIDER_WIDTH = 240;

}  // namespace

RecolorDialog::RecolorDialog(const QString& texture, std::function<void(const RecolorOptions&)> changed,
                             QWidget* parent)
    : QDialog(parent), changed_(std::move(changed)) {
  setWindowTitle(QStringLiteral("Recolour"));
  auto* layout = new QVBoxLayout(this);
  auto* values = new QGridLayout;
  layout->addLayout(values);
  hue_ = add_value(*values, QStringLiteral("&Hue (degrees)"), -HUE_LIMIT, HUE_LIMIT, 0.0, 1, 1.0);
  saturation_ =
      add_value(*values, QStringLiteral("&Saturation (factor)"), 0.0, FACTOR_LIMIT, 1.0, 2, FACTOR_STEPS);
  lightness_ =
      add_value(*values, QStringLiteral("&Lightness (factor)"), 0.0, FACTOR_LIMIT, 1.0, 2, FACTOR_STEPS);

  auto* which = new QGroupBox(QStringLiteral("Textures"), this);
  auto* which_layout = new QVBoxLayout(which);
  this_one_ = new QRadioButton(QStringLiteral("&This one (%1)").arg(texture), which);
  all_ = new QRadioButton(QStringLiteral("&All textures"), which);
  this_one_->setChecked(true);
  which_layout->addWidget(this_one_);
  which_layout->addWidget(all_);
  layout->addWidget(which);
  // The two radio buttons exclude each other, so all_ toggles whichever one is picked, and one
  // connection gives one report per change. It is made after the first setChecked, so building the
  // dialog reports nothing.
  connect(all_, &QRadioButton::toggled, this, [this] { report(); });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  hue_.field->setFocus();
}

// The slider counts whole steps, scale of them per unit: a factor from 0 to 4 at scale 100 runs
// from 0 to 400 and starts at 100 for 1.0. Start values are set before the signals are connected,
// so they cause no report.
RecolorDialog::Value RecolorDialog::add_value(QGridLayout& grid, const QString& label, double low,
                                              double high, double start, int decimals, double scale) {
  Value v;
  v.scale = scale;
  v.slider = new QSlider(Qt::Horizontal, this);
  v.slider->setRange(static_cast<int>(std::lround(low * scale)), static_cast<int>(std::lround(high * scale)));
  v.slider->setValue(static_cast<int>(std::lround(start * scale)));
  v.slider->setMinimumWidth(SLIDER_WIDTH);
  v.slider->setAccessibleName(label);
  // Tab goes from number field to number field; a slider is for the mouse (its field takes the
  // arrow keys).
  v.slider->setFocusPolicy(Qt::ClickFocus);
  v.field = new QDoubleSpinBox(this);
  v.field->setRange(low, high);
  v.field->setDecimals(decimals);
  // A scale above 1 marks a factor, which moves by 0.05; the hue, at scale 1, moves by a whole
  // degree.
  v.field->setSingleStep(scale > 1.0 ? FACTOR_FIELD_STEP : 1.0);
  v.field->setValue(start);
  v.field->setAccessibleName(label);
  auto* name = new QLabel(label, this);
  name->setBuddy(v.field);
  // Each call adds three widgets, so the count before adding is 0, 3, then 6, giving rows 0, 1 and
  // 2.
  const int row = grid.count() / 3;
  grid.addWidget(name, row, 0);
  grid.addWidget(v.slider, row, 1);
  grid.addWidget(v.field, row, 2);
  // The field is the value; the slider follows it, and a slider moved sets the field.
  QDoubleSpinBox* field = v.field;
  // The handlers copy these pointers because v is a local that is gone when they run.
  QSlider* slider = v.slider;
  connect(slider, &QSlider::valueChanged, this, [field, scale](int step) { field->setValue(step / scale); });
  connect(field, &QDoubleSpinBox::valueChanged, this, [this, slider, scale](double value) {
    // Without the blocker, a typed hue of 12.4 would set the slider to 12, whose signal would set
    // the field back to 12.0. It also keeps one change to one report.
    const QSignalBlocker quiet(slider);
    // Rounded, not cut: 0.29 * 100 comes out just under 29 and would otherwise land on 28.
    slider->setValue(static_cast<int>(std::lround(value * scale)));
    report();
  });
  return v;
}

// Reads the fields, never the sliders, since a hue field keeps tenths of a degree that its slider
// cannot show.
RecolorOptions RecolorDialog::choice() const {
  RecolorOptions c;
  c.hue_degrees = hue_.field->value();
  c.saturation = saturation_.field->value();
  c.lightness = lightness_.field->value();
  c.all_textures = all_ != nullptr && all_->isChecked();
  return c;
}

// The callback may be empty; the dialog then works without a live preview. Nothing is reported on
// opening, only from the first change on.
void RecolorDialog::report() const {
  if (changed_) changed_(choice());
}

void RecolorDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Typing a number replaces the 0 that is there.
  hue_.field->selectAll();
}

}  // namespace quibor
