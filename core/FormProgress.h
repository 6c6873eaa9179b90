#pragma once
// The shared "please wait" window: a message, an optional bar and an optional cancel button
// shown while a long operation runs on the user-interface thread. The operation lets messages
// through between its steps and asks IsCanceled; the window itself never stops anything.

#include <QWidget>

#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TfrmProgress : public QWidget {
  Q_OBJECT
 public:
  // The owner window (the main frame) keeps the progress window above it.
  explicit TfrmProgress(QWidget* owner = nullptr);
  ~TfrmProgress() override;

  void Start(const std::string& message, bool showBar, bool showCancel);
  void SetMax(int max);
  void SetPosition(int position);
  void StepBy(int delta);
  bool IsCanceled() const { return canceled_; }
  void SetMessage2(const std::string& text);

  QLabel* lblMessage1;
  QLabel* lblMessage2;
  QProgressBar* prbProgressBar;
  QPushButton* btnCancel;
  QTimer* timProgress;

 public slots:
  void btnCancelClick();
  void timProgressTimer();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormShow();
  void FormClose();
  void CentreOnOwner();
  // Which cursor the timer last put up; each is released before the other is taken, and both
  // when the window closes, so no cursor outlives a run.
  void UseArrow();
  void UseHourglass();
  void ReleaseCursor();

  bool canceled_ = false;
  int top_ = 0;
  int bottom_ = 0;
  int left_ = 0;
  int right_ = 0;
  bool holdsArrow_ = false;
  bool holdsHourglass_ = false;
};

extern TfrmProgress* frmProgress;
