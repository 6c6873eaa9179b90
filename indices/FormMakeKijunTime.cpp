/*
 * Offers four calculations over one set of conditions, which live in the frame grbKyotsuJoken. The
 * window supplies the buttons and passes each click on to the frame, which does the work. In
 * return the frame gets a callback to SetButtonsEnabled, so it can block the window during a run.
 * The conditions are loaded at the end of the constructor and saved in closeEvent.
 */
#include "indices/FormMakeKijunTime.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "indices/FormIndicesParts.h"
#include "indices/FrameKijunTimeJoken.h"

namespace {
// Every log line of the window is tagged with its caption.
constexpr const char* kCaption = "馬券シミュレーション";
}  // namespace

TfrmMakeKijunTime::TfrmMakeKijunTime(QWidget* parent) : QWidget(parent) {
  StartIndicesWindow(this, "frmMakeKijunTime", kCaption);
  auto* top = new QVBoxLayout(this);
  // The callback is handed over before the buttons exist. SetButtonsEnabled uses their pointers,
  // so it must not be called until the constructor has made them all.
  grbKyotsuJoken = new TFrameKijunTimeJoken(kCaption, [this](bool on) { SetButtonsEnabled(on); }, this);
  top->addWidget(grbKyotsuJoken);
  btnMakeKijunTime = IndicesButton(this, "btnMakeKijunTime", "基準タイム作成");
  btnMakeHyojunTime = IndicesButton(this, "btnMakeHyojunTime", "標準タイム作成");
  btnMakePaceChosa = IndicesButton(this, "btnMakePaceChosa", "ペース調査用データ作成");
  btnBaneiKyosoJokengotoTime = IndicesButton(this, "btnBaneiKyosoJokengotoTime", "ばんえい競走条件ごとタイム調査");
  // IndicesGroup moves the button into its group, so the buttons have to be created before these
  // calls.
  top->addWidget(IndicesGroup(this, "基準タイム作成（作成期間　中央３年、地方２年）", {btnMakeKijunTime}));
  top->addWidget(IndicesGroup(this, "標準タイム作成", {btnMakeHyojunTime},
                              {"各クラス間のタイム差を知るための情報",
                               "基準タイムや馬場差を求める処理でデータがない場合に参考にするもの"}));
  top->addWidget(IndicesGroup(this, "ペース補正調査用（ダート、良馬場、500万）", {btnMakePaceChosa},
                              {"後３Ｆタイムと前３Ｆタイム（仮）を比較してスローペースになりやすいタイム等を調べるためのデータ",
                               "左ボタンはダート、良馬場、500万の条件"}));
  top->addWidget(IndicesGroup(this, "ばんえいの競走条件の集計はどういう単位でやった方がいいかを調査するため",
                              {btnBaneiKyosoJokengotoTime}, {"競走条件名称の上10バイトで集計、３着内"}));
  top->addStretch();
  top->addLayout(IndicesBottomRow(this, btnSaveJoken, btnClearJoken, btnClose));

  connect(btnMakeKijunTime, &QPushButton::clicked, this, [this] { grbKyotsuJoken->MakeKijunTime(); });
  connect(btnMakeHyojunTime, &QPushButton::clicked, this, [this] { grbKyotsuJoken->MakeHyojunTime(); });
  connect(btnMakePaceChosa, &QPushButton::clicked, this, [this] { grbKyotsuJoken->MakePaceChosa(); });
  connect(btnBaneiKyosoJokengotoTime, &QPushButton::clicked, this, [this] { grbKyotsuJoken->MakeBaneiJokenTime(); });
  connect(btnClearJoken, &QPushButton::clicked, this, [this] { btnClearJokenClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  grbKyotsuJoken->LoadJoken();
}

void TfrmMakeKijunTime::btnClearJokenClick() {
  // Clears the conditions on screen after a yes; closing the window later stores whatever they are
  // then.
  if (AskClearJoken()) grbKyotsuJoken->ClearJoken();
}

void TfrmMakeKijunTime::btnCloseClick() {
  CloseIndicesButton(this, kCaption);
}

void TfrmMakeKijunTime::SetButtonsEnabled(bool enabled) {
  // The close button is in the list too, so a run cannot be interrupted by closing the window
  // through it.
  SetIndicesButtonsEnabled(enabled, {btnMakeKijunTime, btnMakeHyojunTime, btnMakePaceChosa,
                                     btnBaneiKyosoJokengotoTime, btnSaveJoken, btnClearJoken, btnClose});
}

void TfrmMakeKijunTime::closeEvent(QCloseEvent* event) {
  // SaveJoken goes in as a function because CloseIndicesWindow decides its place: after the
  // closing note and before the common settings are written.
  CloseIndicesWindow(this, kCaption, [this] { grbKyotsuJoken->SaveJoken(); });
  event->accept();
}
