#pragma once
// The runner conditions of one finishing place, as the simulation window and the automatic-betting
// editor both show them: the sire's and the dam-sire's result groups, the names, and the sub-pages
// 設定１ to 設定６ with their pairs of boxes. Controls are named by the condition record's fields
// with the control-kind prefix and Uma1, Uma2 or Uma3 (`edtUma2Barei1`, `chkUma3ZensoDirt`), so
// that each window finds them by name.

#include <string>

class QWidget;
class QLineEdit;

namespace uma_joken {

// A pair of boxes of a sub-page: field base, caption, label after the from box, label after the
// to box, width in characters, sub-page (0 = 設定１), and the group box that holds it (or none).
struct PairControl {
  const char* base;
  const char* caption;
  const char* mid;
  const char* end;
  int width;
  int page;
  const char* group = nullptr;
};
inline constexpr PairControl kPairControls[] = {
    {"TanshoOdds", "単勝オッズ：", "倍～", "倍", 5, 0},     {"TanshoNinki", "単勝人気：", "番～", "番", 2, 0},
    {"Wakuban", "枠番：", "番～", "番", 1, 0},              {"Umaban", "馬番：", "番～", "番", 2, 0},
    {"Barei", "馬齢：", "歳～", "歳", 2, 0},                {"ZensoNinki", "前走人気：", "番～", "番", 2, 0},
    {"ZensoChakujun", "前走着順：", "着～", "着", 2, 0},    {"Zenso4Corner", "前走４角：", "番～", "番", 2, 0},
    {"MingTIMRank", "タイム型順位：", "位～", "位", 2, 1, "データマイニング"},
    {"MingOPPRank", "対戦型順位：", "位～", "位", 2, 1, "データマイニング"},
    {"MingOPPScore", "対戦型スコア：", "点～", "点", 5, 1, "データマイニング"},
    {"CustomSisuSisu", "指数：", "～", "", 5, 1, "カスタム指数"},
    {"CustomSisuRank", "順位：", "位～", "位", 2, 1, "カスタム指数"},
    {"GaibuSisu1Sisu", "外部指数１：", "～", "", 5, 2},     {"GaibuSisu1Rank", "順位：", "位～", "位", 2, 2},
    {"GaibuSisu2Sisu", "外部指数２：", "～", "", 5, 2},     {"GaibuSisu2Rank", "順位：", "位～", "位", 2, 2},
    {"GaibuSisu3Sisu", "外部指数３：", "～", "", 5, 2},     {"GaibuSisu3Rank", "順位：", "位～", "位", 2, 2},
    {"GaibuSisu4Sisu", "外部指数４：", "～", "", 5, 3},     {"GaibuSisu4Rank", "順位：", "位～", "位", 2, 3},
    {"GaibuSisu5Sisu", "外部指数５：", "～", "", 5, 3},     {"GaibuSisu5Rank", "順位：", "位～", "位", 2, 3},
    {"GaibuSisu6Sisu", "外部指数６：", "～", "", 5, 3},     {"GaibuSisu6Rank", "順位：", "位～", "位", 2, 3},
};

// A result box of the sire's and the dam-sire's group: field base, caption, label after it.
struct StatControl {
  const char* base;
  const char* caption;
  const char* unit;
};
inline constexpr StatControl kStatControls[] = {
    {"Ritsu1", "勝率：", "%～"},       {"Ritsu2", "連率：", "%～"},   {"Ritsu3", "複率：", "%～"},
    {"TanKaiRitsu", "単回率：", "%～"}, {"FukuKaiRitsu", "複回率：", "%～"}, {"RCount", "出走数：", "回～"},
    {"RCountKeisu", "出走数：平均×", "%～"},
};

// Where the result groups stand: left of the names and sub-pages, or side by side above them
// (for a narrow panel).
enum class Arrangement { Beside, Stacked };

// Builds the conditions of finishing place 1, 2 or 3 into `page` (which gets its layout): the
// names and 設定６ are shown on place 1 only, the names of places 2 and 3 exist hidden. Ticking
// 前走芝 unticks 前走ダート of the same place and back; 範囲指定 applies `ApplyKyoriRange`.
void BuildPage(QWidget* page, int place, Arrangement arrangement = Arrangement::Beside);

// The 範囲指定 rule of a place: ticked, the label after the first distance box reads "ｍ～" and
// the second box with its "ｍ" is shown; unticked, "ｍ以上" and the second box hidden.
void ApplyKyoriRange(QWidget* page, int place);

// A right-aligned box for `width` characters, named `name`.
QLineEdit* MakeBox(QWidget* parent, const std::string& name, int width);

// The control of `page` named `name` (nullptr when there is none).
QWidget* Find(QWidget* page, const std::string& name);

}  // namespace uma_joken
