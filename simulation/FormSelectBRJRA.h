#pragma once
// The breeder selection dialog (`TfrmSelectBRJRA`, "生産者の選択"): up to 20 ticked breeders of
// central racing and the rule for the first finishing slot, written back into the three labels
// of the window that called it (caller mode "SIM" or "AUTO", FormSelectCaller.h).

#include <QDialog>

#include <array>
#include <string>
#include <vector>

#include "simulation/UnitSelectBRJRA.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace platform {
class QtGrid;
}

class TfrmSelectBRJRA : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSelectBRJRA(QWidget* owner = nullptr);
  ~TfrmSelectBRJRA() override;

  void SetSelectInfo(int patternIndex, const std::string& choice, const std::string& mode);
  void DispBRInfo();

  void grdMainCheckBoxClick(int col, int row);
  void grdMainClickCell(int col, int row);
  void btnSetBRClick();
  void btnFilterClick();
  void btnClearClick();
  void btnCloseClick();

  const std::vector<_BRMasterInfo>& Breeders() const { return breeders_; }
  const std::vector<std::string>& ChosenCodes() const { return chosen_; }
  int TickCount() const { return ticks_; }
  // The eighteen threshold boxes in settings order.
  QLineEdit* Box(std::size_t i) const { return boxes_[i]; }

  QButtonGroup* rdoSelectPattern = nullptr;
  platform::QtGrid* grdMain = nullptr;
  QLabel* txtTaishoJokenCount = nullptr;
  QPlainTextEdit* memo = nullptr;
  QPushButton* btnSetBR = nullptr;
  QPushButton* btnClose = nullptr;
  QPushButton* btnFilter = nullptr;
  QPushButton* btnClear = nullptr;

 private:
  void Recount();
  TSelectBRThresholds Thresholds() const;
  void StoreBoxes();
  void Log(const std::string& text) const;

  std::array<QLineEdit*, 18> boxes_{};
  std::vector<_BRMasterInfo> breeders_;
  std::vector<std::string> chosen_;
  int ticks_ = 0;
  std::string mode_ = "SIM";
  std::string choice_;
};

// The dialog of the window that opened last (nullptr when none is open).
extern TfrmSelectBRJRA* frmSelectBRJRA;
