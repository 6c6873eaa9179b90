#pragma once
// The several-racecourses dialog 「競馬場　複数選択」 (`TfrmFukusuJoSentaku`): the courses of the
// voting area to which the condition in the editor applies. Its ticks are the editor's course
// choice between showings; OK stores them into the current condition at once.

#include <QDialog>

#include <array>
#include <string>
#include <string_view>

class QCheckBox;
class QGroupBox;
class QPushButton;

class TfrmFukusuJoSentaku : public QDialog {
  Q_OBJECT
 public:
  static constexpr std::size_t kCourses = 25;

  explicit TfrmFukusuJoSentaku(QWidget* owner = nullptr);
  ~TfrmFukusuJoSentaku() override;

  // Unticks all, then ticks the courses of the current condition's list (every course of the
  // area for an empty or "0" list, or when the area is not the condition's), and shows only
  // the groups of the area.
  void SetupForArea(int area);
  // 0 when a course of the area is ticked (or the area is outside 0..3); else a warning and -900.
  int CheckAnyTicked();
  // The ticked courses of the area into the current condition's course list, in the area's
  // order; empty when none is ticked.
  void StoreToJoken();
  void ClearAll();
  void TickJRA();
  void TickNankan();
  void TickNotNankan();

  // The box of a course code ("01" .. "83"); nullptr for a code without one.
  QCheckBox* CourseBox(std::string_view code) const;
  int Area() const { return area_; }

  QGroupBox* grbJRA;
  QGroupBox* grbNankan;
  QGroupBox* grbNotNankan;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnCheckALL;
  QPushButton* btnCheckClear;

 public slots:
  void btnOKClick();
  void btnCheckALLClick();
  void btnCheckClearClick();

 private:
  void TickArea(bool ticked);
  std::array<QCheckBox*, kCourses> boxes_{};
  int area_ = 0;
};

// The dialog of the automatic-betting window; empty when there is none.
extern TfrmFukusuJoSentaku* frmFukusuJoSentaku;
