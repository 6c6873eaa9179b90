#pragma once
// The sire and dam-sire selection dialog (`TfrmSelectHorse`): the sires (or dam-sires) of the
// active horses of central or local racing with their counts, from memory, from the list file
// or from the horse table; a double-click puts the name into the caller's box of slot 1.

#include <QDialog>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "simulation/UnitSelectHorse.h"

class QButtonGroup;
class QPushButton;
namespace platform {
class QtGrid;
}

class TfrmSelectHorse : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSelectHorse(QWidget* owner = nullptr);
  ~TfrmSelectHorse() override;

  void SetSelectMode(std::uint8_t central, const std::string& kind, const std::string& caller);
  void PrepareHorseList();
  void btnReSelectClick();
  void btnSetsumeiClick();
  void btnCloseClick();
  void DispUMInfoSelect();
  void grdSelectHorseDblClickCell(int col, int row);
  void ShowList(bool show);
  int LoadListFile(bool central, const std::string& kind);
  void SaveListFile(bool central, const std::string& kind);

  // The list of the current mode.
  std::vector<_ShukeiInfo>& List();

  platform::QtGrid* grdSelectHorse = nullptr;
  QButtonGroup* grpBamei = nullptr;  // ids: HorseInitial
  QPushButton* btnClose = nullptr;
  QPushButton* btnReSelect = nullptr;
  QPushButton* btnSetsumei = nullptr;

 private:
  bool Central() const { return central_ == 1; }
  bool Sire() const { return kind_ == "F"; }
  void BeginStage(int stage);
  void EndStage();
  void WriteTimingReport() const;
  void Log(const std::string& text) const;

  std::uint8_t central_ = 1;
  std::string kind_ = "F";
  std::string caller_ = "SIM";
  bool rebuild_ = false;
  std::vector<_UmaMasterInfo> horses_;
  std::array<std::vector<_ShukeiInfo>, 4> lists_;  // JRA F, JRA MF, NAR F, NAR MF
  std::chrono::steady_clock::time_point start_{}, stageStart_{};
  int stage_ = 0;
  std::array<std::chrono::milliseconds, 100> stages_{};
};

// The dialog of the window that opened last (nullptr when none is open).
extern TfrmSelectHorse* frmSelectHorse;
