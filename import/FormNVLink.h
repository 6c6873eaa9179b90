#pragma once
// The local-racing import window "地方競馬データ インポート処理": the twin of the central window
// for the local link, with the local data kinds (RACE, DIFN), the local record store and the
// local live data. The same link also carries the Rakuten betting calls, which is why the main
// window keeps this window for the whole run. Shared steps: FormLinkImport.h (ExecNVOpen there
// is ExecOpen, ImportNVData is ImportData, and so on).

#include <cstdint>
#include <memory>
#include <string>

#include "import/FormLinkImport.h"

class TfrmNVLink : public TfrmLinkImport {
  Q_OBJECT
 public:
  explicit TfrmNVLink(QWidget* owner = nullptr);
  ~TfrmNVLink() override;

  static const Profile& NVProfile();

  // Does nothing (0) when the data kind's stored from-time starts with yesterday's date.
  int ImportDiffData(const std::string& dataSpec) override;
  int RequestSokuhoInfo(platform::Date meetingDate) override;

  // The Rakuten betting calls of the link (FormNVLinkRakuten.cpp; the work is in
  // UnitNVLinkRakuten.h, which the plain vote code calls as well).
  int RakutenLogin();
  int RakutenLoginWith(const std::string& id, const std::string& password);
  int RakutenLogout();
  int RakutenTohyo(const std::string& voteText, std::int32_t& konyuKingaku, std::int32_t& konyuKanouKensu,
                   std::int32_t& gendogaku, std::string& message);
  int RakutenTohyoAuto(const std::string& pin, const std::string& voteText, std::int32_t& konyuKingaku,
                       std::int32_t& konyuKanouKensu, std::int32_t& gendogaku, std::string& message);
  int RakutenGetZandaka(std::int32_t& gendogaku, std::int32_t& konyuKingaku, std::int32_t& haraimodoshiKingaku,
                        std::int32_t& konyuKanouKensu);
  int RakutenNyukin();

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
  // The normal mode ends with today's live race data.
  void AfterUserRun(int mode) override;
};

extern TfrmNVLink* frmNVLink;
TfrmNVLink* EnsureFrmNVLink();
