#pragma once
// The odds range that the race card, the simulation and automatic betting embed: a lower and an
// upper odds box. An empty box sets no limit on its side.

#include <QFrame>

class TRightEdit;

class TfraChushutsuJoken : public QFrame {
  Q_OBJECT
 public:
  explicit TfraChushutsuJoken(QWidget* parent = nullptr);

  // Empties both boxes.
  void Clear();
  // 0, or -900 after warning when the lower odds exceed the upper odds (focus then on the
  // lower box).
  int CheckOddsRange();
  // False for odds 0; otherwise whether the odds lie in the range, compared to four decimals.
  bool IsOddsInRange(double odds) const;

  TRightEdit* edtOdds1;
  TRightEdit* edtOdds2;

 public slots:
  void edtOdds1Exit();
  void edtOdds2Exit();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CheckOddsValue(TRightEdit* edit);

  // The warning box takes the focus from the box being checked; that is no second exit.
  bool checking_ = false;
};
