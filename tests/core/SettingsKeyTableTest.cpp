// The keys of the four settings files, checked row by row against tables typed from the
// description of each file (name, section, type, default). The checks look only at the files
// the objects write and at what they make of files written here, never at their key tables, so
// a misspelled key, a key in the wrong section, a wrong type or a wrong default shows.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassConfigMakeSisu.h"
#include "core/ClassConfigShukei.h"
#include "core/ClassConfigSimulation.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/SettingKeyValues.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The kind of a row picks the pair of strings that EachKeyIsReadAndWrittenAsItsType puts into the
// file and expects back, and NarrowKeysRefuseValuesOutsideTheirRange takes its keys by kU8 and
// kU16. FirstSaveWritesTheDefaults ignores the kind, since it compares defaults as plain text. A
// new kind needs its own case in the switch of the typed test; without one, the value put and the
// value expected would both stay empty.
enum Kind { kText, kInt, kBool, kU8, kU16, kDec, kDate };
// How the object treats the key. kRW is read and saved. kReadOnly must be missing after a first
// save, and a line already in the file must survive a save unchanged. kWriteOnly is saved, but a
// value found in the file is not taken over, so an empty value is expected back whatever was put
// there.
enum Access { kRW, kReadOnly, kWriteOnly };

// A default in braces stands for a value of the moment or the folder (see Expand); "@Key" for
// the value of Key in the main settings the aggregation settings are loaded with.
struct SpecRow {
  // Written without the brackets. It is compared exactly, upper and lower case included, with the
  // name ReadPlainIni cuts out of the file, so a right key under a wrong header counts as missing
  // and also as unknown.
  const char* section;
  // Section and key together must be unique within one table, because the first-save test compares
  // the number of rows with the number of entries in a map. The same name may stand in two tables:
  // ShukeiHohoIndex is a key of both fenloW.ini and fenloWShukei.ini.
  const char* key;
  Kind kind;
  // Compared character by character once Expand has filled it in, so the spelling matters: "0.1"
  // and "0.10" would be different defaults. It must not be null, because std::string objects are
  // built from it. For kBool rows the typed test also looks at whether it is exactly "1" to choose
  // a first value that differs from the default.
  const char* def;  // as written in the file
  // The initializer lets a row leave out its last column and be kRW; just DenmaCellShussoSpan2 and
  // NaviJokenOdds in the main table name another access.
  Access access = kRW;
};

// Rows for fenloW.ini. The position of a row, counted from 1, feeds the probe values of the typed
// test, so inserting a row shifts the values of the rows after it; that does no harm, as the value
// put and the value expected come from the same number. This is the longest table, and its 448
// rows must stay below the 500 by which the two passes of that test are set apart.
const SpecRow kConfigRows[] = {
    {"System", "LogOutput", kBool, "1"},
    {"System", "AutoDelete", kBool, "1"},
    {"System", "LogHozonKikan", kInt, "7"},
    {"System", "SokuhoDataHozonKikan", kInt, "14"},
    {"System", "BackUpDir", kText, "{HOME}/backup"},
    {"System", "AutoGetDataNARRACE", kBool, "0"},
    {"System", "AutoGetDataNARDIFF", kBool, "0"},
    {"System", "CloseAfterExport", kBool, "1"},
    {"System", "NoKeitoOnly", kBool, "1"},
    {"System", "KeitoUpdateWhenInsert", kBool, "1"},
    {"System", "FirstTimeFlag", kBool, "1"},
    {"Database", "DatabaseDriver", kText, "Access"},
    {"Database", "CommitKensuJV", kU16, "500"},
    {"UmaConn", "UmaConnCheckMonth", kText, "{MONTHAGO_YM}"},
    {"CurrentInformation", "TOKU", kText, "{WEEKAGO}"},
    {"CurrentInformation", "RACE", kText, "{WEEKAGO}"},
    {"CurrentInformation", "DIFN", kText, "{WEEKAGO}"},
    {"CurrentInformation", "BLDN", kText, "{WEEKAGO}"},
    {"CurrentInformation", "MING", kText, "{WEEKAGO}"},
    {"CurrentInformation", "RACENV", kText, "{WEEKAGO}"},
    {"CurrentInformation", "DIFNNV", kText, "{WEEKAGO}"},
    {"CurrentInformation", "YSCHNV", kText, "{WEEKAGO}"},
    {"CurrentInformation", "FormMainTop", kInt, "0"},
    {"CurrentInformation", "FormMainLeft", kInt, "0"},
    {"CurrentInformation", "FormMainHeight", kInt, "740"},
    {"CurrentInformation", "FormMainWidth", kInt, "1024"},
    {"CurrentInformation", "FormMainMaximize", kBool, "1"},
    {"CurrentInformation", "ChildFormMaximize", kBool, "0"},
    {"CurrentInformation", "FormDenmaHeight", kInt, "0"},
    {"CurrentInformation", "FormDenmaWidth", kInt, "0"},
    {"CurrentInformation", "FormBakenSimulationHeight", kInt, "0"},
    {"CurrentInformation", "FormBakenSimulationWidth", kInt, "0"},
    {"CurrentInformation", "FormShushiKanriHeight", kInt, "0"},
    {"CurrentInformation", "FormShushiKanriWidth", kInt, "0"},
    {"CurrentInformation", "FormAutoHandleHeight", kInt, "0"},
    {"CurrentInformation", "FormAutoHandleWidth", kInt, "0"},
    {"CurrentInformation", "FormAutoHandlePnlShuryoJokenHeight", kInt, "83"},
    {"CustomSetting", "DenmaDispShukeiHohoIndex", kInt, "1"},
    {"CustomSetting", "DenmaKakeshikiIndex", kInt, "0"},
    {"CustomSetting", "DenmaWakuZorome", kBool, "0"},
    {"CustomSetting", "DenmaWidth", kInt, "384"},
    {"CustomSetting", "DenmaUma1Ritsu1F", kText, ""},
    {"CustomSetting", "DenmaUma1Ritsu2F", kText, ""},
    {"CustomSetting", "DenmaUma1Ritsu3F", kText, "30"},
    {"CustomSetting", "DenmaUma1RCountF", kText, "40"},
    {"CustomSetting", "DenmaUma1RCountKeisuF", kText, ""},
    {"CustomSetting", "DenmaUma1TanKaiRitsuF", kText, "100"},
    {"CustomSetting", "DenmaUma1FukuKaiRitsuF", kText, ""},
    {"CustomSetting", "DenmaUma2Ritsu1F", kText, ""},
    {"CustomSetting", "DenmaUma2Ritsu2F", kText, ""},
    {"CustomSetting", "DenmaUma2Ritsu3F", kText, "24"},
    {"CustomSetting", "DenmaUma2RCountF", kText, "40"},
    {"CustomSetting", "DenmaUma2RCountKeisuF", kText, ""},
    {"CustomSetting", "DenmaUma2TanKaiRitsuF", kText, "80"},
    {"CustomSetting", "DenmaUma2FukuKaiRitsuF", kText, ""},
    {"CustomSetting", "DenmaUma3Ritsu1F", kText, ""},
    {"CustomSetting", "DenmaUma3Ritsu2F", kText, ""},
    {"CustomSetting", "DenmaUma3Ritsu3F", kText, "18"},
    {"CustomSetting", "DenmaUma3RCountF", kText, "40"},
    {"CustomSetting", "DenmaUma3RCountKeisuF", kText, ""},
    {"CustomSetting", "DenmaUma3TanKaiRitsuF", kText, "60"},
    {"CustomSetting", "DenmaUma3FukuKaiRitsuF", kText, ""},
    {"CustomSetting", "DenmaUma1Ritsu1MF", kText, ""},
    {"CustomSetting", "DenmaUma1Ritsu2MF", kText, ""},
    {"CustomSetting", "DenmaUma1Ritsu3MF", kText, ""},
    {"CustomSetting", "DenmaUma1RCountMF", kText, ""},
    {"CustomSetting", "DenmaUma1RCountKeisuMF", kText, ""},
    {"CustomSetting", "DenmaUma1TanKaiRitsuMF", kText, ""},
    {"CustomSetting", "DenmaUma1FukuKaiRitsuMF", kText, ""},
    {"CustomSetting", "DenmaUma2Ritsu1MF", kText, ""},
    {"CustomSetting", "DenmaUma2Ritsu2MF", kText, ""},
    {"CustomSetting", "DenmaUma2Ritsu3MF", kText, ""},
    {"CustomSetting", "DenmaUma2RCountMF", kText, ""},
    {"CustomSetting", "DenmaUma2RCountKeisuMF", kText, ""},
    {"CustomSetting", "DenmaUma2TanKaiRitsuMF", kText, ""},
    {"CustomSetting", "DenmaUma2FukuKaiRitsuMF", kText, ""},
    {"CustomSetting", "DenmaUma3Ritsu1MF", kText, ""},
    {"CustomSetting", "DenmaUma3Ritsu2MF", kText, ""},
    {"CustomSetting", "DenmaUma3Ritsu3MF", kText, ""},
    {"CustomSetting", "DenmaUma3RCountMF", kText, ""},
    {"CustomSetting", "DenmaUma3RCountKeisuMF", kText, ""},
    {"CustomSetting", "DenmaUma3TanKaiRitsuMF", kText, ""},
    {"CustomSetting", "DenmaUma3FukuKaiRitsuMF", kText, ""},
    {"CustomSetting", "DenmaOdds1", kText, ""},
    {"CustomSetting", "DenmaOdds2", kText, ""},
    {"CustomSetting", "DenmaKingakuHaibunIndex", kU8, "0"},
    {"CustomSetting", "DenmaKintoHaibun", kText, "100"},
    {"CustomSetting", "DenmaKintoModoshi", kText, "1000"},
    {"CustomSetting", "TrendFromDateIndex", kU8, "1"},
    {"CustomSetting", "TrendTrackKubunIndex", kU8, "0"},
    {"CustomSetting", "TrendKyoriKubunIndex", kU8, "0"},
    {"CustomSetting", "TrendBabaJotai1", kBool, "1"},
    {"CustomSetting", "TrendBabaJotai2", kBool, "1"},
    {"CustomSetting", "TrendBabaJotai3", kBool, "1"},
    {"CustomSetting", "TrendBabaJotai4", kBool, "1"},
    {"CustomSetting", "WakuColor1", kInt, "16777215"},
    {"CustomSetting", "WakuColor2", kInt, "0"},
    {"CustomSetting", "WakuColor3", kInt, "255"},
    {"CustomSetting", "WakuColor4", kInt, "16711680"},
    {"CustomSetting", "WakuColor5", kInt, "65535"},
    {"CustomSetting", "WakuColor6", kInt, "39168"},
    {"CustomSetting", "WakuColor7", kInt, "39423"},
    {"CustomSetting", "WakuColor8", kInt, "16711935"},
    {"CustomSetting", "WakuFontWhite1", kBool, "0"},
    {"CustomSetting", "WakuFontWhite2", kBool, "1"},
    {"CustomSetting", "WakuFontWhite3", kBool, "1"},
    {"CustomSetting", "WakuFontWhite4", kBool, "1"},
    {"CustomSetting", "WakuFontWhite5", kBool, "0"},
    {"CustomSetting", "WakuFontWhite6", kBool, "1"},
    {"CustomSetting", "WakuFontWhite7", kBool, "0"},
    {"CustomSetting", "WakuFontWhite8", kBool, "1"},
    {"CustomSetting", "KaisaiFromDate", kInt, "30"},
    {"CustomSetting", "AutoSokuhoDataGet", kBool, "1"},
    {"CustomSetting", "SokuhoDataGetInterval", kInt, "3"},
    {"CustomSetting", "AutoSokuhoOddsGet", kBool, "1"},
    {"CustomSetting", "RaceDispOrderIndex", kInt, "0"},
    {"CustomSetting", "RaceDispJokenNN", kText, "30"},
    {"CustomSetting", "TanshoRitsuKeisu1", kInt, "20"},
    {"CustomSetting", "TanshoRitsuKeisu2", kInt, "14"},
    {"CustomSetting", "TanshoRitsuKeisu3", kInt, "4"},
    {"CustomSetting", "TanshoRitsuKeisu4", kInt, "10"},
    {"CustomSetting", "TanshoRitsuKeisu5", kInt, "3"},
    {"CustomSetting", "UseSisuAsTanshoritsu", kBool, "0"},
    {"CustomSetting", "TanshoRitsuChoseiOption", kInt, "1"},
    {"CustomSetting", "MinTanshoRitsu", kDec, "0.1"},
    {"CustomSetting", "TanshoRitsuKeisanDefault", kU8, "4"},
    {"CustomSetting", "HaibunTekichuRitsuKubun", kU8, "2"},
    {"CustomSetting", "DenmaFukushoTekiyo", kU8, "0"},
    {"CustomSetting", "DenmaWideTekiyo", kU8, "0"},
    {"CustomSetting", "KyoriKubun1_1", kInt, "500"},
    {"CustomSetting", "KyoriKubun1_2", kInt, "1400"},
    {"CustomSetting", "KyoriKubun2_1", kInt, "1400"},
    {"CustomSetting", "KyoriKubun2_2", kInt, "1800"},
    {"CustomSetting", "KyoriKubun3_1", kInt, "1800"},
    {"CustomSetting", "KyoriKubun3_2", kInt, "2200"},
    {"CustomSetting", "KyoriKubun4_1", kInt, "2200"},
    {"CustomSetting", "KyoriKubun4_2", kInt, "3000"},
    {"CustomSetting", "KyoriKubun5_1", kInt, "3000"},
    {"CustomSetting", "KyoriKubun5_2", kInt, "9999"},
    {"CustomSetting", "BabaTypeIndex", kInt, "0"},
    {"CustomSetting", "KakosoCount", kInt, "5"},
    {"CustomSetting", "DenmaCellShussoSpan2", kInt, "86", kReadOnly},
    {"CustomSetting", "ShukeiYYYY1", kText, ""},
    {"CustomSetting", "ShukeiMM1", kText, ""},
    {"CustomSetting", "ShukeiDD1", kText, ""},
    {"CustomSetting", "ShukeiYYYY2", kText, ""},
    {"CustomSetting", "ShukeiMM2", kText, ""},
    {"CustomSetting", "ShukeiDD2", kText, ""},
    {"CustomSetting", "ShukeiYYYY1_JRA0", kText, ""},
    {"CustomSetting", "ShukeiMM1_JRA0", kText, ""},
    {"CustomSetting", "ShukeiDD1_JRA0", kText, ""},
    {"CustomSetting", "ShukeiYYYY2_JRA0", kText, ""},
    {"CustomSetting", "ShukeiMM2_JRA0", kText, ""},
    {"CustomSetting", "ShukeiDD2_JRA0", kText, ""},
    {"CustomSetting", "ShukeiYYYY1_JRA1", kText, ""},
    {"CustomSetting", "ShukeiMM1_JRA1", kText, ""},
    {"CustomSetting", "ShukeiDD1_JRA1", kText, ""},
    {"CustomSetting", "ShukeiYYYY2_JRA1", kText, ""},
    {"CustomSetting", "ShukeiMM2_JRA1", kText, ""},
    {"CustomSetting", "ShukeiDD2_JRA1", kText, ""},
    {"CustomSetting", "ShukeiYYYY1_JRA2", kText, ""},
    {"CustomSetting", "ShukeiMM1_JRA2", kText, ""},
    {"CustomSetting", "ShukeiDD1_JRA2", kText, ""},
    {"CustomSetting", "ShukeiYYYY2_JRA2", kText, ""},
    {"CustomSetting", "ShukeiMM2_JRA2", kText, ""},
    {"CustomSetting", "ShukeiDD2_JRA2", kText, ""},
    {"CustomSetting", "ShukeiYYYY1_NAR0", kText, ""},
    {"CustomSetting", "ShukeiMM1_NAR0", kText, ""},
    {"CustomSetting", "ShukeiDD1_NAR0", kText, ""},
    {"CustomSetting", "ShukeiYYYY2_NAR0", kText, ""},
    {"CustomSetting", "ShukeiMM2_NAR0", kText, ""},
    {"CustomSetting", "ShukeiDD2_NAR0", kText, ""},
    {"CustomSetting", "ShukeiYYYY1_NAR1", kText, ""},
    {"CustomSetting", "ShukeiMM1_NAR1", kText, ""},
    {"CustomSetting", "ShukeiDD1_NAR1", kText, ""},
    {"CustomSetting", "ShukeiYYYY2_NAR1", kText, ""},
    {"CustomSetting", "ShukeiMM2_NAR1", kText, ""},
    {"CustomSetting", "ShukeiDD2_NAR1", kText, ""},
    {"CustomSetting", "ShukeiYYYY1_NAR2", kText, ""},
    {"CustomSetting", "ShukeiMM1_NAR2", kText, ""},
    {"CustomSetting", "ShukeiDD1_NAR2", kText, ""},
    {"CustomSetting", "ShukeiYYYY2_NAR2", kText, ""},
    {"CustomSetting", "ShukeiMM2_NAR2", kText, ""},
    {"CustomSetting", "ShukeiDD2_NAR2", kText, ""},
    {"CustomSetting", "ShukeiHohoIndex", kInt, "0"},
    {"CustomSetting", "ShukeiHoho0BabaBetsu", kBool, "0"},
    {"CustomSetting", "ShukeiHoho1BabaBetsu", kBool, "0"},
    {"CustomSetting", "ShukeiHoho2BabaBetsu", kBool, "0"},
    {"CustomSetting", "ExpJokenYYYY1", kText, ""},
    {"CustomSetting", "ExpJokenMM1", kText, ""},
    {"CustomSetting", "ExpJokenDD1", kText, ""},
    {"CustomSetting", "ExpJokenYYYY2", kText, ""},
    {"CustomSetting", "ExpJokenMM2", kText, ""},
    {"CustomSetting", "ExpJokenDD2", kText, ""},
    {"CustomSetting", "ExpJokenFromToday", kBool, "0"},
    {"CustomSetting", "ExpJokenJRAFlagIndex", kInt, "0"},
    {"CustomSetting", "ExpJokenJomeiIndex", kInt, "-1"},
    {"CustomSetting", "ExpJokenTrackIndex", kInt, "-1"},
    {"CustomSetting", "ExpJokenKyori1", kText, ""},
    {"CustomSetting", "ExpJokenKyori2", kText, ""},
    {"CustomSetting", "ExpJokenShubetsuIndex", kInt, "-1"},
    {"CustomSetting", "ExpJokenJokenName", kText, ""},
    {"CustomSetting", "ExpJokenJuryoIndex", kInt, "-1"},
    {"CustomSetting", "ExpJokenRaceNo1", kText, ""},
    {"CustomSetting", "ExpJokenRaceNo2", kText, ""},
    {"CustomSetting", "ExpJokenBabajotaiIndex", kInt, "0"},
    {"CustomSetting", "ExpJokenDestPVR", kBool, "0"},
    {"CustomSetting", "ExpJokenDestPX2", kBool, "0"},
    {"CustomSetting", "ExpJokenDestPX3", kBool, "0"},
    {"CustomSetting", "ExpJokenDestMTC", kBool, "0"},
    {"CustomSetting", "ExpJokenDestNAB", kBool, "0"},
    {"CustomSetting", "ExpJokenDestHIT", kBool, "0"},
    {"CustomSetting", "ExpJokenDestMINTIM", kBool, "0"},
    {"CustomSetting", "ExpJokenDestMINOPP", kBool, "0"},
    {"CustomSetting", "ExpJokenDestH01", kBool, "0"},
    {"CustomSetting", "ExpJokenDestH02", kBool, "0"},
    {"CustomSetting", "ExpJokenDestH03", kBool, "0"},
    {"CustomSetting", "ExpJokenDestH04", kBool, "0"},
    {"CustomSetting", "ExpJokenDestH05", kBool, "0"},
    {"CustomSetting", "ExpJokenDestH06", kBool, "0"},
    {"CustomSetting", "ExpJokenDestH07", kBool, "0"},
    {"CustomSetting", "ExpJokenDestH08", kBool, "0"},
    {"CustomSetting", "ExpJokenDestH09", kBool, "0"},
    {"CustomSetting", "ExpJokenDestH10", kBool, "0"},
    {"CustomSetting", "ExpJokenDestTGT", kBool, "1"},
    {"CustomSetting", "ExpJokenSisuReadPathPRAVEN", kText, "C:\\KVPRAVEN"},
    {"CustomSetting", "ExpJokenSubDirTarget", kText, "FWSISU"},
    {"CustomSetting", "ExpJokenKeisuF", kText, "50"},
    {"CustomSetting", "ExpJokenKeisuMF", kText, "25"},
    {"CustomSetting", "ExpJokenShukeiHohoIndex", kInt, "2"},
    {"CustomSetting", "ExpJokenUseRitsu1F", kBool, "0"},
    {"CustomSetting", "ExpJokenUseRitsu2F", kBool, "1"},
    {"CustomSetting", "ExpJokenUseRitsu3F", kBool, "0"},
    {"CustomSetting", "ExpJokenRCountF", kText, "40"},
    {"CustomSetting", "ExpJokenRCountKeisuF", kText, "50"},
    {"CustomSetting", "ExpJokenTanKaiRitsuF", kText, ""},
    {"CustomSetting", "ExpJokenFukuKaiRitsuF", kText, ""},
    {"CustomSetting", "ExpJokenUseRitsu1MF", kBool, "0"},
    {"CustomSetting", "ExpJokenUseRitsu2MF", kBool, "1"},
    {"CustomSetting", "ExpJokenUseRitsu3MF", kBool, "0"},
    {"CustomSetting", "ExpJokenRCountMF", kText, "40"},
    {"CustomSetting", "ExpJokenRCountKeisuMF", kText, "50"},
    {"CustomSetting", "ExpJokenTanKaiRitsuMF", kText, ""},
    {"CustomSetting", "ExpJokenFukuKaiRitsuMF", kText, ""},
    {"CustomSetting", "ExpJokenRatioKettoSisu", kText, "100"},
    {"CustomSetting", "ExpJokenRatioGaibuSisu", kText, "0"},
    {"CustomSetting", "ExpJokenSelectGaibuSisuIndex", kInt, "0"},
    {"CustomSetting", "ExpJokenImportGaibuSisu", kBool, "0"},
    {"CustomSetting", "ExpBaoJokenYYYY1", kText, ""},
    {"CustomSetting", "ExpBaoJokenMM1", kText, ""},
    {"CustomSetting", "ExpBaoJokenDD1", kText, ""},
    {"CustomSetting", "ExpBaoJokenYYYY2", kText, ""},
    {"CustomSetting", "ExpBaoJokenMM2", kText, ""},
    {"CustomSetting", "ExpBaoJokenDD2", kText, ""},
    {"CustomSetting", "ExpBaoJokenFromToday", kBool, "0"},
    {"CustomSetting", "ExpBaoDBDir", kText, ""},
    {"CustomSetting", "SeisekiCommentHeight", kU16, "445"},
    {"CustomSetting", "NaviHaibunType", kU8, "0"},
    {"CustomSetting", "NaviHaibunTanka", kInt, "0"},
    {"CustomSetting", "NaviHaibunTotalKingaku", kInt, "0"},
    {"CustomSetting", "NaviJokenOdds", kText, "", kWriteOnly},
    {"CustomSetting", "NaviJokenOdds2", kText, ""},
    {"CustomSetting", "NaviNumber1", kText, ""},
    {"CustomSetting", "NaviNumber2", kText, ""},
    {"CustomSetting", "NaviJokenNumberRange", kBool, "0"},
    {"CustomSetting", "RaceTekichuRitsu100", kBool, "0"},
    {"CustomSetting", "ImportDirBAO", kText, ""},
    {"CustomSetting", "ImportDirKAT", kText, ""},
    {"CustomSetting", "ImportDirALG", kText, ""},
    {"CustomSetting", "ImportDirORI", kText, ""},
    {"CustomSetting", "MakeKijunTimeYYYY1", kText, ""},
    {"CustomSetting", "MakeKijunTimeMM1", kText, ""},
    {"CustomSetting", "MakeKijunTimeDD1", kText, ""},
    {"CustomSetting", "MakeKijunTimeYYYY2", kText, ""},
    {"CustomSetting", "MakeKijunTimeMM2", kText, ""},
    {"CustomSetting", "MakeKijunTimeDD2", kText, ""},
    {"CustomSetting", "MakeKijunTimeTohyoAreaIndex", kInt, "0"},
    {"CustomSetting", "MakeKijunTimeJomeiIndex", kInt, "-1"},
    {"CustomSetting", "MakeKijunTimeTrackIndex", kInt, "-1"},
    {"CustomSetting", "ShushiKanriRaceHeight", kU16, "168"},
    {"CustomSetting", "DeleteRace", kBool, "1"},
    {"CustomSetting", "DeleteOdds6", kBool, "1"},
    {"CustomSetting", "DeleteOdds1", kBool, "1"},
    {"CustomSetting", "DeleteYY1", kText, ""},
    {"CustomSetting", "DeleteMM1", kText, ""},
    {"CustomSetting", "DeleteDD1", kText, ""},
    {"CustomSetting", "DeleteYY2", kText, ""},
    {"CustomSetting", "DeleteMM2", kText, ""},
    {"CustomSetting", "DeleteDD2", kText, ""},
    {"CustomSetting", "RRIYYYY1", kText, ""},
    {"CustomSetting", "RRIMM1", kText, ""},
    {"CustomSetting", "RRIDD1", kText, ""},
    {"CustomSetting", "RRIYYYY2", kText, ""},
    {"CustomSetting", "RRIMM2", kText, ""},
    {"CustomSetting", "RRIDD2", kText, ""},
    {"CustomSetting", "RRIJRAFlagIndex", kInt, "0"},
    {"CustomSetting", "RRIJomeiIndex", kInt, "-1"},
    {"CustomSetting", "RRITrackIndex", kInt, "-1"},
    {"CustomSetting", "RRIKyori1", kText, ""},
    {"CustomSetting", "RRIKyori2", kText, ""},
    {"CustomSetting", "RRIBabaJotai1", kBool, "1"},
    {"CustomSetting", "RRIBabaJotai2", kBool, "1"},
    {"CustomSetting", "RRIBabaJotai3", kBool, "1"},
    {"CustomSetting", "RRIBabaJotai4", kBool, "1"},
    {"CustomSetting", "RRIShubetsuIndex", kInt, "-1"},
    {"CustomSetting", "RRIJokenName", kText, ""},
    {"CustomSetting", "RRIJuryoIndex", kInt, "-1"},
    {"CustomSetting", "RRITosu1", kText, ""},
    {"CustomSetting", "RRITosu2", kText, ""},
    {"CustomSetting", "RRIRaceNo1", kText, ""},
    {"CustomSetting", "RRIRaceNo2", kText, ""},
    {"CustomSetting", "RRIOdds1banNinki1", kText, ""},
    {"CustomSetting", "RRIOdds1banNinki2", kText, ""},
    {"CustomSetting", "RRIShukeiKey1Index", kU8, "0"},
    {"CustomSetting", "RRIShukeiKey2Index", kU8, "0"},
    {"CustomSetting", "RRIDispRaceCount", kText, "10"},
    {"CustomSetting", "BackColorHalo", kInt, "14772545"},
    {"CustomSetting", "BackColorBriansTime", kInt, "14772545"},
    {"CustomSetting", "BackColorSundaySilence", kInt, "14772545"},
    {"CustomSetting", "BackColorGrassWonder", kInt, "14772545"},
    {"CustomSetting", "BackColorSymboliKrisS", kInt, "14772545"},
    {"CustomSetting", "BackColorGoldAllure", kInt, "14772545"},
    {"CustomSetting", "BackColorNeoUniverse", kInt, "14772545"},
    {"CustomSetting", "BackColorDeepImpact", kInt, "14772545"},
    {"CustomSetting", "BackColorDanehill", kInt, "3329330"},
    {"CustomSetting", "BackColorStormCat", kInt, "3329330"},
    {"CustomSetting", "BackColorGreenDesert", kInt, "3329330"},
    {"CustomSetting", "BackColorSadlersWells", kInt, "3329330"},
    {"CustomSetting", "BackColorDanzig", kInt, "3329330"},
    {"CustomSetting", "BackColorViceRegent", kInt, "3329330"},
    {"CustomSetting", "BackColorNorthernDancer", kInt, "3329330"},
    {"CustomSetting", "BackColorKingmambo", kInt, "42495"},
    {"CustomSetting", "BackColorFortyNiner", kInt, "42495"},
    {"CustomSetting", "BackColorSeekingTheGold", kInt, "42495"},
    {"CustomSetting", "BackColorGoneWest", kInt, "42495"},
    {"CustomSetting", "BackColorFappiano", kInt, "42495"},
    {"CustomSetting", "BackColorMrProspector", kInt, "42495"},
    {"CustomSetting", "BackColorKingKamehameha", kInt, "42495"},
    {"CustomSetting", "BackColorAPIndy", kInt, "14822282"},
    {"CustomSetting", "BackColorBlushingGroom", kInt, "14822282"},
    {"CustomSetting", "BackColorCaro", kInt, "14822282"},
    {"CustomSetting", "BackColorSakuraBakushinO", kInt, "14822282"},
    {"CustomSetting", "BackColorBlandford", kInt, "65535"},
    {"CustomSetting", "FontColorHalo", kInt, "16777215"},
    {"CustomSetting", "FontColorBriansTime", kInt, "16777215"},
    {"CustomSetting", "FontColorSundaySilence", kInt, "16777215"},
    {"CustomSetting", "FontColorGrassWonder", kInt, "16777215"},
    {"CustomSetting", "FontColorSymboliKrisS", kInt, "16777215"},
    {"CustomSetting", "FontColorGoldAllure", kInt, "16777215"},
    {"CustomSetting", "FontColorNeoUniverse", kInt, "16777215"},
    {"CustomSetting", "FontColorDeepImpact", kInt, "16777215"},
    {"CustomSetting", "FontColorDanehill", kInt, "0"},
    {"CustomSetting", "FontColorStormCat", kInt, "0"},
    {"CustomSetting", "FontColorGreenDesert", kInt, "0"},
    {"CustomSetting", "FontColorSadlersWells", kInt, "0"},
    {"CustomSetting", "FontColorDanzig", kInt, "0"},
    {"CustomSetting", "FontColorViceRegent", kInt, "0"},
    {"CustomSetting", "FontColorNorthernDancer", kInt, "0"},
    {"CustomSetting", "FontColorKingmambo", kInt, "0"},
    {"CustomSetting", "FontColorFortyNiner", kInt, "0"},
    {"CustomSetting", "FontColorSeekingTheGold", kInt, "0"},
    {"CustomSetting", "FontColorGoneWest", kInt, "0"},
    {"CustomSetting", "FontColorFappiano", kInt, "0"},
    {"CustomSetting", "FontColorMrProspector", kInt, "0"},
    {"CustomSetting", "FontColorKingKamehameha", kInt, "0"},
    {"CustomSetting", "FontColorAPIndy", kInt, "16777215"},
    {"CustomSetting", "FontColorBlushingGroom", kInt, "16777215"},
    {"CustomSetting", "FontColorCaro", kInt, "16777215"},
    {"CustomSetting", "FontColorSakuraBakushinO", kInt, "16777215"},
    {"CustomSetting", "FontColorBlandford", kInt, "0"},
    {"CustomSetting", "OverWriteColor", kBool, "0"},
    {"CustomSetting", "GaibuSisu1SisuKubun", kText, ""},
    {"CustomSetting", "GaibuSisu2SisuKubun", kText, ""},
    {"CustomSetting", "GaibuSisu3SisuKubun", kText, ""},
    {"CustomSetting", "GaibuSisu4SisuKubun", kText, ""},
    {"CustomSetting", "GaibuSisu5SisuKubun", kText, ""},
    {"CustomSetting", "GaibuSisu6SisuKubun", kText, ""},
    {"CustomSetting", "GaibuSisuYYYY1", kText, ""},
    {"CustomSetting", "GaibuSisuMM1", kText, ""},
    {"CustomSetting", "GaibuSisuDD1", kText, ""},
    {"CustomSetting", "GaibuSisuYYYY2", kText, ""},
    {"CustomSetting", "GaibuSisuMM2", kText, ""},
    {"CustomSetting", "GaibuSisuDD2", kText, ""},
    {"CustomSetting", "GaibuSisuFromToday", kBool, "0"},
    {"CustomSetting", "YosoOutputYYYY1", kText, ""},
    {"CustomSetting", "YosoOutputMM1", kText, ""},
    {"CustomSetting", "YosoOutputDD1", kText, ""},
    {"CustomSetting", "YosoOutputYYYY2", kText, ""},
    {"CustomSetting", "YosoOutputMM2", kText, ""},
    {"CustomSetting", "YosoOutputDD2", kText, ""},
    {"CustomSetting", "YosoOutputTomorrow", kBool, "1"},
    {"CustomSetting", "SelectBRHonSyokinKMan", kText, ""},
    {"CustomSetting", "SelectBRHonSyokin1So", kText, "1"},
    {"CustomSetting", "SelectBRHonChaku1", kText, ""},
    {"CustomSetting", "SelectBRHonChaku2", kText, ""},
    {"CustomSetting", "SelectBRHonChaku3", kText, ""},
    {"CustomSetting", "SelectBRHonChakukei", kText, "1"},
    {"CustomSetting", "SelectBRHonRitsu1", kText, ""},
    {"CustomSetting", "SelectBRHonRitsu2", kText, ""},
    {"CustomSetting", "SelectBRHonRitsu3", kText, ""},
    {"CustomSetting", "SelectBRRuiSyokinOku", kText, ""},
    {"CustomSetting", "SelectBRRuiSyokin1So", kText, ""},
    {"CustomSetting", "SelectBRRuiChaku1", kText, ""},
    {"CustomSetting", "SelectBRRuiChaku2", kText, ""},
    {"CustomSetting", "SelectBRRuiChaku3", kText, ""},
    {"CustomSetting", "SelectBRRuiChakukei", kText, ""},
    {"CustomSetting", "SelectBRRuiRitsu1", kText, ""},
    {"CustomSetting", "SelectBRRuiRitsu2", kText, ""},
    {"CustomSetting", "SelectBRRuiRitsu3", kText, ""},
    {"CustomSetting", "GetSisuAll", kBool, "0"},
    {"CustomSetting", "GetBachu", kBool, "0"},
    {"CustomSetting", "TargetGaibuSisuSelectFolder", kText, ""},
    {"CustomSetting", "BaoSisuMDBPath", kText, ""},
    {"CustomSetting", "GaibuSisuImportPathAGS", kText, ""},
    {"CustomSetting", "GaibuSisuImportPathKAT", kText, ""},
    {"CustomSetting", "GaibuSisuImportPathBAO", kText, ""},
    {"CustomSetting", "BaoSisuType", kInt, "0"},
    {"CustomSetting", "SelectSisuCode", kText, ""},
    {"CustomSetting", "SelectSisuIndexSimulation", kInt, "0"},
    {"CustomSetting", "SelectSisuCodeDL", kText, ""},
    {"CustomSetting", "LatestDate", kText, "{MONTHAGO}"},
    {"ColWidths", "ColShushiKanriDetailUkeNo", kU16, "56"},
    {"ColWidths", "ColShushiKanriDetailTime", kU16, "56"},
    {"ColWidths", "ColShushiKanriDetailJomei", kU16, "56"},
    {"ColWidths", "ColShushiKanriDetailRaceNo", kU16, "40"},
    {"ColWidths", "ColShushiKanriDetailKaime", kU16, "178"},
    {"ColWidths", "ColShushiKanriDetailTensu", kU16, "56"},
    {"ColWidths", "ColShushiKanriDetailTanka", kU16, "56"},
    {"ColWidths", "ColShushiKanriDetailKonyuKingaku", kU16, "82"},
    {"ColWidths", "ColShushiKanriDetailTekichu", kU16, "56"},
    {"ColWidths", "ColShushiKanriDetailHaraimodoshiKingaku", kU16, "82"},
    {"ColWidths", "ColShushiKanriDetailHenkanKingaku", kU16, "82"},
    {"ColWidths", "ColShushiKanriDetailBetShushi", kU16, "85"},
    {"Ipat", "AutoZandakaKanri", kBool, "1"},
    {"Ipat", "IpatLatestKaishiKingaku", kInt, "0"},
    {"Ipat", "IpatLatestKonyuKingaku", kInt, "0"},
    {"Ipat", "IpatLatestHaraimodoshiKingaku", kInt, "0"},
    {"Ipat", "IpatLatestGendogaku", kInt, "0"},
    {"Ipat", "IpatLatestKonyuKanouKensu", kInt, "0"},
    {"Ipat", "IpatLatestUpdateTime", kText, ""},
    {"Ipat", "IpatLatestKanriDate", kDate, "{YESTERDAY}"},
    {"NAR", "NARLatestKaishiKingaku", kInt, "0"},
    {"NAR", "NARLatestKonyuKingaku", kInt, "0"},
    {"NAR", "NARLatestHaraimodoshiKingaku", kInt, "0"},
    {"NAR", "NARLatestGendogaku", kInt, "0"},
    {"NAR", "NARLatestKonyuKanouKensu", kInt, "0"},
    {"NAR", "NARLatestUpdateTime", kText, ""},
    {"NAR", "NARLatestKanriDate", kDate, "{YESTERDAY}"},
};

// Rows for configSimulation.ini, all in one section. The blocks for Uma1, Uma2 and Uma3 are close
// but not equal: Uma1 alone has the HNum, Bamei and SelectBR keys. Copying one block over another
// would therefore ask for keys the file does not hold, and the first-save test would report them
// as missing.
const SpecRow kSimulationRows[] = {
    {"CustomSetting", "SimJokenYYYY1", kText, ""},
    {"CustomSetting", "SimJokenMM1", kText, ""},
    {"CustomSetting", "SimJokenDD1", kText, ""},
    {"CustomSetting", "SimJokenYYYY2", kText, ""},
    {"CustomSetting", "SimJokenMM2", kText, ""},
    {"CustomSetting", "SimJokenDD2", kText, ""},
    {"CustomSetting", "SimJokenJRAFlagIndex", kInt, "0"},
    {"CustomSetting", "SimJokenJomeiIndex", kInt, "-1"},
    {"CustomSetting", "SimJokenTrackIndex", kInt, "-1"},
    {"CustomSetting", "SimJokenKyori1", kText, ""},
    {"CustomSetting", "SimJokenKyori2", kText, ""},
    {"CustomSetting", "SimJokenBabaJotai1", kBool, "1"},
    {"CustomSetting", "SimJokenBabaJotai2", kBool, "1"},
    {"CustomSetting", "SimJokenBabaJotai3", kBool, "1"},
    {"CustomSetting", "SimJokenBabaJotai4", kBool, "1"},
    {"CustomSetting", "SimJokenShubetsuIndex", kInt, "-1"},
    {"CustomSetting", "SimJokenJokenName", kText, ""},
    {"CustomSetting", "SimJokenJuryoIndex", kInt, "-1"},
    {"CustomSetting", "SimJokenTosu1", kText, ""},
    {"CustomSetting", "SimJokenTosu2", kText, ""},
    {"CustomSetting", "SimJokenRaceNo1", kText, ""},
    {"CustomSetting", "SimJokenRaceNo2", kText, ""},
    {"CustomSetting", "SimJokenOdds1banNinki1", kText, ""},
    {"CustomSetting", "SimJokenOdds1banNinki2", kText, ""},
    {"CustomSetting", "SimJokenRyakusyo10", kText, ""},
    {"CustomSetting", "SimJokenKakeshikiIndex", kInt, "-1"},
    {"CustomSetting", "SimJokenShukeiHohoIndex", kInt, "0"},
    {"CustomSetting", "SimJokenOdds1", kText, ""},
    {"CustomSetting", "SimJokenOdds2", kText, ""},
    {"CustomSetting", "SimJokenUma1HNumF", kInt, "0"},
    {"CustomSetting", "SimJokenUma1BameiF", kText, ""},
    {"CustomSetting", "SimJokenUma1HNumMF", kInt, "0"},
    {"CustomSetting", "SimJokenUma1BameiMF", kText, ""},
    {"CustomSetting", "SimJokenUma1Ritsu1F", kText, ""},
    {"CustomSetting", "SimJokenUma1Ritsu2F", kText, ""},
    {"CustomSetting", "SimJokenUma1Ritsu3F", kText, ""},
    {"CustomSetting", "SimJokenUma1RCountF", kText, ""},
    {"CustomSetting", "SimJokenUma1RCountKeisuF", kText, ""},
    {"CustomSetting", "SimJokenUma1TanKaiRitsuF", kText, ""},
    {"CustomSetting", "SimJokenUma1FukuKaiRitsuF", kText, ""},
    {"CustomSetting", "SimJokenUma1Ritsu1MF", kText, ""},
    {"CustomSetting", "SimJokenUma1Ritsu2MF", kText, ""},
    {"CustomSetting", "SimJokenUma1Ritsu3MF", kText, ""},
    {"CustomSetting", "SimJokenUma1RCountMF", kText, ""},
    {"CustomSetting", "SimJokenUma1RCountKeisuMF", kText, ""},
    {"CustomSetting", "SimJokenUma1TanKaiRitsuMF", kText, ""},
    {"CustomSetting", "SimJokenUma1FukuKaiRitsuMF", kText, ""},
    {"CustomSetting", "SimJokenUma1TanshoNinki1", kText, ""},
    {"CustomSetting", "SimJokenUma1TanshoNinki2", kText, ""},
    {"CustomSetting", "SimJokenUma1TanshoOdds1", kText, ""},
    {"CustomSetting", "SimJokenUma1TanshoOdds2", kText, ""},
    {"CustomSetting", "SimJokenUma1Wakuban1", kText, ""},
    {"CustomSetting", "SimJokenUma1Wakuban2", kText, ""},
    {"CustomSetting", "SimJokenUma1Umaban1", kText, ""},
    {"CustomSetting", "SimJokenUma1Umaban2", kText, ""},
    {"CustomSetting", "SimJokenUma1Barei1", kText, ""},
    {"CustomSetting", "SimJokenUma1Barei2", kText, ""},
    {"CustomSetting", "SimJokenUma1Sex1", kBool, "1"},
    {"CustomSetting", "SimJokenUma1Sex2", kBool, "1"},
    {"CustomSetting", "SimJokenUma1Sex3", kBool, "1"},
    {"CustomSetting", "SimJokenUma1ZensoNinki1", kText, ""},
    {"CustomSetting", "SimJokenUma1ZensoNinki2", kText, ""},
    {"CustomSetting", "SimJokenUma1ZensoChakujun1", kText, ""},
    {"CustomSetting", "SimJokenUma1ZensoChakujun2", kText, ""},
    {"CustomSetting", "SimJokenUma1Zenso4Corner1", kText, ""},
    {"CustomSetting", "SimJokenUma1Zenso4Corner2", kText, ""},
    {"CustomSetting", "SimJokenUma1ZensoShiba", kBool, "0"},
    {"CustomSetting", "SimJokenUma1ZensoDirt", kBool, "0"},
    {"CustomSetting", "SimJokenUma1MingTIMRank1", kText, ""},
    {"CustomSetting", "SimJokenUma1MingTIMRank2", kText, ""},
    {"CustomSetting", "SimJokenUma1MingOPPRank1", kText, ""},
    {"CustomSetting", "SimJokenUma1MingOPPRank2", kText, ""},
    {"CustomSetting", "SimJokenUma1MingOPPScore1", kText, ""},
    {"CustomSetting", "SimJokenUma1MingOPPScore2", kText, ""},
    {"CustomSetting", "SimJokenUma1CustomSisuSisu1", kText, ""},
    {"CustomSetting", "SimJokenUma1CustomSisuSisu2", kText, ""},
    {"CustomSetting", "SimJokenUma1CustomSisuRank1", kText, ""},
    {"CustomSetting", "SimJokenUma1CustomSisuRank2", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu1Sisu1", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu1Sisu2", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu1Rank1", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu1Rank2", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu2Sisu1", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu2Sisu2", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu2Rank1", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu2Rank2", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu3Sisu1", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu3Sisu2", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu3Rank1", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu3Rank2", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu4Sisu1", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu4Sisu2", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu4Rank1", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu4Rank2", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu5Sisu1", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu5Sisu2", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu5Rank1", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu5Rank2", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu6Sisu1", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu6Sisu2", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu6Rank1", kText, ""},
    {"CustomSetting", "SimJokenUma1GaibuSisu6Rank2", kText, ""},
    {"CustomSetting", "SimJokenUma1ZensoKyoriJoken", kBool, "0"},
    {"CustomSetting", "SimJokenUma1ZensoKyori1", kText, ""},
    {"CustomSetting", "SimJokenUma1ZensoKyori2", kText, ""},
    {"CustomSetting", "SimJokenUma1ZensoKyoriRange", kBool, "0"},
    {"CustomSetting", "SimJokenUma1ZensoKyoriKubun", kInt, "0"},
    {"CustomSetting", "SimJokenUma1SelectBRPatternIndex", kInt, "0"},
    {"CustomSetting", "SimJokenUma1SelectBRRecord", kText, ""},
    {"CustomSetting", "SimJokenUma2Ritsu1F", kText, ""},
    {"CustomSetting", "SimJokenUma2Ritsu2F", kText, ""},
    {"CustomSetting", "SimJokenUma2Ritsu3F", kText, ""},
    {"CustomSetting", "SimJokenUma2RCountF", kText, ""},
    {"CustomSetting", "SimJokenUma2RCountKeisuF", kText, ""},
    {"CustomSetting", "SimJokenUma2TanKaiRitsuF", kText, ""},
    {"CustomSetting", "SimJokenUma2FukuKaiRitsuF", kText, ""},
    {"CustomSetting", "SimJokenUma2Ritsu1MF", kText, ""},
    {"CustomSetting", "SimJokenUma2Ritsu2MF", kText, ""},
    {"CustomSetting", "SimJokenUma2Ritsu3MF", kText, ""},
    {"CustomSetting", "SimJokenUma2RCountMF", kText, ""},
    {"CustomSetting", "SimJokenUma2RCountKeisuMF", kText, ""},
    {"CustomSetting", "SimJokenUma2TanKaiRitsuMF", kText, ""},
    {"CustomSetting", "SimJokenUma2FukuKaiRitsuMF", kText, ""},
    {"CustomSetting", "SimJokenUma2TanshoNinki1", kText, ""},
    {"CustomSetting", "SimJokenUma2TanshoNinki2", kText, ""},
    {"CustomSetting", "SimJokenUma2TanshoOdds1", kText, ""},
    {"CustomSetting", "SimJokenUma2TanshoOdds2", kText, ""},
    {"CustomSetting", "SimJokenUma2Wakuban1", kText, ""},
    {"CustomSetting", "SimJokenUma2Wakuban2", kText, ""},
    {"CustomSetting", "SimJokenUma2Umaban1", kText, ""},
    {"CustomSetting", "SimJokenUma2Umaban2", kText, ""},
    {"CustomSetting", "SimJokenUma2Barei1", kText, ""},
    {"CustomSetting", "SimJokenUma2Barei2", kText, ""},
    {"CustomSetting", "SimJokenUma2Sex1", kBool, "1"},
    {"CustomSetting", "SimJokenUma2Sex2", kBool, "1"},
    {"CustomSetting", "SimJokenUma2Sex3", kBool, "1"},
    {"CustomSetting", "SimJokenUma2ZensoNinki1", kText, ""},
    {"CustomSetting", "SimJokenUma2ZensoNinki2", kText, ""},
    {"CustomSetting", "SimJokenUma2ZensoChakujun1", kText, ""},
    {"CustomSetting", "SimJokenUma2ZensoChakujun2", kText, ""},
    {"CustomSetting", "SimJokenUma2Zenso4Corner1", kText, ""},
    {"CustomSetting", "SimJokenUma2Zenso4Corner2", kText, ""},
    {"CustomSetting", "SimJokenUma2ZensoShiba", kBool, "0"},
    {"CustomSetting", "SimJokenUma2ZensoDirt", kBool, "0"},
    {"CustomSetting", "SimJokenUma2MingTIMRank1", kText, ""},
    {"CustomSetting", "SimJokenUma2MingTIMRank2", kText, ""},
    {"CustomSetting", "SimJokenUma2MingOPPRank1", kText, ""},
    {"CustomSetting", "SimJokenUma2MingOPPRank2", kText, ""},
    {"CustomSetting", "SimJokenUma2MingOPPScore1", kText, ""},
    {"CustomSetting", "SimJokenUma2MingOPPScore2", kText, ""},
    {"CustomSetting", "SimJokenUma2CustomSisuSisu1", kText, ""},
    {"CustomSetting", "SimJokenUma2CustomSisuSisu2", kText, ""},
    {"CustomSetting", "SimJokenUma2CustomSisuRank1", kText, ""},
    {"CustomSetting", "SimJokenUma2CustomSisuRank2", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu1Sisu1", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu1Sisu2", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu1Rank1", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu1Rank2", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu2Sisu1", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu2Sisu2", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu2Rank1", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu2Rank2", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu3Sisu1", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu3Sisu2", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu3Rank1", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu3Rank2", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu4Sisu1", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu4Sisu2", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu4Rank1", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu4Rank2", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu5Sisu1", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu5Sisu2", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu5Rank1", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu5Rank2", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu6Sisu1", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu6Sisu2", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu6Rank1", kText, ""},
    {"CustomSetting", "SimJokenUma2GaibuSisu6Rank2", kText, ""},
    {"CustomSetting", "SimJokenUma2ZensoKyoriJoken", kBool, "0"},
    {"CustomSetting", "SimJokenUma2ZensoKyori1", kText, ""},
    {"CustomSetting", "SimJokenUma2ZensoKyori2", kText, ""},
    {"CustomSetting", "SimJokenUma2ZensoKyoriRange", kBool, "0"},
    {"CustomSetting", "SimJokenUma2ZensoKyoriKubun", kInt, "0"},
    {"CustomSetting", "SimJokenUma3Ritsu1F", kText, ""},
    {"CustomSetting", "SimJokenUma3Ritsu2F", kText, ""},
    {"CustomSetting", "SimJokenUma3Ritsu3F", kText, ""},
    {"CustomSetting", "SimJokenUma3RCountF", kText, ""},
    {"CustomSetting", "SimJokenUma3RCountKeisuF", kText, ""},
    {"CustomSetting", "SimJokenUma3TanKaiRitsuF", kText, ""},
    {"CustomSetting", "SimJokenUma3FukuKaiRitsuF", kText, ""},
    {"CustomSetting", "SimJokenUma3Ritsu1MF", kText, ""},
    {"CustomSetting", "SimJokenUma3Ritsu2MF", kText, ""},
    {"CustomSetting", "SimJokenUma3Ritsu3MF", kText, ""},
    {"CustomSetting", "SimJokenUma3RCountMF", kText, ""},
    {"CustomSetting", "SimJokenUma3RCountKeisuMF", kText, ""},
    {"CustomSetting", "SimJokenUma3TanKaiRitsuMF", kText, ""},
    {"CustomSetting", "SimJokenUma3FukuKaiRitsuMF", kText, ""},
    {"CustomSetting", "SimJokenUma3TanshoNinki1", kText, ""},
    {"CustomSetting", "SimJokenUma3TanshoNinki2", kText, ""},
    {"CustomSetting", "SimJokenUma3TanshoOdds1", kText, ""},
    {"CustomSetting", "SimJokenUma3TanshoOdds2", kText, ""},
    {"CustomSetting", "SimJokenUma3Wakuban1", kText, ""},
    {"CustomSetting", "SimJokenUma3Wakuban2", kText, ""},
    {"CustomSetting", "SimJokenUma3Umaban1", kText, ""},
    {"CustomSetting", "SimJokenUma3Umaban2", kText, ""},
    {"CustomSetting", "SimJokenUma3Barei1", kText, ""},
    {"CustomSetting", "SimJokenUma3Barei2", kText, ""},
    {"CustomSetting", "SimJokenUma3Sex1", kBool, "1"},
    {"CustomSetting", "SimJokenUma3Sex2", kBool, "1"},
    {"CustomSetting", "SimJokenUma3Sex3", kBool, "1"},
    {"CustomSetting", "SimJokenUma3ZensoNinki1", kText, ""},
    {"CustomSetting", "SimJokenUma3ZensoNinki2", kText, ""},
    {"CustomSetting", "SimJokenUma3ZensoChakujun1", kText, ""},
    {"CustomSetting", "SimJokenUma3ZensoChakujun2", kText, ""},
    {"CustomSetting", "SimJokenUma3Zenso4Corner1", kText, ""},
    {"CustomSetting", "SimJokenUma3Zenso4Corner2", kText, ""},
    {"CustomSetting", "SimJokenUma3ZensoShiba", kBool, "0"},
    {"CustomSetting", "SimJokenUma3ZensoDirt", kBool, "0"},
    {"CustomSetting", "SimJokenUma3MingTIMRank1", kText, ""},
    {"CustomSetting", "SimJokenUma3MingTIMRank2", kText, ""},
    {"CustomSetting", "SimJokenUma3MingOPPRank1", kText, ""},
    {"CustomSetting", "SimJokenUma3MingOPPRank2", kText, ""},
    {"CustomSetting", "SimJokenUma3MingOPPScore1", kText, ""},
    {"CustomSetting", "SimJokenUma3MingOPPScore2", kText, ""},
    {"CustomSetting", "SimJokenUma3CustomSisuSisu1", kText, ""},
    {"CustomSetting", "SimJokenUma3CustomSisuSisu2", kText, ""},
    {"CustomSetting", "SimJokenUma3CustomSisuRank1", kText, ""},
    {"CustomSetting", "SimJokenUma3CustomSisuRank2", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu1Sisu1", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu1Sisu2", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu1Rank1", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu1Rank2", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu2Sisu1", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu2Sisu2", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu2Rank1", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu2Rank2", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu3Sisu1", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu3Sisu2", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu3Rank1", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu3Rank2", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu4Sisu1", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu4Sisu2", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu4Rank1", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu4Rank2", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu5Sisu1", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu5Sisu2", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu5Rank1", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu5Rank2", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu6Sisu1", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu6Sisu2", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu6Rank1", kText, ""},
    {"CustomSetting", "SimJokenUma3GaibuSisu6Rank2", kText, ""},
    {"CustomSetting", "SimJokenUma3ZensoKyoriJoken", kBool, "0"},
    {"CustomSetting", "SimJokenUma3ZensoKyori1", kText, ""},
    {"CustomSetting", "SimJokenUma3ZensoKyori2", kText, ""},
    {"CustomSetting", "SimJokenUma3ZensoKyoriRange", kBool, "0"},
    {"CustomSetting", "SimJokenUma3ZensoKyoriKubun", kInt, "0"},
    {"CustomSetting", "SimJokenKingakuHaibunIndex", kU8, "0"},
    {"CustomSetting", "SimJokenHaibunKingaku", kText, "100"},
    {"CustomSetting", "SimJokenShukeiTanniIndex", kU8, "3"},
    {"CustomSetting", "SimJokenByebyeTorigamiIndex", kInt, "0"},
    {"CustomSetting", "SimJokenExecShukei", kBool, "1"},
    {"CustomSetting", "SimJokenShukeiKey1Index", kU8, "0"},
    {"CustomSetting", "SimJokenShukeiKey2Index", kU8, "0"},
    {"CustomSetting", "SimJokenSSAlertIndex", kInt, "-1"},
};

// Rows for fenloWShukei.ini, which takes many defaults from a loaded TConfig. The source key can
// have another name: FormShukeiAllHeight starts from FormBakenSimulationHeight, and both
// ShukeiBashoIndex and ShukeiHohoIndex start from ShukeiHohoIndex. The _BAN0 dates have no
// counterpart in kConfigRows and start empty, and the flags at the end start at a fixed 0.
// MainValuesForShukei walks this table too, so a new "@Key" row gets a main value without further
// work.
const SpecRow kShukeiRows[] = {
    {"CurrentInformation", "FormShukeiAllHeight", kInt, "@FormBakenSimulationHeight"},
    {"CurrentInformation", "FormShukeiAllWidth", kInt, "@FormBakenSimulationWidth"},
    {"CustomSetting", "ShukeiBashoIndex", kInt, "@ShukeiHohoIndex"},
    {"CustomSetting", "ShukeiHohoIndex", kInt, "@ShukeiHohoIndex"},
    {"CustomSetting", "ShukeiYYYY1", kText, "@ShukeiYYYY1"},
    {"CustomSetting", "ShukeiMM1", kText, "@ShukeiMM1"},
    {"CustomSetting", "ShukeiDD1", kText, "@ShukeiDD1"},
    {"CustomSetting", "ShukeiYYYY2", kText, "@ShukeiYYYY2"},
    {"CustomSetting", "ShukeiMM2", kText, "@ShukeiMM2"},
    {"CustomSetting", "ShukeiDD2", kText, "@ShukeiDD2"},
    {"CustomSetting", "ShukeiYYYY1_JRA0", kText, "@ShukeiYYYY1_JRA0"},
    {"CustomSetting", "ShukeiMM1_JRA0", kText, "@ShukeiMM1_JRA0"},
    {"CustomSetting", "ShukeiDD1_JRA0", kText, "@ShukeiDD1_JRA0"},
    {"CustomSetting", "ShukeiYYYY2_JRA0", kText, "@ShukeiYYYY2_JRA0"},
    {"CustomSetting", "ShukeiMM2_JRA0", kText, "@ShukeiMM2_JRA0"},
    {"CustomSetting", "ShukeiDD2_JRA0", kText, "@ShukeiDD2_JRA0"},
    {"CustomSetting", "ShukeiYYYY1_JRA1", kText, "@ShukeiYYYY1_JRA1"},
    {"CustomSetting", "ShukeiMM1_JRA1", kText, "@ShukeiMM1_JRA1"},
    {"CustomSetting", "ShukeiDD1_JRA1", kText, "@ShukeiDD1_JRA1"},
    {"CustomSetting", "ShukeiYYYY2_JRA1", kText, "@ShukeiYYYY2_JRA1"},
    {"CustomSetting", "ShukeiMM2_JRA1", kText, "@ShukeiMM2_JRA1"},
    {"CustomSetting", "ShukeiDD2_JRA1", kText, "@ShukeiDD2_JRA1"},
    {"CustomSetting", "ShukeiYYYY1_JRA2", kText, "@ShukeiYYYY1_JRA2"},
    {"CustomSetting", "ShukeiMM1_JRA2", kText, "@ShukeiMM1_JRA2"},
    {"CustomSetting", "ShukeiDD1_JRA2", kText, "@ShukeiDD1_JRA2"},
    {"CustomSetting", "ShukeiYYYY2_JRA2", kText, "@ShukeiYYYY2_JRA2"},
    {"CustomSetting", "ShukeiMM2_JRA2", kText, "@ShukeiMM2_JRA2"},
    {"CustomSetting", "ShukeiDD2_JRA2", kText, "@ShukeiDD2_JRA2"},
    {"CustomSetting", "ShukeiYYYY1_NAR0", kText, "@ShukeiYYYY1_NAR0"},
    {"CustomSetting", "ShukeiMM1_NAR0", kText, "@ShukeiMM1_NAR0"},
    {"CustomSetting", "ShukeiDD1_NAR0", kText, "@ShukeiDD1_NAR0"},
    {"CustomSetting", "ShukeiYYYY2_NAR0", kText, "@ShukeiYYYY2_NAR0"},
    {"CustomSetting", "ShukeiMM2_NAR0", kText, "@ShukeiMM2_NAR0"},
    {"CustomSetting", "ShukeiDD2_NAR0", kText, "@ShukeiDD2_NAR0"},
    {"CustomSetting", "ShukeiYYYY1_NAR1", kText, "@ShukeiYYYY1_NAR1"},
    {"CustomSetting", "ShukeiMM1_NAR1", kText, "@ShukeiMM1_NAR1"},
    {"CustomSetting", "ShukeiDD1_NAR1", kText, "@ShukeiDD1_NAR1"},
    {"CustomSetting", "ShukeiYYYY2_NAR1", kText, "@ShukeiYYYY2_NAR1"},
    {"CustomSetting", "ShukeiMM2_NAR1", kText, "@ShukeiMM2_NAR1"},
    {"CustomSetting", "ShukeiDD2_NAR1", kText, "@ShukeiDD2_NAR1"},
    {"CustomSetting", "ShukeiYYYY1_NAR2", kText, "@ShukeiYYYY1_NAR2"},
    {"CustomSetting", "ShukeiMM1_NAR2", kText, "@ShukeiMM1_NAR2"},
    {"CustomSetting", "ShukeiDD1_NAR2", kText, "@ShukeiDD1_NAR2"},
    {"CustomSetting", "ShukeiYYYY2_NAR2", kText, "@ShukeiYYYY2_NAR2"},
    {"CustomSetting", "ShukeiMM2_NAR2", kText, "@ShukeiMM2_NAR2"},
    {"CustomSetting", "ShukeiDD2_NAR2", kText, "@ShukeiDD2_NAR2"},
    {"CustomSetting", "ShukeiYYYY1_BAN0", kText, ""},
    {"CustomSetting", "ShukeiMM1_BAN0", kText, ""},
    {"CustomSetting", "ShukeiDD1_BAN0", kText, ""},
    {"CustomSetting", "ShukeiYYYY2_BAN0", kText, ""},
    {"CustomSetting", "ShukeiMM2_BAN0", kText, ""},
    {"CustomSetting", "ShukeiDD2_BAN0", kText, ""},
    {"CustomSetting", "ShukeiBabaBetsuJRA0", kBool, "0"},
    {"CustomSetting", "ShukeiBabaBetsuJRA1", kBool, "0"},
    {"CustomSetting", "ShukeiBabaBetsuJRA2", kBool, "0"},
    {"CustomSetting", "ShukeiBabaBetsuNAR0", kBool, "0"},
    {"CustomSetting", "ShukeiBabaBetsuNAR1", kBool, "0"},
    {"CustomSetting", "ShukeiBabaBetsuNAR2", kBool, "0"},
    {"CustomSetting", "ShukeiKeito", kBool, "0"},
};

// Rows for configMS.ini. It has no kU8 or kU16 key, so the range test finds nothing to probe here.
// The kDec defaults stand as "1", without a decimal point, because that is the text a first save
// has to produce. Each of those factors is preceded by a flag of the same name with Enabled at its
// end, and the two are separate keys.
const SpecRow kMakeSisuRows[] = {
    {"Main", "SeidoJokenYYYY1", kText, ""},
    {"Main", "SeidoJokenMM1", kText, ""},
    {"Main", "SeidoJokenDD1", kText, ""},
    {"Main", "SeidoJokenYYYY2", kText, ""},
    {"Main", "SeidoJokenMM2", kText, ""},
    {"Main", "SeidoJokenDD2", kText, ""},
    {"Main", "SeidoJokenTohyoAreaIndex", kInt, "0"},
    {"Main", "SeidoJokenJomeiIndex", kInt, "-1"},
    {"Main", "SeidoJokenTrackIndex", kInt, "-1"},
    {"Main", "SeidoJokenKyori1", kText, ""},
    {"Main", "SeidoJokenKyori2", kText, ""},
    {"Main", "SeidoJokenKyoriRange", kBool, "0"},
    {"Main", "SeidoJokenBabaJotai1", kBool, "1"},
    {"Main", "SeidoJokenBabaJotai2", kBool, "1"},
    {"Main", "SeidoJokenBabaJotai3", kBool, "1"},
    {"Main", "SeidoJokenBabaJotai4", kBool, "1"},
    {"Main", "SeidoJokenShubetsuIndex", kInt, "-1"},
    {"Main", "SeidoJokenJokenIndex", kInt, "-1"},
    {"Main", "SeidoJokenJuryoIndex", kInt, "-1"},
    {"Main", "SeidoJokenTosu1", kText, ""},
    {"Main", "SeidoJokenTosu2", kText, ""},
    {"Main", "SeidoJokenTosuRange", kBool, "0"},
    {"Main", "SeidoJokenRaceNo1", kText, ""},
    {"Main", "SeidoJokenRaceNo2", kText, ""},
    {"Main", "SeidoJokenJusokuRitsu1", kText, ""},
    {"Main", "SeidoJokenJusokuRitsu2", kText, ""},
    {"Main", "SeidoJokenJusokuRitsuRange", kBool, "0"},
    {"Main", "SeidoJokenSisuKubun", kText, ""},
    {"Main", "SeidoJokenKairi", kText, "20"},
    {"CustomSetting", "KakuninKakosoCount", kInt, "5"},
    {"CustomSetting", "UseOriginalSisu", kBool, "1"},
    {"CustomSetting", "KonkaiSisuKisyuSeisekiKikan", kInt, "90"},
    {"CustomSetting", "KakoSisuRatioMAX", kInt, "20"},
    {"CustomSetting", "KakoSisuRatioAVG", kInt, "80"},
    {"CustomSetting", "KakoSisuRatioKinso", kInt, "0"},
    {"CustomSetting", "KakoSisuRatioSame", kInt, "0"},
    {"Kako", "KakoHoseiSuibunKeisuBaneiEnabled", kBool, "1"},
    {"Kako", "KakoHoseiSuibunKeisuBanei", kDec, "1"},
    {"Kako", "KakoHoseiUmabanKeisuBaneiEnabled", kBool, "1"},
    {"Kako", "KakoHoseiUmabanKeisuBanei", kDec, "1"},
    {"Kako", "KakoHoseiKinryoKeisuBaneiEnabled", kBool, "1"},
    {"Kako", "KakoHoseiKinryoKeisuBanei", kDec, "1"},
    {"Kako", "KakoHoseiKisyuKeisuBaneiEnabled", kBool, "1"},
    {"Kako", "KakoHoseiKisyuKeisuBanei", kDec, "1"},
    {"Konkai", "KonkaiHoseiUmabanKeisuBaneiEnabled", kBool, "1"},
    {"Konkai", "KonkaiHoseiUmabanKeisuBanei", kDec, "1"},
    {"Konkai", "KonkaiHoseiKinryoKeisuBaneiEnabled", kBool, "1"},
    {"Konkai", "KonkaiHoseiKinryoKeisuBanei", kDec, "1"},
    {"Konkai", "KonkaiHoseiKisyuKeisuBaneiEnabled", kBool, "1"},
    {"Konkai", "KonkaiHoseiKisyuKeisuBanei", kDec, "1"},
};

// ---- A plain reader of the files written --------------------------------------------------------

using IniMap = std::map<std::pair<std::string, std::string>, std::string>;

// Section and key to value, first occurrence winning; names exactly as spelled in the file.
IniMap ReadPlainIni(const fs::path& file) {
  // Keyed by section and key together, since the same key name under two headers means two
  // different settings. The map also lets a test compare its size with the number of rows, because
  // it counts different keys and not lines.
  IniMap values;
  // The bytes are taken raw, so line ends and code page are seen as they are on disk, without any
  // help from the settings objects under test.
  const std::string bytes = ReadBytes(file);
  std::string section;
  // Start of the line being read. It stays on a line boundary, as it moves past a whole line and
  // its two end bytes at a time.
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Just the pair CR LF ends a line. A file written with bare LF would come out as one long
    // line, and its keys would then be reported as missing. Searching the undecoded bytes works
    // because neither CR nor LF can be the second byte of a Shift-JIS character.
    std::size_t end = bytes.find("\r\n", pos);
    // A last line without an end mark is still read: its end becomes the size of the file, and the
    // step below then sets pos two past the size, which ends the loop.
    if (end == std::string::npos) end = bytes.size();
    // Decoding comes before the tests on brackets and equals sign. The second byte of a Shift-JIS
    // character can have the same value as '[' or ']', so looking at raw bytes could take the tail
    // of a Japanese value for a closing bracket. Decoded to UTF-8, an ASCII character is a byte of
    // its own.
    const std::string line = platform::SjisToUtf8(std::string_view(bytes).substr(pos, end - pos));
    pos = end + 2;
    // The size test keeps a line of a single '[' from counting as a header. An empty pair of
    // brackets passes and gives an empty section name, which is also the name that lines before
    // the first header get.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      // Nothing is trimmed here or below: a blank inside the brackets or around the equals sign
      // becomes part of the name or value, and then shows up as a mismatch instead of being
      // smoothed over.
      section = line.substr(1, line.size() - 2);
    } else if (const std::size_t eq = line.find('='); eq != std::string::npos) {
      // emplace leaves an entry that is already there alone, which is how the first occurrence
      // wins; assigning with the index operator would let the last one win.
      values.emplace(std::make_pair(section, line.substr(0, eq)), line.substr(eq + 1));
    }
  }
  return values;
}

// ---- The four files ------------------------------------------------------------------------------

// The main settings the aggregation settings take their defaults from, as "@Key" values.
const std::map<std::string, std::string>& MainValuesForShukei() {
  // Built on the first call and then shared. The lambda that writes the main file in Cases and the
  // lookup in Expand must see the same values, and both get them from this one map.
  static const std::map<std::string, std::string> values = [] {
    // These three feed kInt rows, so they must be real numbers; the made-up text given to the
    // other keys would not do. They also differ from the defaults of the main file, which are 0
    // for all three, so a default taken from an unloaded field would be noticed.
    std::map<std::string, std::string> v{{"FormBakenSimulationHeight", "611"},
                                         {"FormBakenSimulationWidth", "822"},
                                         {"ShukeiHohoIndex", "2"}};
    // Counts the texts handed out, not the rows visited, so the numbers run without gaps.
    int n = 0;
    // Going through the rows themselves means that each "@Key" in the table has an entry here, on
    // which the lookup with at() in Expand depends.
    for (const SpecRow& row : kShukeiRows) {
      const std::string def = row.def;
      // A reference gets a text of its own unless it already has a value, which keeps the three
      // numbers above and lets two rows share a source. ShukeiYYYY1 becomes "c1", ShukeiMM1 "c2",
      // and so on to "c42" for ShukeiDD2_NAR2. As no two texts are equal, a default copied from
      // the wrong main key, say month for day, does not match. The size test passes over empty
      // defaults and a lone "@".
      if (def.size() > 1 && def[0] == '@' && !v.count(def.substr(1))) v[def.substr(1)] = "c" + std::to_string(++n);
    }
    return v;
  }();
  return values;
}

// One settings file as the tests see it: where it lies, what it should hold, and a way to run its
// object once over it. Hiding the four classes behind one function lets the same loops check them,
// although their constructors and load calls take different arguments.
struct SettingsFileCase {
  // Relative to the home folder. The tests write and read this path themselves, so it has to be
  // the name the object uses, including its upper and lower case where the file system tells them
  // apart.
  const char* fileName;
  // A view of one of the tables above, not a copy. The tables live as long as the program, so the
  // span stays valid after Cases has returned.
  std::span<const SpecRow> rows;
  // Makes the object, loads it from the folder and saves it; answers the load's result.
  std::function<bool(const fs::path& home, const fs::path& user)> loadAndSave;
};

// Builds the list anew for each call. The lambdas capture nothing and create their settings object
// inside, so nothing read in one run can remain in an object and hide a key that is not read in
// the next. What carries over between runs is the file on disk alone.
std::vector<SettingsFileCase> Cases() {
  return {
      {"fenloW.ini", kConfigRows,
       [](const fs::path& home, const fs::path& user) {
         // The main settings need both folders; the user folder is not used by the lambdas for
         // configSimulation.ini and configMS.ini.
         TConfig c(home, user);
         // The answer is kept before saving, because the caller wants to know about the load. The
         // save follows even when the load has failed, so after a refused value the file has been
         // through a save as well, and the range test does not look at its contents in that case.
         const bool loaded = c.LoadSettings();
         c.SaveSettings();
         return loaded;
       }},
      {"configSimulation.ini", kSimulationRows,
       [](const fs::path& home, const fs::path&) {
         // Same order as for the main file: load, then save from the same object, so what lands in
         // the file is what the object understood and not what was put there.
         TConfigSimulation c(home);
         const bool loaded = c.LoadSettings();
         c.SaveSettings();
         return loaded;
       }},
      {"fenloWShukei.ini", kShukeiRows,
       [](const fs::path& home, const fs::path& user) {
         // The main settings that supply the defaults get a folder of their own below home. In
         // home itself the file would take the place of the fenloW.ini that the first case reads
         // and writes.
         const fs::path mainHome = home / "main";
         fs::create_directories(mainHome);
         // One text for each of the two sections, starting with its header. The map mixes keys of
         // both sections in alphabetical order, so the lines are collected apart and joined at the
         // end.
         std::string ini[2] = {"[CurrentInformation]\r\n", "[CustomSetting]\r\n"};
         for (const auto& [key, value] : MainValuesForShukei()) {
           // rfind with position 0 can match at the very start only, so this asks whether the key
           // begins with "Form". FormBakenSimulationHeight goes to index 0, CurrentInformation,
           // and ShukeiYYYY1 to index 1, CustomSetting. That agrees with the sections these keys
           // have in kConfigRows; a new "@Key" from some other section would need a further
           // branch.
           ini[key.rfind("Form", 0) == 0 ? 0 : 1] += key + "=" + value + "\r\n";
         }
         // The texts are plain ASCII, which has the same bytes in UTF-8 and Shift-JIS, so no
         // conversion is needed. The file is written again on each run, before the main settings
         // are loaded.
         WriteBytes(mainHome / "fenloW.ini", ini[0] + ini[1]);
         TConfig config(mainHome, user);
         // A failure here would make the defaults below meaningless, so it is reported on its own.
         // It is not part of the returned result, which speaks of the aggregation settings alone.
         EXPECT_TRUE(config.LoadSettings());
         TConfigShukei c(home);
         // The loaded main settings are handed in as the source of the "@Key" defaults. They have
         // to be loaded by then: otherwise the first save could not show 611 for
         // FormShukeiAllHeight or "c1" for ShukeiYYYY1.
         const bool loaded = c.LoadSettings(config);
         c.SaveSettings();
         return loaded;
       }},
      {"configMS.ini", kMakeSisuRows,
       [](const fs::path& home, const fs::path&) {
         // Takes the home folder alone, like the simulation settings, and follows the same order
         // of load, save and answer.
         TConfigMakeSisu c(home);
         const bool loaded = c.LoadSettings();
         c.SaveSettings();
         return loaded;
       }},
  };
}

// Gives each test a fresh folder, a fixed moment and scripted dialogs. googletest makes a new
// fixture object for every test, so files left by one test are not seen by the next; within a test
// the files and the recorded dialogs do carry over from case to case, and the tests clear them
// where it matters.
class SettingsKeyTable : public ::testing::Test {
 protected:
  void SetUp() override {
    // The strings in Expand are worked out for this moment and must be changed together with it.
    // The 31st of March is a telling day: one month back would be the 31st of February, so the
    // month default has to fall back to the last day, the 29th in the leap year 2024.
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 3, 31, 10, 20, 30));
    // The tests write files into home before any settings object exists, so the folder must be
    // there first. The user folder is only named, not created, by this fixture.
    fs::create_directories(home_);
  }
  // The fixed moment is not held in the fixture object, so it has to be given back explicitly.
  // googletest calls TearDown even after a failed ASSERT in the test body, so the clock does not
  // stay fixed for later tests.
  void TearDown() override { platform::Clock::ReleaseForTest(); }

  // The default as the file holds it at the test's moment and folder.
  std::string Expand(const std::string& def) const {
    // The folder is expected with forward slashes on every platform, which is what generic_string
    // gives, so a path saved with backslashes would not match.
    if (def == "{HOME}/backup") return home_.generic_string() + "/backup";
    // Seven days before the fixed moment with the time of day kept: the 31st becomes the 24th,
    // still at 10:20:30, written as year, month, day, hour, minute and second without separators.
    if (def == "{WEEKAGO}") return "20240324102030";
    // One month back from the 31st of March, held to the last day of February: 2024-02-29 at
    // 10:20:30. Simply overflowing the day would give the 2nd of March instead.
    if (def == "{MONTHAGO}") return "20240229102030";
    // Year and month of the same day, without day or time. It too depends on the month being
    // shortened: an overflow into March would give 202403.
    if (def == "{MONTHAGO_YM}") return "202402";
    // A date without a time, with slashes and two digits for month and day, which is the form the
    // typed test also expects from kDate keys.
    if (def == "{YESTERDAY}") return "2024/03/30";
    // at() throws if the key has no entry, which googletest reports as a failure of the test. It
    // cannot happen for the rows of kShukeiRows, because the map is filled from those same rows.
    // For example "@ShukeiHohoIndex" gives "2".
    if (!def.empty() && def[0] == '@') return MainValuesForShukei().at(def.substr(1));
    return def;
  }

  // Must stay above home_ and user_: members are initialized in the order they are declared, and
  // both paths are made from this one.
  TempDir tmp_{"fenlow-keytable"};
  fs::path home_ = tmp_.path() / "home";
  fs::path user_ = tmp_.path() / "user";
  // Takes the place of the real dialogs while the fixture lives and records the boxes that are
  // shown. The tests read the record to see whether a load complained, as an extra check beside
  // the result it returns.
  platform::ScopedScriptedDialogs dialogs_;
};

// Runs the objects with no file present and compares the saved file with the table in both
// directions: each row must be there with its default, and nothing may be there that has no row.
// The two directions together tell a misspelled key clearly, once as missing and once as unknown.
TEST_F(SettingsKeyTable, FirstSaveWritesTheDefaults) {
  for (const SettingsFileCase& file : Cases()) {
    SCOPED_TRACE(file.fileName);
    // Makes sure the object starts from nothing; removing a file that does not exist is no error
    // for this function.
    fs::remove(home_ / file.fileName);
    // A missing file is no failure: the load is expected to succeed and leave the defaults in
    // place for the save.
    EXPECT_TRUE(file.loadAndSave(home_, user_));
    const IniMap written = ReadPlainIni(home_ / file.fileName);
    // Counts the rows that should have a line, so read-only rows are left out. It is raised before
    // the search, which means that a missing key still counts as expected.
    std::size_t expectedLines = 0;
    for (const SpecRow& row : file.rows) {
      // Exact match of both names. The same iterator serves the read-only check and the comparison
      // of the value, so it may be followed only after the test against end().
      const auto at = written.find({row.section, row.key});
      // A read-only key must not appear after a first save. DenmaCellShussoSpan2 is such a row: it
      // has the default 86 in the table, but that value is not compared here.
      if (row.access == kReadOnly) {
        EXPECT_TRUE(at == written.end()) << row.key << " is never written";
        continue;
      }
      ++expectedLines;
      // Reports and goes on with the next row instead of stopping, so one run lists the missing
      // keys together; the continue also keeps the end iterator from being used below.
      if (at == written.end()) {
        ADD_FAILURE() << "[" << row.section << "] " << row.key << " missing";
        continue;
      }
      EXPECT_EQ(at->second, Expand(row.def)) << "[" << row.section << "] " << row.key;
    }
    // Nothing else: a key under another name or in another section shows here.
    for (const auto& [where, value] : written) {
      bool known = false;
      // A plain search through the table for each entry found. where holds std::string objects, so
      // comparing them with the pointers of a row compares the characters and not the addresses.
      // Both names must agree in the same row, so a key known from another section does not pass.
      for (const SpecRow& row : file.rows) known = known || (where.first == row.section && where.second == row.key);
      EXPECT_TRUE(known) << "[" << where.first << "] " << where.second << " is no key of the file";
    }
    // With both directions checked above, this catches what they cannot: a row entered twice in a
    // table. Both copies would find the same entry, but the count of expected lines would be one
    // higher than the size of the map.
    EXPECT_EQ(written.size(), expectedLines);
  }
  // Checked once after the loop, for the four files together: starting without settings files must
  // not bother the user with a message.
  EXPECT_TRUE(dialogs_->boxes().empty());
}

// Each key holds a value that only its own type reads the way the description says, different
// for every key; what the object writes back shows how it read the key.
TEST_F(SettingsKeyTable, EachKeyIsReadAndWrittenAsItsType) {
  for (const SettingsFileCase& file : Cases()) {
    // Two passes with different values, because one value can agree with the expected text by
    // chance. This matters most for flags, which have just two possible results: pass 0 gives them
    // the opposite of the default, pass 1 gives them another number that means true.
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(std::string(file.fileName) + " pass " + std::to_string(pass));
      // Rows are gathered by section so that each header is written once, even if a table came
      // back to a section later. The map sorts the sections by name, while the lines within one
      // section keep the order of the table.
      std::map<std::string, std::string> text;  // section -> lines
      // Runs parallel to file.rows: one entry is pushed per row, in the same order, and the
      // comparison further down uses the same index for both.
      std::vector<std::string> expected;
      int n = 0;
      for (const SpecRow& row : file.rows) {
        ++n;
        // A number that differs for each row and pass: 1 to 448 in the first pass over the longest
        // table and 501 to 948 in the second. The ranges would overlap if a table grew past 500
        // rows, and a value left from the first pass could then look right in the second.
        const int k = n + pass * 500;
        char hex[32];
        // The largest number is 1948, which is 79c in hexadecimal, so the buffer has ample room.
        std::snprintf(hex, sizeof hex, "%x", 1000 + k);
        // put is the text in the file before the load, back the text expected after the save.
        // Where the two differ, the object must have read the value as its type and written it in
        // its own form; leaving the line untouched would not pass.
        std::string put, back;
        switch (row.kind) {
          // The Japanese character shows that the code page is kept both ways, and it keeps the
          // text from being read as a number. BackUpDir, the fifth row, gets "値5x" in pass 0 and
          // "値505x" in pass 1, and must give the same text back.
          case kText: put = back = "値" + std::to_string(k) + "x"; break;
          // Negative hexadecimal goes in, decimal must come out. LogHozonKikan is the third row:
          // 1003 is 3eb, so "-0x3eb" goes in and "-1003" is expected; in pass 1 it is "-0x5df" and
          // "-1503". A key treated as text would return the hexadecimal form, and an unsigned one
          // could not keep the sign.
          case kInt: put = std::string("-0x") + hex, back = "-" + std::to_string(1000 + k); break;
          case kBool:
            // Pass 0 must turn the default round, otherwise a key that is never read would go
            // unnoticed. LogOutput has the default 1 and gets "0"; AutoGetDataNARRACE has the
            // default 0 and gets "0x2" from the other branch, which has to come back as "1".
            if (pass == 0 && std::string(row.def) == "1") {
              put = back = "0";
            } else {
              // Any number but zero means true, in hexadecimal too, and is saved as 1: "0x2" in
              // pass 0, "0x3" in pass 1. The change from 0x2 to 1 is what tells a flag from a text
              // or integer key, which would give back 0x2 or 2.
              put = "0x" + std::to_string(2 + pass), back = "1";
            }
            break;
          // Stays between 100 and 200, inside the range of one byte even with the largest
          // remainder of 99 and pass 1. A row at position 230 gets 130 and then 131. The values
          // lie far from the small defaults in the tables.
          case kU8: put = back = std::to_string(100 + n % 100 + pass); break;
          // From 1001 up, so the value does not fit into one byte, and 1948 at most, well inside a
          // word. CommitKensuJV is row 13 and gets 1013, then 1513.
          case kU16: put = back = std::to_string(1000 + k); break;
          // The last digit is 6 or 7, so rounding gives .1235 while cutting off would give .1234.
          // KakoHoseiSuibunKeisuBanei, row 38 of its table, gets "40.123456" and must return
          // "40.1235". The whole part runs from 2 to 51 and so cannot equal a default of 1 or 0.1.
          case kDec:  // held to the nearest ten-thousandth
            put = std::to_string(n % 50 + 2) + ".12345" + std::to_string(6 + pass);
            back = std::to_string(n % 50 + 2) + ".1235";
            break;
          // Month and day go in with one digit and must come back with two. NARLatestKanriDate,
          // row 448, gets "2018/2/3" and has to return "2018/02/03". Since month and day differ,
          // swapping them would show as 2018/03/02.
          case kDate:
            put = std::to_string(2010 + n % 10) + "/2/" + std::to_string(3 + pass);
            back = std::to_string(2010 + n % 10) + "/02/0" + std::to_string(3 + pass);
            break;
        }
        // The text put into the file must not find its way into the object, so the save replaces
        // it with the empty default.
        if (row.access == kWriteOnly) back = "";
        // put is the hexadecimal form of an integer here, so the line would change to decimal if
        // the object saved it. Finding the same spelling afterwards also means that a save updates
        // the existing file and does not drop lines it has no value for.
        if (row.access == kReadOnly) back = put;  // never written: the line stays
        // The key is wrapped in std::string because two character pointers cannot be added.
        text[row.section] += std::string(row.key) + "=" + put + "\r\n";
        expected.push_back(back);
      }
      std::string ini;
      for (const auto& [section, lines] : text) ini += "[" + section + "]\r\n" + lines;
      // The lines were put together in UTF-8, but the settings files are in Shift-JIS, so the
      // whole text is converted just before writing. ReadPlainIni makes the opposite step when the
      // result is read.
      WriteBytes(home_ / file.fileName, platform::Utf8ToSjis(ini));
      // The record of boxes goes on growing over files and passes, so it is emptied here; a box
      // found below then belongs to this run.
      dialogs_->ClearBoxes();
      // Values in the file must win over defaults. For the aggregation settings this includes the
      // defaults taken from the main settings, which are in place during this run as well.
      EXPECT_TRUE(file.loadAndSave(home_, user_));
      EXPECT_TRUE(dialogs_->boxes().empty());
      const IniMap written = ReadPlainIni(home_ / file.fileName);
      // By index, to pair each row with its entry in expected. The read-only row takes part here,
      // unlike in the first-save test, because its line was put into the file and should still be
      // there.
      for (std::size_t i = 0; i < file.rows.size(); ++i) {
        const SpecRow& row = file.rows[i];
        const auto at = written.find({row.section, row.key});
        if (at == written.end()) {
          ADD_FAILURE() << "[" << row.section << "] " << row.key << " missing";
          continue;
        }
        EXPECT_EQ(at->second, expected[i]) << "[" << row.section << "] " << row.key;
      }
    }
  }
}

// Small integers take 0 .. 255 and words 0 .. 65535; a value outside is a load failure.
TEST_F(SettingsKeyTable, NarrowKeysRefuseValuesOutsideTheirRange) {
  for (const SettingsFileCase& file : Cases()) {
    SCOPED_TRACE(file.fileName);
    for (const SpecRow& row : file.rows) {
      if (row.kind != kU8 && row.kind != kU16) continue;
      // The largest value that fits, the top edge of the accepted range.
      const int max = row.kind == kU8 ? 255 : 65535;
      const struct {
        int value;
        bool loads;
      } probes[] = {{max, true}, {max + 1, false}, {-1, false}, {256, row.kind == kU16}};
      for (const auto& probe : probes) {
        // Replaces what the save of the previous probe left, so each probe starts from a file with
        // one header and one key. The text is plain ASCII and needs no conversion.
        WriteBytes(home_ / file.fileName,
                   "[" + std::string(row.section) + "]\r\n" + row.key + "=" + std::to_string(probe.value) + "\r\n");
        // A refused probe leaves its box in the record, so without this the next accepted value
        // would seem to have caused a message.
        dialogs_->ClearBoxes();
        // A value out of range must make the load answer false. Cutting it down silently, 256 to 0
        // or -1 to 255, would answer true and fail here.
        EXPECT_EQ(file.loadAndSave(home_, user_), probe.loads) << row.key << "=" << probe.value;
        // The result and the message must agree: no box for an accepted value, and at least one
        // for a refused value. The number of boxes and their text are not tested.
        EXPECT_EQ(dialogs_->boxes().empty(), probe.loads) << row.key << "=" << probe.value;
        // After a refusal the contents of the file are not laid down by this test, so it is read
        // back for accepted values only.
        if (probe.loads) {
          const IniMap written = ReadPlainIni(home_ / file.fileName);
          const auto at = written.find({row.section, row.key});
          // An ASSERT and not an EXPECT, because the next line follows the iterator. It leaves the
          // test at once, so later probes, keys and files are not tried after such a failure.
          ASSERT_TRUE(at != written.end()) << row.key;
          EXPECT_EQ(at->second, std::to_string(probe.value)) << row.key;
        }
      }
    }
  }
}

// The read-only key of the main settings is read into its field.
TEST_F(SettingsKeyTable, ReadOnlyKeyIsRead) {
  // Hexadecimal 3e9 is 1001, so the field must hold -1001. That is far from the default of 86 in
  // kConfigRows, and the sign and the hexadecimal form show that the key is read like the other
  // integers.
  WriteBytes(home_ / "fenloW.ini", "[CustomSetting]\r\nDenmaCellShussoSpan2=-0x3e9\r\n");
  TConfig c(home_, user_);
  EXPECT_TRUE(c.LoadSettings());
  EXPECT_EQ(c.DenmaCellShussoSpan2, -1001);
}

}  // namespace
