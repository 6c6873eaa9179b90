#pragma once
// One automatic-betting condition (`TAutoHandleJoken`): which races of the day it applies to,
// which bet type it buys in which odds band, which runners it accepts in first, second and third
// place, how the stake is split, an upper amount and the voting account. It is stored as one
// comma line of 268 items, the condition line, in the condition list file and the condition
// files; the window keeps one instance, the current condition, and loads one line at a time
// into it.
//
// Texts are UTF-8 here; the files that hold the lines are Shift-JIS and convert at their edge.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// X(index in the line, kind, field name) for every item of the condition line, in line order.
// Kinds: Text (a text, written as it stands), Flag ("1"/"0"), U8 (0..255), U16 (0..65535),
// I32 (a signed 32-bit integer).
#define FENLOW_AUTO_HANDLE_JOKEN_FIELDS(X) \
  X(0, Text, Reserved0) \
  X(1, Flag, Taisho) \
  X(2, I32, TohyoArea) \
  X(3, Text, FukusuJo) \
  X(4, U8, Track) \
  X(5, Text, Kyori1) \
  X(6, Text, Kyori2) \
  X(7, U8, ShubetsuCode) \
  X(8, Text, Shubetsu) \
  X(9, U16, JokenCode) \
  X(10, Text, Joken) \
  X(11, U8, JuryoCode) \
  X(12, Text, Juryo) \
  X(13, Text, Tosu1) \
  X(14, Text, Tosu2) \
  X(15, Flag, BabaJotai1) \
  X(16, Flag, BabaJotai2) \
  X(17, Flag, BabaJotai3) \
  X(18, Flag, BabaJotai4) \
  X(19, Text, RaceNo1) \
  X(20, Text, RaceNo2) \
  X(21, Text, Odds1banNinki1) \
  X(22, Text, Odds1banNinki2) \
  X(23, I32, Kakeshiki) \
  X(24, I32, ShukeiHoho) \
  X(25, Text, Odds1) \
  X(26, Text, Odds2) \
  X(27, I32, Reserved27) \
  X(28, Text, Uma1BameiF) \
  X(29, I32, Reserved29) \
  X(30, Text, Uma1BameiMF) \
  X(31, Text, Uma1Ritsu1F) \
  X(32, Text, Uma1Ritsu2F) \
  X(33, Text, Uma1Ritsu3F) \
  X(34, Text, Uma1RCountKeisuF) \
  X(35, Text, Uma1TanKaiRitsuF) \
  X(36, Text, Uma1FukuKaiRitsuF) \
  X(37, Text, Uma1Ritsu1MF) \
  X(38, Text, Uma1Ritsu2MF) \
  X(39, Text, Uma1Ritsu3MF) \
  X(40, Text, Uma1RCountKeisuMF) \
  X(41, Text, Uma1TanKaiRitsuMF) \
  X(42, Text, Uma1FukuKaiRitsuMF) \
  X(43, Text, Uma1TanshoNinki1) \
  X(44, Text, Uma1TanshoNinki2) \
  X(45, Text, Uma1TanshoOdds1) \
  X(46, Text, Uma1TanshoOdds2) \
  X(47, Flag, Uma1Sex1) \
  X(48, Flag, Uma1Sex2) \
  X(49, Flag, Uma1Sex3) \
  X(50, Text, Uma1Barei1) \
  X(51, Text, Uma1Barei2) \
  X(52, Text, Uma1Wakuban1) \
  X(53, Text, Uma1Wakuban2) \
  X(54, Text, Uma1Umaban1) \
  X(55, Text, Uma1Umaban2) \
  X(56, Text, Uma1ZensoNinki1) \
  X(57, Text, Uma1ZensoNinki2) \
  X(58, Text, Uma1ZensoChakujun1) \
  X(59, Text, Uma1ZensoChakujun2) \
  X(60, Flag, Uma1ZensoShiba) \
  X(61, Flag, Uma1ZensoDirt) \
  X(62, I32, Reserved62) \
  X(63, Text, Reserved63) \
  X(64, I32, Reserved64) \
  X(65, Text, Reserved65) \
  X(66, Text, Uma2Ritsu1F) \
  X(67, Text, Uma2Ritsu2F) \
  X(68, Text, Uma2Ritsu3F) \
  X(69, Text, Uma2RCountKeisuF) \
  X(70, Text, Uma2TanKaiRitsuF) \
  X(71, Text, Uma2FukuKaiRitsuF) \
  X(72, Text, Uma2Ritsu1MF) \
  X(73, Text, Uma2Ritsu2MF) \
  X(74, Text, Uma2Ritsu3MF) \
  X(75, Text, Uma2RCountKeisuMF) \
  X(76, Text, Uma2TanKaiRitsuMF) \
  X(77, Text, Uma2FukuKaiRitsuMF) \
  X(78, Text, Uma2TanshoNinki1) \
  X(79, Text, Uma2TanshoNinki2) \
  X(80, Text, Uma2TanshoOdds1) \
  X(81, Text, Uma2TanshoOdds2) \
  X(82, Flag, Uma2Sex1) \
  X(83, Flag, Uma2Sex2) \
  X(84, Flag, Uma2Sex3) \
  X(85, Text, Uma2Barei1) \
  X(86, Text, Uma2Barei2) \
  X(87, Text, Uma2Wakuban1) \
  X(88, Text, Uma2Wakuban2) \
  X(89, Text, Uma2Umaban1) \
  X(90, Text, Uma2Umaban2) \
  X(91, Text, Uma2ZensoNinki1) \
  X(92, Text, Uma2ZensoNinki2) \
  X(93, Text, Uma2ZensoChakujun1) \
  X(94, Text, Uma2ZensoChakujun2) \
  X(95, Flag, Uma2ZensoShiba) \
  X(96, Flag, Uma2ZensoDirt) \
  X(97, I32, Reserved97) \
  X(98, Text, Reserved98) \
  X(99, I32, Reserved99) \
  X(100, Text, Reserved100) \
  X(101, Text, Uma3Ritsu1F) \
  X(102, Text, Uma3Ritsu2F) \
  X(103, Text, Uma3Ritsu3F) \
  X(104, Text, Uma3RCountKeisuF) \
  X(105, Text, Uma3TanKaiRitsuF) \
  X(106, Text, Uma3FukuKaiRitsuF) \
  X(107, Text, Uma3Ritsu1MF) \
  X(108, Text, Uma3Ritsu2MF) \
  X(109, Text, Uma3Ritsu3MF) \
  X(110, Text, Uma3RCountKeisuMF) \
  X(111, Text, Uma3TanKaiRitsuMF) \
  X(112, Text, Uma3FukuKaiRitsuMF) \
  X(113, Text, Uma3TanshoNinki1) \
  X(114, Text, Uma3TanshoNinki2) \
  X(115, Text, Uma3TanshoOdds1) \
  X(116, Text, Uma3TanshoOdds2) \
  X(117, Flag, Uma3Sex1) \
  X(118, Flag, Uma3Sex2) \
  X(119, Flag, Uma3Sex3) \
  X(120, Text, Uma3Barei1) \
  X(121, Text, Uma3Barei2) \
  X(122, Text, Uma3Wakuban1) \
  X(123, Text, Uma3Wakuban2) \
  X(124, Text, Uma3Umaban1) \
  X(125, Text, Uma3Umaban2) \
  X(126, Text, Uma3ZensoNinki1) \
  X(127, Text, Uma3ZensoNinki2) \
  X(128, Text, Uma3ZensoChakujun1) \
  X(129, Text, Uma3ZensoChakujun2) \
  X(130, Flag, Uma3ZensoShiba) \
  X(131, Flag, Uma3ZensoDirt) \
  X(132, U8, HaibunHaraimodoshi) \
  X(133, Text, HaibunKingaku) \
  X(134, Text, JogenKingaku) \
  X(135, U8, PatNo) \
  X(136, Text, Uma1MingTIMRank1) \
  X(137, Text, Uma1MingTIMRank2) \
  X(138, Text, Uma1MingOPPRank1) \
  X(139, Text, Uma1MingOPPRank2) \
  X(140, Text, Uma1MingOPPScore1) \
  X(141, Text, Uma1MingOPPScore2) \
  X(142, Text, Uma2MingTIMRank1) \
  X(143, Text, Uma2MingTIMRank2) \
  X(144, Text, Uma2MingOPPRank1) \
  X(145, Text, Uma2MingOPPRank2) \
  X(146, Text, Uma2MingOPPScore1) \
  X(147, Text, Uma2MingOPPScore2) \
  X(148, Text, Uma3MingTIMRank1) \
  X(149, Text, Uma3MingTIMRank2) \
  X(150, Text, Uma3MingOPPRank1) \
  X(151, Text, Uma3MingOPPRank2) \
  X(152, Text, Uma3MingOPPScore1) \
  X(153, Text, Uma3MingOPPScore2) \
  X(154, Text, Uma1RCountF) \
  X(155, Text, Uma1RCountMF) \
  X(156, Text, Uma2RCountF) \
  X(157, Text, Uma2RCountMF) \
  X(158, Text, Uma3RCountF) \
  X(159, Text, Uma3RCountMF) \
  X(160, I32, ByeByeTorigami) \
  X(161, Text, Uma1GaibuSisu1Sisu1) \
  X(162, Text, Uma1GaibuSisu1Sisu2) \
  X(163, Text, Uma1GaibuSisu1Rank1) \
  X(164, Text, Uma1GaibuSisu1Rank2) \
  X(165, Text, Uma1GaibuSisu2Sisu1) \
  X(166, Text, Uma1GaibuSisu2Sisu2) \
  X(167, Text, Uma1GaibuSisu2Rank1) \
  X(168, Text, Uma1GaibuSisu2Rank2) \
  X(169, Text, Uma1GaibuSisu3Sisu1) \
  X(170, Text, Uma1GaibuSisu3Sisu2) \
  X(171, Text, Uma1GaibuSisu3Rank1) \
  X(172, Text, Uma1GaibuSisu3Rank2) \
  X(173, Text, Uma2GaibuSisu1Sisu1) \
  X(174, Text, Uma2GaibuSisu1Sisu2) \
  X(175, Text, Uma2GaibuSisu1Rank1) \
  X(176, Text, Uma2GaibuSisu1Rank2) \
  X(177, Text, Uma2GaibuSisu2Sisu1) \
  X(178, Text, Uma2GaibuSisu2Sisu2) \
  X(179, Text, Uma2GaibuSisu2Rank1) \
  X(180, Text, Uma2GaibuSisu2Rank2) \
  X(181, Text, Uma2GaibuSisu3Sisu1) \
  X(182, Text, Uma2GaibuSisu3Sisu2) \
  X(183, Text, Uma2GaibuSisu3Rank1) \
  X(184, Text, Uma2GaibuSisu3Rank2) \
  X(185, Text, Uma3GaibuSisu1Sisu1) \
  X(186, Text, Uma3GaibuSisu1Sisu2) \
  X(187, Text, Uma3GaibuSisu1Rank1) \
  X(188, Text, Uma3GaibuSisu1Rank2) \
  X(189, Text, Uma3GaibuSisu2Sisu1) \
  X(190, Text, Uma3GaibuSisu2Sisu2) \
  X(191, Text, Uma3GaibuSisu2Rank1) \
  X(192, Text, Uma3GaibuSisu2Rank2) \
  X(193, Text, Uma3GaibuSisu3Sisu1) \
  X(194, Text, Uma3GaibuSisu3Sisu2) \
  X(195, Text, Uma3GaibuSisu3Rank1) \
  X(196, Text, Uma3GaibuSisu3Rank2) \
  X(197, Text, Uma1CustomSisuSisu1) \
  X(198, Text, Uma1CustomSisuSisu2) \
  X(199, Text, Uma1CustomSisuRank1) \
  X(200, Text, Uma1CustomSisuRank2) \
  X(201, Text, Uma2CustomSisuSisu1) \
  X(202, Text, Uma2CustomSisuSisu2) \
  X(203, Text, Uma2CustomSisuRank1) \
  X(204, Text, Uma2CustomSisuRank2) \
  X(205, Text, Uma3CustomSisuSisu1) \
  X(206, Text, Uma3CustomSisuSisu2) \
  X(207, Text, Uma3CustomSisuRank1) \
  X(208, Text, Uma3CustomSisuRank2) \
  X(209, Text, Uma1GaibuSisu4Sisu1) \
  X(210, Text, Uma1GaibuSisu4Sisu2) \
  X(211, Text, Uma1GaibuSisu4Rank1) \
  X(212, Text, Uma1GaibuSisu4Rank2) \
  X(213, Text, Uma1GaibuSisu5Sisu1) \
  X(214, Text, Uma1GaibuSisu5Sisu2) \
  X(215, Text, Uma1GaibuSisu5Rank1) \
  X(216, Text, Uma1GaibuSisu5Rank2) \
  X(217, Text, Uma1GaibuSisu6Sisu1) \
  X(218, Text, Uma1GaibuSisu6Sisu2) \
  X(219, Text, Uma1GaibuSisu6Rank1) \
  X(220, Text, Uma1GaibuSisu6Rank2) \
  X(221, Text, Uma2GaibuSisu4Sisu1) \
  X(222, Text, Uma2GaibuSisu4Sisu2) \
  X(223, Text, Uma2GaibuSisu4Rank1) \
  X(224, Text, Uma2GaibuSisu4Rank2) \
  X(225, Text, Uma2GaibuSisu5Sisu1) \
  X(226, Text, Uma2GaibuSisu5Sisu2) \
  X(227, Text, Uma2GaibuSisu5Rank1) \
  X(228, Text, Uma2GaibuSisu5Rank2) \
  X(229, Text, Uma2GaibuSisu6Sisu1) \
  X(230, Text, Uma2GaibuSisu6Sisu2) \
  X(231, Text, Uma2GaibuSisu6Rank1) \
  X(232, Text, Uma2GaibuSisu6Rank2) \
  X(233, Text, Uma3GaibuSisu4Sisu1) \
  X(234, Text, Uma3GaibuSisu4Sisu2) \
  X(235, Text, Uma3GaibuSisu4Rank1) \
  X(236, Text, Uma3GaibuSisu4Rank2) \
  X(237, Text, Uma3GaibuSisu5Sisu1) \
  X(238, Text, Uma3GaibuSisu5Sisu2) \
  X(239, Text, Uma3GaibuSisu5Rank1) \
  X(240, Text, Uma3GaibuSisu5Rank2) \
  X(241, Text, Uma3GaibuSisu6Sisu1) \
  X(242, Text, Uma3GaibuSisu6Sisu2) \
  X(243, Text, Uma3GaibuSisu6Rank1) \
  X(244, Text, Uma3GaibuSisu6Rank2) \
  X(245, Flag, Uma1ZensoKyoriJoken) \
  X(246, Text, Uma1ZensoKyori1) \
  X(247, Text, Uma1ZensoKyori2) \
  X(248, Flag, Uma1ZensoKyoriRange) \
  X(249, I32, Uma1ZensoKyoriKubun) \
  X(250, Flag, Uma2ZensoKyoriJoken) \
  X(251, Text, Uma2ZensoKyori1) \
  X(252, Text, Uma2ZensoKyori2) \
  X(253, Flag, Uma2ZensoKyoriRange) \
  X(254, I32, Uma2ZensoKyoriKubun) \
  X(255, Flag, Uma3ZensoKyoriJoken) \
  X(256, Text, Uma3ZensoKyori1) \
  X(257, Text, Uma3ZensoKyori2) \
  X(258, Flag, Uma3ZensoKyoriRange) \
  X(259, I32, Uma3ZensoKyoriKubun) \
  X(260, I32, Uma1SelectBRPatternIndex) \
  X(261, Text, Uma1SelectBRRecord) \
  X(262, Text, Uma1Zenso4Corner1) \
  X(263, Text, Uma1Zenso4Corner2) \
  X(264, Text, Uma2Zenso4Corner1) \
  X(265, Text, Uma2Zenso4Corner2) \
  X(266, Text, Uma3Zenso4Corner1) \
  X(267, Text, Uma3Zenso4Corner2)


// The items of the condition line.
inline constexpr std::size_t kAutoHandleJokenItems = 268;

struct _AutoHandleJokenRec {
#define FENLOW_AUTO_JOKEN_TYPE_Text std::string
#define FENLOW_AUTO_JOKEN_TYPE_Flag bool
#define FENLOW_AUTO_JOKEN_TYPE_U8 std::uint8_t
#define FENLOW_AUTO_JOKEN_TYPE_U16 std::uint16_t
#define FENLOW_AUTO_JOKEN_TYPE_I32 std::int32_t
#define FENLOW_AUTO_JOKEN_DECLARE(index, kind, name) FENLOW_AUTO_JOKEN_TYPE_##kind name{};
  FENLOW_AUTO_HANDLE_JOKEN_FIELDS(FENLOW_AUTO_JOKEN_DECLARE)
#undef FENLOW_AUTO_JOKEN_DECLARE
};

// A condition line that cannot be loaded: it ends before an item that must be there ("index
// error"), or an item is out of the range of its field ("range error").
class AutoHandleJokenLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The day's race query: the SQL text and its parameters. The caller binds `:開催年月日` (the
// racing day); every course code is in `courseParams` as (name, code), never in the text.
struct AutoHandleRaceQuery {
  std::string sql;
  std::vector<std::pair<std::string, std::string>> courseParams;
};

class TAutoHandleJoken : public _AutoHandleJokenRec {
 public:
  TAutoHandleJoken() = default;
  // Empties `CurrentAutoHandleJoken` when it names this object.
  ~TAutoHandleJoken();
  TAutoHandleJoken(const TAutoHandleJoken&) = delete;
  TAutoHandleJoken& operator=(const TAutoHandleJoken&) = delete;

  // Working bounds of the race query and the run, filled by ParseRangeBounds.
  std::uint16_t KyoriMin = 0;
  std::uint16_t KyoriMax = 0;
  std::uint8_t TosuMin = 0;
  std::uint8_t TosuMax = 0;
  std::uint8_t RaceNoMin = 0;
  std::uint8_t RaceNoMax = 0;

  // Texts empty, flags false, integers 0, `PatNo` the IPAT account marked in the settings;
  // the course list and the reserved items keep their values, the working bounds too.
  void Clear();
  // Every course of the area ("0").
  void SetAllCourses() { FukusuJo = "0"; }

  // Fills the fields from a condition line. A line with no item changes nothing. Lines of
  // older versions end at a group boundary; the groups they lack become empty. Throws
  // AutoHandleJokenLoadError for a line that ends inside a group or before item 136, or an
  // item out of its field's range; the fields read before keep their new values.
  void LoadFromLine(std::string_view line);
  // The 268 items of the fields as one comma line.
  std::string SaveToLine() const;

  static bool TextToFlag(std::string_view text) { return text == "1"; }
  static std::string FlagToText(bool flag) { return flag ? "1" : "0"; }

  // The checks of the editor: 0, or a warning box with the check's message and -900.
  int CheckTohyoArea() const;
  int CheckKyori() const;
  int CheckBabaJotai() const;
  int CheckTosu() const;
  int CheckRaceNo() const;
  int CheckOdds1banNinki() const;
  int CheckKakeshiki() const;
  int CheckOdds() const;
  int CheckHaibunKingaku() const;
  int CheckJogenKingaku() const;
  int CheckPatNo() const;

  // The texts of the condition list's columns.
  std::string GetTohyoAreaName() const;
  // Rebuilds an empty or "0" course list from the area first and keeps it.
  std::string GetKeibajoNames();
  std::string GetRaceNoText() const;
  std::string GetTrackName() const;
  std::string GetKyoriText() const;
  std::string GetBabaJotaiText() const;
  std::string GetShubetsuText() const;
  std::string GetJokenText() const;
  std::string GetJuryoText() const;
  std::string GetTosuText() const;
  std::string GetKakeshikiName() const;
  std::string GetOddsText() const;
  std::string GetHaibunName() const;
  std::string GetTankaText() const;
  std::string GetShukeiHohoName() const;
  std::string GetJogenKingakuText() const;
  std::string GetPatNoName() const;

  // Race number, distance and runner bounds from their texts; values beyond a bound's width
  // (from a condition file) stop at its largest value, negative ones at 0.
  void ParseRangeBounds();
  // The two-digit codes of the list, each once, in their order; any other text is dropped.
  static std::vector<std::string> DistinctCourseCodes(const std::vector<std::string>& codes);
  // The query of the day's races that meet the race conditions (fills the working bounds).
  AutoHandleRaceQuery GetRaceSql();
  // True when the odds are not 0 and lie within the bet odds band (ends included), compared
  // to four decimal places. A bound that is no number matches no odds.
  bool IsOddsInRange(double odds) const;

  // The list unchanged unless it is "0"; then the area's course codes run together ("0" for an
  // area outside 0..3).
  static std::string AreaCourseList(int area, std::string_view list);
  // True when `count` is the number of courses of the area.
  static bool IsAllCourses(int area, int count);
};

// The current condition of the automatic-betting window; empty when there is none.
extern TAutoHandleJoken* CurrentAutoHandleJoken;
