#pragma once
// "系統ごと色設定": the window that prepares the sire lines of the horses and sets the colours
// in which the race card shows the sire and dam-sire of each of 27 principal lines.

#include <QWidget>

#include <array>
#include <string>

#include "racecard/ClassSetColorList.h"

class QCheckBox;
class QColorDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TRightEdit;

class TfrmSetColorList : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmSetColorList(QWidget* parent = nullptr);
  ~TfrmSetColorList() override;

  // The controls of one line.
  struct LineControls {
    QGroupBox* grp = nullptr;
    QFrame* shp = nullptr;
    QLabel* lbl = nullptr;
    QCheckBox* chkWhite = nullptr;
    QPushButton* btnSelectColor = nullptr;
    QPushButton* btnUpdateColor = nullptr;
    std::int32_t back = kColorWhite;  // the shape's colour
  };

  QGroupBox* grpKeito;
  QProgressBar* prgBar;
  QPushButton* btnUpdateKeito;
  QCheckBox* chkNoKeitoOnly;
  TRightEdit* edtTorokuNYearAgo;
  QPlainTextEdit* memMain;
  QRadioButton* radBashoJRA;
  QRadioButton* radBashoNAR;
  QTabWidget* pagSetColor;
  std::array<LineControls, 27> lines;  // in the order of kKeitoLines
  QPushButton* btnRecommendedColor;
  QPushButton* btnUpdateInitColor;
  QPushButton* btnMessage;
  QCheckBox* chkOverWriteColor;
  QPushButton* btnClose;
  QColorDialog* dlgColorDialog;

  void btnUpdateKeitoClick();
  void btnSelectColorClick(std::size_t line);
  void btnUpdateColorClick(std::size_t line);
  void chkWhiteClick(std::size_t line);
  void btnRecommendedColorClick();
  void btnUpdateInitColorClick();
  void btnMessageClick();
  void btnCloseClick();
  // The work behind the two bulk buttons, after their question.
  void ApplySampleColors();
  void ApplyInitColors();
  void SetControlsEnabled(bool on);
  void AddMessage(const std::string& text);
  void PaintLine(std::size_t line, std::int32_t back, std::int32_t font);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TSetColorList work_;
};

extern TfrmSetColorList* frmSetColorList;

// Opens the window in the frame unless one is open, and shows it.
TfrmSetColorList* ShowFrmSetColorList();
