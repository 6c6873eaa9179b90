#pragma once
// The updater's own reader of the aggregation settings of an update package: the periods over
// which the package's aggregation files were made, from "CustomSetting" of fenloWShukei.ini in
// the package folder (the main program's file format; the updater shares no code with it).

#include <cstdint>
#include <filesystem>
#include <string>

class TConfigShukei {
 public:
  explicit TConfigShukei(std::filesystem::path programDir);

  // Reads the keys; a file that cannot be read shows "SYSTEM-ERROR 設定ファイル読込エラー" and
  // leaves every value empty. A missing file leaves them empty without a word.
  void LoadSettings();

  // "<start>から<end>まで" of the three central aggregation sets (empty parts left out).
  std::string GetShukeiKikanJRA0() const;
  std::string GetShukeiKikanJRA1() const;
  std::string GetShukeiKikanJRA2() const;

  // Y + "年" [+ M + "月" [+ D + "日"]] + suffix; empty when Y is empty.
  static std::string FormatKikanPart(const std::string& y, const std::string& m, const std::string& d,
                                     const std::string& suffix);

  // One period: the keys ShukeiYYYY1 .. ShukeiDD2 with one ending ("", "_JRA0" .. "_NAR2").
  struct Kikan {
    std::string YYYY1, MM1, DD1, YYYY2, MM2, DD2;
  };
  static constexpr int kSetCount = 7;  // "", JRA0..JRA2, NAR0..NAR2
  static const char* const kSetEndings[kSetCount];
  Kikan Sets[kSetCount];
  std::int32_t ShukeiHohoIndex = 0;

 private:
  std::string GetKikan(int set) const;
  std::filesystem::path programDir_;
};
