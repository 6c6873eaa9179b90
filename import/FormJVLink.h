#pragma once
// The central-racing import window "JRA-VAN Data Lab.データ インポート処理": the user's import
// runs in three modes, the import without the user (start-up, operator) and the live fetchers
// of the race card, automatic betting and the trend screens. It hands every record to its
// central record store; it reads no record field itself. Closing only hides it; its users call
// it while hidden. Shared steps: FormLinkImport.h (ExecJVOpen there is ExecOpen, and so on).

#include <cstdint>
#include <memory>
#include <string>

#include "import/FormLinkImport.h"

class TfrmJVLink : public TfrmLinkImport {
  Q_OBJECT
 public:
  // The owner is the main window; creating the window never shows it. The link folder comes
  // from platform.ini of the program folder.
  explicit TfrmJVLink(QWidget* owner = nullptr);
  ~TfrmJVLink() override;

  static const Profile& JVProfile();

  // Live mining of one race ("0B13" time type, "0B17" match type) into its mining day file.
  int GetSokuhoMining(const std::string& dataSpec, const std::string& courseCode, std::uint8_t raceNum,
                      platform::Date raceDate);
  int RequestSokuhoInfo(platform::Date meetingDate) override;
  // Both live mining kinds of a meeting day into their day files: 0 or -900.
  int GetSokuhoMiningData(platform::Date meetingDate);

 protected:
  std::unique_ptr<TTablesCommon> CreateTables() override;
  void FormCreateSide() override;
  void GetFromTime(const std::string& dataSpec, std::string& fromTime) const override;
  void SetFromTime(const std::string& dataSpec, const std::string& fromTime) override;
  int SetSabunPara() override;
  int SetKobetsuPara() override;
  int SetSetupPara() override;
  void LoadKobetsuSettei() override;
  int OpenException(int resultSoFar) override;
  int RTOpenException(int resultSoFar) override;

 private:
  int GetSokuhoMiningDay(const char* dataSpec, platform::Date date);
};

// The window of the program; created by its first user, emptied when the window is destroyed.
extern TfrmJVLink* frmJVLink;
// frmJVLink, created (hidden, owned by the main window) when it does not exist yet.
TfrmJVLink* EnsureFrmJVLink();
// "<code> （<text>）" from the central window's code table, which serves local results too;
// works whether or not the window exists.
std::string GetResultText(int code);
