/*
 * Lays out the window for refreshing base data and connects its buttons to the work behind them. A
 * shared condition frame holds the period and carries out the base-time and standard-time jobs, as
 * well as loading, saving and clearing the conditions. The jockey results are started from here,
 * with the period the frame has checked. The frame calls back into the window to switch buttons on
 * and off.
 */
#include "indices/FormDataUpdate.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <typeinfo>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "indices/FormIndicesParts.h"
#include "indices/FrameKijunTimeJoken.h"
#include "indices/UnitKisyuSeiseki.h"
#include "platform/DialogService.h"
#include "platform/ProgramFolder.h"

namespace {
constexpr const char* kCaption = "データ更新";
}  // namespace

TfrmDataUpdate::TfrmDataUpdate(QWidget* parent) : QWidget(parent) {
  StartIndicesWindow(this, "frmDataUpdate", kCaption);
  auto* top = new QVBoxLayout(this);
  // The callback uses button members that are assigned further down, so the frame must not call it
  // before the constructor has made them.
  grbKyotsuJoken = new TFrameKijunTimeJoken(kCaption, [this](bool on) { SetButtonsEnabled(on); }, this);
  top->addWidget(grbKyotsuJoken);
  btnMakeKijunTime = IndicesButton(this, "btnMakeKijunTime", "基準タイム作成");
  btnMakeHyojunTime = IndicesButton(this, "btnMakeHyojunTime", "標準タイム作成");
  btnUpdateKyakushitsu = IndicesButton(this, "btnUpdateKyakushitsu", "脚質更新");
  btnMakeKisyuSeisekiKako = IndicesButton(this, "btnMakeKisyuSeisekiKako", "騎手成績更新（過去用）");
  btnMakeKisyuSeisekiKonkai = IndicesButton(this, "btnMakeKisyuSeisekiKonkai", "騎手成績更新（今回用）");
  btnMakeUmabanSeisekiKako = IndicesButton(this, "btnMakeUmabanSeisekiKako", "馬番成績更新");
  top->addWidget(IndicesGroup(this, "基準タイム作成（更新は年に１回程度。作成期間　中央３年、地方２年）", {btnMakeKijunTime}));
  top->addWidget(IndicesGroup(this, "標準タイム作成（更新は年に１回程度）", {btnMakeHyojunTime},
                              {"各クラス間のタイム差の比率を知るための情報",
                               "基準タイムや馬場差を求める処理でデータがない場合に参考にするもの"}));
  top->addWidget(IndicesGroup(this, "脚質更新（更新は開催日翌日。中央なら月曜１４時以降、地方なら毎日）",
                              {btnUpdateKyakushitsu}));
  top->addWidget(IndicesGroup(this, "騎手成績の更新（過去１００日）", {btnMakeKisyuSeisekiKako, btnMakeKisyuSeisekiKonkai}));
  top->addWidget(IndicesGroup(this, "馬番成績の更新（過去２年）", {btnMakeUmabanSeisekiKako}));
  top->addStretch();
  top->addLayout(IndicesBottomRow(this, btnSaveJoken, btnClearJoken, btnClose));

  connect(btnMakeKijunTime, &QPushButton::clicked, this, [this] { grbKyotsuJoken->MakeKijunTime(); });
  connect(btnMakeHyojunTime, &QPushButton::clicked, this, [this] { grbKyotsuJoken->MakeHyojunTime(); });
  // Both jockey buttons share one method; 0 selects Kako and 1 selects Konkai.
  connect(btnMakeKisyuSeisekiKako, &QPushButton::clicked, this, [this] { MakeKisyuSeiseki(0); });
  connect(btnMakeKisyuSeisekiKonkai, &QPushButton::clicked, this, [this] { MakeKisyuSeiseki(1); });
  connect(btnClearJoken, &QPushButton::clicked, this, [this] { btnClearJokenClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  // Loaded last, when the buttons that the frame's callback touches exist.
  grbKyotsuJoken->LoadJoken();
}

void TfrmDataUpdate::MakeKisyuSeiseki(int mode) {
  platform::Date from{}, to{};
  // The check fills `from` and `to`; when it refuses the period, nothing is started.
  if (!grbKyotsuJoken->CheckDateJoken(from, to)) return;
  // Handed to the run as its error callback: it logs under -999 with the exception's actual type
  // and text and shows no box itself. Exceptions that escape the run reach the catch below, which
  // does show one.
  const auto fail = [](const std::string& process, const std::exception& e) {
    if (ErrorLog != nullptr) {
      ErrorLog->WriteError(-999, process, std::string(typeid(e).name()) + " " + e.what(), "");
    }
  };
  // The leading :: is needed because this method has the same name as the free function and would
  // hide it.
  try {
    ::MakeKisyuSeiseki(dmdKV->conRace, platform::ProgramFolder(),
                     mode == 0 ? TKisyuSeisekiMode::Kako : TKisyuSeisekiMode::Konkai, from, to, fail);
  } catch (const std::exception& e) {
    // A day's file that cannot be written ends the run with the reason.
    platform::ShowError(std::string("ファイルを保存できません : ") + e.what());
  }
}

void TfrmDataUpdate::btnClearJokenClick() {
  // The conditions stay untouched unless the question is answered with yes.
  if (AskClearJoken()) grbKyotsuJoken->ClearJoken();
}

void TfrmDataUpdate::btnCloseClick() {
  CloseIndicesButton(this, kCaption);
}

void TfrmDataUpdate::SetButtonsEnabled(bool enabled) {
  SetIndicesButtonsEnabled(enabled, {btnMakeKijunTime, btnMakeHyojunTime, btnSaveJoken, btnClearJoken, btnClose});
}

void TfrmDataUpdate::closeEvent(QCloseEvent* event) {
  // Saving goes in as a callback, leaving its moment to the shared closing routine. The close is
  // then accepted whatever happened there, so this window has no way to refuse it.
  CloseIndicesWindow(this, kCaption, [this] { grbKyotsuJoken->SaveJoken(); });
  event->accept();
}
