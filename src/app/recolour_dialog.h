#pragma once
// The "Recolour" dialog: a hue turn in degrees and saturation and lightness factors, each a
// slider with a number field, and which textures change. Every change of a value is reported
// at once, so the window can show the result while the user looks for it.
#include <QDialog>
#include <functional>

#include "editor/dialogs.h"

class QDoubleSpinBox;
class QGridLayout;
class QRadioButton;
class QSlider;

namespace quibor {

class RecolorDialog : public QDialog {
  Q_OBJECT

 public:
  // `texture` names the selected texture ("Texture 03"), the one changed unless all are chosen.
  // `changed` (may be empty) is called with the dialog's values after each change.
  RecolorDialog(const QString& texture, std::function<void(const RecolorOptions&)> changed,
                QWidget* parent = nullptr);

  // The values as they stand: no change (0 degrees, factors 1) and this texture to begin with.
  RecolorOptions choice() const;

  QDoubleSpinBox* hue_field() const { return hue_.field; }
  QDoubleSpinBox* saturation_field() const { return saturation_.field; }
  QDoubleSpinBox* lightness_field() const { return lightness_.field; }
  QSlider* hue_slider() const { return hue_.slider; }
  QRadioButton* all_textures() const { return all_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // A slider and its number field, kept equal; the slider steps in 1 / `scale` of the unit.
  struct Value {
    QSlider* slider = nullptr;
    QDoubleSpinBox* field = nullptr;
    double scale = 1.0;
  };
  // One row of `grid`: the label, the slider and the field, from `low` to `high` units.
  Value add_value(QGridLayout& grid, const QString& label, double low, double high, double start,
                  int decimals, double scale);
  void report() const;

  std::function<void(const RecolorOptions&)> changed_;
  Value hue_;
  Value saturation_;
  Value lightness_;
  QRadioButton* this_one_ = nullptr;
  QRadioButton* all_ = nullptr;
};

}  // namespace quibor
