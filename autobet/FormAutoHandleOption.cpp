/*
 * Builds the tabbed settings dialog in code, loads its controls from the shared AutoHandleConfig
 * and writes them back on OK. The constructor creates the pages first, then connects the signals,
 * and calls FormCreate last, because that method fills widgets that must already exist. On OK the
 * input passes CheckInput, StoreSettings copies it into the configuration in memory, and
 * SaveFtpAccount deals with the upload account; a refusal at the first or last step leaves the
 * dialog open. The test mail takes another path: it reads the boxes directly and leaves the
 * configuration untouched.
 */
#include "autobet/FormAutoHandleOption.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <limits>
#include <string>

#include "autobet/ClassAutoHandleConfig.h"
#include "core/FormKeyFilter.h"
#include "core/RightEdit.h"
#include "core/UnitKeyFilter.h"
#include "platform/DialogService.h"
#include "platform/QtDialogButtons.h"

namespace {

// The callers here compare the answer with 0 only, so what counts is that this value is not 0.
constexpr int kRefused = -900;

// A box's text as an integer; `fallback` when it is none.
long long BoxInt(const QLineEdit* edit, long long fallback = 0) {
  // The conversion fails for an empty box as well as for text that is no number or too large, so a
  // cleared box counts as the fallback: 0 unless the caller names another.
  bool ok = false;
  const long long v = edit->text().toLongLong(&ok);
  return ok ? v : fallback;
}

// Assigns only on a difference and tells whether it did, which is how StoreSettings gathers its
// answer. Both parameters deduce the same T, so the value must have exactly the field's type; a
// plain int offered to an 8-bit field does not compile.
template <class T>
bool Take(T& field, T value) {
  if (field == value) return false;
  field = value;
  return true;
}

// Limits v to the range of T before narrowing, where a bare cast would wrap: for std::uint8_t, 300
// becomes 255 instead of 44, and -5 becomes 0. The comparison is done in long long, so the limits
// of T must fit in that type.
template <class T>
T Clamped(long long v) {
  if (v < static_cast<long long>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (v > static_cast<long long>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

// Gives the text as UTF-8 without trimming, so blanks typed around a mail setting are kept.
std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

QLabel* Label(const char* text, QWidget* parent) { return new QLabel(QString::fromUtf8(text), parent); }

}  // namespace

TfrmAutoHandleOption::TfrmAutoHandleOption(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmAutoHandleOption"));
  setWindowTitle(QStringLiteral("自動投票設定"));
  auto* layout = new QVBoxLayout(this);
  pcOption = new QTabWidget(this);
  layout->addWidget(pcOption);

  // The length limit also bounds what BoxInt can read: two digits end at 99, the port's five at
  // 99999. The width is that of maxLength + 3 zeros, so a two-digit box is five zeros wide.
  const auto numberBox = [&](QWidget* parent, const char* name, int maxLength) {
    QLineEdit* e = new TRightEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    e->setMaxLength(maxLength);
    e->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("0")) * (maxLength + 3));
    InstallKeyFilter(e, PermitIntOnly);
    return e;
  };
  const auto checkBox = [&](QWidget* parent, const char* name, const char* caption) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(QString::fromUtf8(name));
    return c;
  };
  // The stretch at the end takes up the spare width and so keeps the labels and boxes packed to
  // the left.
  const auto row = [](QBoxLayout* into, std::initializer_list<QWidget*> widgets) {
    auto* h = new QHBoxLayout;
    for (QWidget* w : widgets) h->addWidget(w);
    h->addStretch();
    into->addLayout(h);
  };

  // A radio group of two items (item index 0 and 1).
  const auto radioGroup = [&](const char* name, const char* caption, const char* item0, const char* item1,
                              QRadioButton*& rad0, QRadioButton*& rad1) {
    // The parent is read when the lambda is called, so it may be used only after tabMail has been
    // created. The two buttons share g as their parent, which makes them exclude one another and
    // keeps them independent of the other radio group on the page.
    auto* g = new QGroupBox(QString::fromUtf8(caption), tabMail);
    g->setObjectName(QString::fromUtf8(name));
    auto* v = new QVBoxLayout(g);
    rad0 = new QRadioButton(QString::fromUtf8(item0), g);
    rad1 = new QRadioButton(QString::fromUtf8(item1), g);
    v->addWidget(rad0);
    v->addWidget(rad1);
    return g;
  };

  // 基本設定
  tabKihon = new QWidget;
  tabKihon->setObjectName(QStringLiteral("tabKihon"));
  auto* kihon = new QVBoxLayout(tabKihon);
  {
    auto* g = new QGroupBox(QStringLiteral("基本設定"), tabKihon);
    auto* v = new QVBoxLayout(g);
    edtShoriTimeNN = numberBox(g, "edtShoriTimeNN", 2);
    edtShoriTimeSS = numberBox(g, "edtShoriTimeSS", 2);
    edtTekichuHanteiStart = numberBox(g, "edtTekichuHanteiStart", 2);
    edtTekichuHanteiSpan = numberBox(g, "edtTekichuHanteiSpan", 2);
    row(v, {Label("自動投票の処理開始時刻：", g), Label("発走", g), edtShoriTimeNN, Label("分＋　２分", g),
            edtShoriTimeSS, Label("秒前に買い目抽出・投票処理を開始する", g)});
    row(v, {Label("的中判定タイミング：", g), Label("発走", g), edtTekichuHanteiStart, Label("分後から", g),
            edtTekichuHanteiSpan, Label("分毎に的中判定を行う", g)});
    kihon->addWidget(g);
  }
  {
    auto* g = new QGroupBox(QStringLiteral("レース／条件 オプション"), tabKihon);
    auto* v = new QVBoxLayout(g);
    chkCourseHenkoCancel =
        checkBox(g, "chkCourseHenkoCancel", "処理開始後、コース変更の発生したレースは投票をキャンセルする");
    chkGetJustBeforeSisu =
        checkBox(g, "chkGetJustBeforeSisu", "自動投票の稼働中に直前指数を取得する　※MORVENA2指数などが対象");
    v->addWidget(chkCourseHenkoCancel);
    v->addWidget(chkGetJustBeforeSisu);
    kihon->addWidget(g);
  }
  {
    auto* g = new QGroupBox(QStringLiteral("投票処理オプション"), tabKihon);
    auto* v = new QVBoxLayout(g);
    edtTsushinRetryCount = numberBox(g, "edtTsushinRetryCount", 2);
    // One digit, so at most 9 retries can be entered; the caption warns that the same bet may be
    // placed again on a retry.
    edtTohyoRetryCount = numberBox(g, "edtTohyoRetryCount", 1);
    edtRetryWaitTime = numberBox(g, "edtRetryWaitTime", 2);
    row(v, {Label("速報取得エラー時のリトライ回数：", g), edtTsushinRetryCount, Label("回", g)});
    row(v, {Label("投票処理エラー時のリトライ回数：", g), edtTohyoRetryCount,
            Label("回　※指定した回数分、同じ買い目が投票されるリスクがあります", g)});
    row(v, {Label("リトライをするときは", g), edtRetryWaitTime,
            Label("秒　間を空けてからリトライする（上記２つのどちらにも有効）", g)});
    chkNagashiMatome = checkBox(g, "chkNagashiMatome", "投票は流しに変換して買う");
    v->addWidget(chkNagashiMatome);
    kihon->addWidget(g);
  }
  {
    auto* g = new QGroupBox(QStringLiteral("電源管理オプション"), tabKihon);
    auto* v = new QVBoxLayout(g);
    chkShutdown = checkBox(g, "chkShutdown", "自動運転終了後、シャットダウンする");
    v->addWidget(chkShutdown);
    kihon->addWidget(g);
  }
  kihon->addStretch();
  // The page was created without a parent; addTab hands it to pcOption, which from here on owns it
  // together with its controls.
  pcOption->addTab(tabKihon, QStringLiteral("基本設定"));

  // 買い目オプション
  tabKaimeOption = new QWidget;
  tabKaimeOption->setObjectName(QStringLiteral("tabKaimeOption"));
  auto* kaime = new QVBoxLayout(tabKaimeOption);
  // FormCreate hides this tab, but the box is still loaded and stored like the others, so it has
  // to exist.
  chkKishuHenkoJogai =
      checkBox(tabKaimeOption, "chkKishuHenkoJogai", "処理開始後、騎手変更の発生した馬は買い目に含めない");
  kaime->addWidget(chkKishuHenkoJogai);
  kaime->addStretch();
  pcOption->addTab(tabKaimeOption, QStringLiteral("買い目オプション"));

  // メール設定
  tabMail = new QWidget;
  tabMail->setObjectName(QStringLiteral("tabMail"));
  auto* mail = new QVBoxLayout(tabMail);
  chkMailEnabled = checkBox(tabMail, "chkMailEnabled", "メール送信を行う");
  mail->addWidget(chkMailEnabled);
  {
    auto* grid = new QGridLayout;
    const auto textBox = [&](const char* name) {
      auto* e = new QLineEdit(tabMail);
      e->setObjectName(QString::fromUtf8(name));
      return e;
    };
    edtMailServer = textBox("edtMailServer");
    edtMailSmtpPort = numberBox(tabMail, "edtMailSmtpPort", 5);
    edtMailFrom = textBox("edtMailFrom");
    edtMailAccount = textBox("edtMailAccount");
    edtMailTo = textBox("edtMailTo");
    edtMailPass = textBox("edtMailPass");
    // This masks the display only; text() still returns the real password for StoreSettings and
    // the test mail.
    edtMailPass->setEchoMode(QLineEdit::Password);
    grid->addWidget(Label("送信メール(SMTP)サーバ：", tabMail), 0, 0);
    grid->addWidget(edtMailServer, 0, 1);
    grid->addWidget(Label("ポート番号：", tabMail), 0, 2);
    grid->addWidget(edtMailSmtpPort, 0, 3);
    grid->addWidget(Label("送信元メールアドレス：", tabMail), 1, 0);
    grid->addWidget(edtMailFrom, 1, 1);
    grid->addWidget(Label("アカウント：", tabMail), 1, 2);
    grid->addWidget(edtMailAccount, 1, 3);
    grid->addWidget(Label("送信先メールアドレス：", tabMail), 2, 0);
    grid->addWidget(edtMailTo, 2, 1);
    grid->addWidget(Label("パスワード：", tabMail), 2, 2);
    grid->addWidget(edtMailPass, 2, 3);
    mail->addLayout(grid);
  }
  {
    QGroupBox* g = radioGroup("radMailHoshiki", "メール送信方式", "昔ながらの送信方式（ポート番号は標準の25を使用）",
                              "ここ最近の送信方式（セキュリティ高いメール送信）", radMailHoshiki0, radMailHoshiki1);
    auto* h = new QHBoxLayout;
    h->addWidget(g);
    btnMailTest = new QPushButton(QStringLiteral("テスト送信"), tabMail);
    btnMailTest->setObjectName(QStringLiteral("btnMailTest"));
    h->addWidget(btnMailTest, 0, Qt::AlignBottom);
    mail->addLayout(h);
  }
  mail->addWidget(Label("メールの設定内容は、通常インターネット接続サービスに申し込む際にプロバイダから受け取ります。", tabMail));
  mail->addWidget(Label("「プロバイダ名　メール設定」と検索すれば情報が得られることがあります。", tabMail));
  mail->addWidget(Label("この画面下に設定の例を用意したので参考にしてみてください。", tabMail));
  {
    auto* h = new QHBoxLayout;
    auto* g = new QGroupBox(QStringLiteral("メールオプション"), tabMail);
    auto* v = new QVBoxLayout(g);
    chkMailTekichuHantei = checkBox(g, "chkMailTekichuHantei", "的中判定結果をメールで通知する");
    chkMailAllSeisekiInfo = checkBox(g, "chkMailAllSeisekiInfo", "すべてのレースの成績情報を通知する");
    v->addWidget(chkMailTekichuHantei);
    v->addWidget(chkMailAllSeisekiInfo);
    h->addWidget(g);
    auto* s = new QGroupBox(QStringLiteral("成績情報の内容"), tabMail);
    auto* sv = new QVBoxLayout(s);
    chkMailSeisekiInfoPay = checkBox(s, "chkMailSeisekiInfoPay", "払戻情報");
    chkMailSeisekiInfoChakujun = checkBox(s, "chkMailSeisekiInfoChakujun", "着順情報");
    sv->addWidget(chkMailSeisekiInfoPay);
    sv->addWidget(chkMailSeisekiInfoChakujun);
    h->addWidget(s);
    h->addWidget(radioGroup("radMailNaiyoKubun", "買い目の記載", "メールに買い目を記載する", "メールに買い目を記載しない",
                            radMailNaiyoKubun0, radMailNaiyoKubun1));
    mail->addLayout(h);
  }
  {
    auto* examples = new QTabWidget(tabMail);
    // Adds one page of sample settings made of labels only. The address fills three rows (sender,
    // recipient and account), and a null note leaves out the red text.
    const auto example = [&](const char* title, const char* server, const char* port, const char* address,
                             const char* note) {
      auto* page = new QWidget;
      auto* grid = new QGridLayout(page);
      const char* rows[][2] = {{"送信メール(SMTP)サーバ：", server},
                               {"ポート番号：", port},
                               {"送信元メールアドレス：", address},
                               {"送信先メールアドレス：", address},
                               {"アカウント：", address},
                               {"パスワード：", "メールのパスワード"},
                               {"メール送信方式：", "「ここ最近の送信方式」"}};
      // The 7 is the number of entries in rows, and the note sits in grid row 7, right below rows
      // 0 to 6. A new entry means changing both.
      for (int r = 0; r < 7; ++r) {
        grid->addWidget(Label(rows[r][0], page), r, 0);
        grid->addWidget(Label(rows[r][1], page), r, 1);
      }
      if (note != nullptr) {
        QLabel* red = Label(note, page);
        red->setStyleSheet(QStringLiteral("color: red"));
        red->setWordWrap(true);
        grid->addWidget(red, 7, 0, 1, 2);
      }
      examples->addTab(page, QString::fromUtf8(title));
    };
    example("設定例１（Gmail）", "smtp.gmail.com", "587", "xxxxx@gmail.com",
            "※Gmailのアカウント設定で「安全性の低いアプリのアクセス」を有効にする必要があります"
            "（Googleアカウントの「セキュリティ」にあります）");
    example("設定例２（JCOM）", "J:COMから届いた設定通知に記載のSMTPサーバ", "465", "xxxxx@example.zaq.ne.jp",
            nullptr);
    mail->addWidget(examples);
  }
  pcOption->addTab(tabMail, QStringLiteral("メール設定"));
  // Needs pcOption to exist, and comes after the other three pages so that the upload tab is the
  // last one.
  BuildFtpTab();

  const platform::OkCancelRow closing = platform::MakeOkCancelRow(*this);
  btnOK = closing.ok;
  btnCancel = closing.cancel;
  layout->addLayout(closing.row);
  // Ties the window to the layout's size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(btnOK, &QPushButton::clicked, this, &TfrmAutoHandleOption::btnOKClick);
  connect(btnMailTest, &QPushButton::clicked, this, &TfrmAutoHandleOption::btnMailTestClick);
  connect(chkMailEnabled, &QCheckBox::clicked, this, &TfrmAutoHandleOption::chkMailEnabledClick);
  // The clicked signal comes from the user's click, not from setChecked. With toggled instead,
  // FormCreate checking the first button would run radMailHoshikiClick and replace the port just
  // loaded, say 587, by 25.
  connect(radMailHoshiki0, &QRadioButton::clicked, this, &TfrmAutoHandleOption::radMailHoshikiClick);
  connect(radMailHoshiki1, &QRadioButton::clicked, this, &TfrmAutoHandleOption::radMailHoshikiClick);
  FormCreate();
}

// Copies the configuration into the controls and dereferences AutoHandleConfig unchecked, so it
// must be set before the dialog is built. A MailHoshiki or MailNaiyoKubun of 0 or 1 checks the
// matching button. A value of 2 selects the second button but passes false to setChecked, so both
// stay empty and StoreSettings can tell that nothing was picked. The upload account is not handled
// here, since BuildFtpTab has filled it already.
void TfrmAutoHandleOption::FormCreate() {
  const TAutoHandleConfig& c = *AutoHandleConfig;
  const auto number = [](QLineEdit* e, long long v) { e->setText(QString::number(v)); };
  number(edtShoriTimeNN, c.ShoriTimeNN);
  number(edtShoriTimeSS, c.ShoriTimeSS);
  number(edtTekichuHanteiStart, c.TekichuHanteiStart);
  number(edtTekichuHanteiSpan, c.TekichuHanteiSpan);
  number(edtTsushinRetryCount, c.TsushinRetryCount);
  number(edtTohyoRetryCount, c.TohyoRetryCount);
  number(edtRetryWaitTime, c.RetryWaitTime);
  number(edtMailSmtpPort, c.MailSmtpPort);
  chkCourseHenkoCancel->setChecked(c.CourseHenkoCancel);
  chkGetJustBeforeSisu->setChecked(c.GetJustBeforeSisu);
  chkNagashiMatome->setChecked(c.NagashiMatome);
  chkShutdown->setChecked(c.Shutdown);
  chkKishuHenkoJogai->setChecked(c.KishuHenkoJogai);
  chkMailEnabled->setChecked(c.MailEnabled);
  chkMailTekichuHantei->setChecked(c.MailTekichuHantei);
  chkMailAllSeisekiInfo->setChecked(c.MailAllSeisekiInfo);
  chkMailSeisekiInfoPay->setChecked(c.MailSeisekiInfoPay);
  chkMailSeisekiInfoChakujun->setChecked(c.MailSeisekiInfoChakujun);
  (c.MailHoshiki == 0 ? radMailHoshiki0 : radMailHoshiki1)->setChecked(c.MailHoshiki <= 1);
  (c.MailNaiyoKubun == 0 ? radMailNaiyoKubun0 : radMailNaiyoKubun1)->setChecked(c.MailNaiyoKubun <= 1);
  edtMailServer->setText(QString::fromStdString(c.MailServer));
  edtMailFrom->setText(QString::fromStdString(c.MailFrom));
  edtMailTo->setText(QString::fromStdString(c.MailTo));
  edtMailAccount->setText(QString::fromStdString(c.MailAccount));
  edtMailPass->setText(QString::fromStdString(c.MailPass));
  // The setChecked calls above emit no clicked signal, so the dependent boxes are brought in line
  // by a direct call.
  chkMailEnabledClick();
  // A hidden page stays in the tab widget with its controls, so KishuHenkoJogai passes through OK
  // with the value it was loaded with.
  pcOption->setTabVisible(pcOption->indexOf(tabKaimeOption), false);
  pcOption->setCurrentWidget(tabKihon);
}

// Greys out the two notification boxes without unchecking them, so their state is stored even
// while mail is off and is there again when mail is switched back on. The two boxes for the
// content of the results stay enabled.
void TfrmAutoHandleOption::chkMailEnabledClick() {
  chkMailTekichuHantei->setEnabled(chkMailEnabled->isChecked());
  chkMailAllSeisekiInfo->setEnabled(chkMailEnabled->isChecked());
}

// Connected to both buttons but acts for the first only, whose caption promises port 25. With 587
// in the box, a click on the first button puts 25 there, and a click on the second then leaves 25
// for the user to change.
void TfrmAutoHandleOption::radMailHoshikiClick() {
  if (radMailHoshiki0->isChecked()) edtMailSmtpPort->setText(QStringLiteral("25"));
}

// Turns to the right page first, since the control may lie on one that is not showing, and sets
// the focus before the warning appears. Only the three listed pages are searched; a control
// elsewhere would get the focus without a change of tab. The constant answer lets a check end with
// a single return statement.
int TfrmAutoHandleOption::Refuse(QWidget* control, const char* message) {
  for (QWidget* tab : {tabKihon, tabKaimeOption, tabMail}) {
    if (tab->isAncestorOf(control)) pcOption->setCurrentWidget(tab);
  }
  control->setFocus();
  platform::ShowWarning(message);
  return kRefused;
}

// Shared by CheckInput, which asks only while mail sending is switched on, and by the test mail,
// which asks whatever that box says. Only emptiness is tested, not the form of an address, and
// account and password may stay blank.
int TfrmAutoHandleOption::CheckMailAddresses() {
  if (edtMailServer->text().isEmpty()) {
    return Refuse(edtMailServer, "メール送信指定時は、メールサーバーを指定する必要があります");
  }
  if (edtMailFrom->text().isEmpty()) {
    return Refuse(edtMailFrom, "メール送信指定時は、送信元メールアドレスを指定する必要があります");
  }
  if (edtMailTo->text().isEmpty()) {
    return Refuse(edtMailTo, "メール送信指定時は、送信先メールアドレスを指定する必要があります");
  }
  return 0;
}

// Stops at the first refusal, so the user gets one warning at a time. The two retry counts and the
// wait time are not looked at here; StoreSettings reads them with a fallback of 0 and limits them
// to the range of their fields.
int TfrmAutoHandleOption::CheckInput() {
  // Trimming comes first so that a port box holding only blanks counts as empty in the last test
  // below.
  for (QLineEdit* e : {edtShoriTimeNN, edtShoriTimeSS, edtTekichuHanteiStart, edtTekichuHanteiSpan, edtMailSmtpPort}) {
    e->setText(e->text().trimmed());
  }
  // An empty box reads as 0 through BoxInt. It therefore passes the checks from 0 to 59 and is
  // later stored as 0, but fails the checks from 1 to 59.
  const auto within = [](const QLineEdit* e, long long lo, long long hi) {
    const long long v = BoxInt(e);
    return v >= lo && v <= hi;
  };
  if (!within(edtShoriTimeNN, 0, 59)) return Refuse(edtShoriTimeNN, "処理時刻は0～59の範囲で設定してください。");
  if (!within(edtShoriTimeSS, 0, 59)) return Refuse(edtShoriTimeSS, "処理時刻は0～59の範囲で設定してください。");
  if (!within(edtTekichuHanteiStart, 1, 59)) {
    return Refuse(edtTekichuHanteiStart, "的中判定は1～59の範囲で設定してください。");
  }
  if (!within(edtTekichuHanteiSpan, 1, 59)) {
    return Refuse(edtTekichuHanteiSpan, "的中判定は1～59の範囲で設定してください。");
  }
  if (chkMailEnabled->isChecked()) {
    // CheckMailAddresses has already shown its warning, so only the code is passed on.
    if (CheckMailAddresses() != 0) return kRefused;
    // Notifying the results of all races needs at least one kind of content. The test sits inside
    // the mail branch because chkMailAllSeisekiInfo keeps its check mark while mail is off and
    // would otherwise block OK.
    if (chkMailAllSeisekiInfo->isChecked() && !chkMailSeisekiInfoPay->isChecked() &&
        !chkMailSeisekiInfoChakujun->isChecked()) {
      return Refuse(chkMailSeisekiInfoPay, "成績情報を送信する場合は、その内容を指定する必要があります");
    }
  }
  // Asked even with mail switched off, because StoreSettings saves the port either way.
  if (edtMailSmtpPort->text().isEmpty()) return Refuse(edtMailSmtpPort, "ポート番号を指定してください");
  return 0;
}

// Does not validate, so CheckInput has to come first. The |= operator evaluates its right side
// even when changed is already true, so every Take runs; writing changed || Take(...) instead
// would stop copying after the first difference.
bool TfrmAutoHandleOption::StoreSettings() {
  TAutoHandleConfig& c = *AutoHandleConfig;
  bool changed = false;
  changed |= Take(c.ShoriTimeNN, Clamped<std::uint16_t>(BoxInt(edtShoriTimeNN)));
  changed |= Take(c.ShoriTimeSS, Clamped<std::uint16_t>(BoxInt(edtShoriTimeSS)));
  changed |= Take(c.TekichuHanteiStart, Clamped<std::uint16_t>(BoxInt(edtTekichuHanteiStart)));
  changed |= Take(c.TekichuHanteiSpan, Clamped<std::uint16_t>(BoxInt(edtTekichuHanteiSpan)));
  changed |= Take(c.TsushinRetryCount, Clamped<std::uint8_t>(BoxInt(edtTsushinRetryCount)));
  changed |= Take(c.TohyoRetryCount, Clamped<std::uint8_t>(BoxInt(edtTohyoRetryCount)));
  changed |= Take(c.RetryWaitTime, Clamped<std::uint8_t>(BoxInt(edtRetryWaitTime)));
  // Text that is no number becomes port 25 here, while the other number boxes fall back to 0.
  changed |= Take(c.MailSmtpPort, Clamped<std::int32_t>(BoxInt(edtMailSmtpPort, 25)));
  changed |= Take(c.CourseHenkoCancel, chkCourseHenkoCancel->isChecked());
  changed |= Take(c.GetJustBeforeSisu, chkGetJustBeforeSisu->isChecked());
  changed |= Take(c.NagashiMatome, chkNagashiMatome->isChecked());
  changed |= Take(c.Shutdown, chkShutdown->isChecked());
  changed |= Take(c.KishuHenkoJogai, chkKishuHenkoJogai->isChecked());
  changed |= Take(c.MailEnabled, chkMailEnabled->isChecked());
  changed |= Take(c.MailTekichuHantei, chkMailTekichuHantei->isChecked());
  changed |= Take(c.MailAllSeisekiInfo, chkMailAllSeisekiInfo->isChecked());
  changed |= Take(c.MailSeisekiInfoPay, chkMailSeisekiInfoPay->isChecked());
  changed |= Take(c.MailSeisekiInfoChakujun, chkMailSeisekiInfoChakujun->isChecked());
  // A mode the dialog has no button for stays as it is until the user picks one.
  if (radMailHoshiki0->isChecked() || radMailHoshiki1->isChecked()) {
    // The first button stands for 0 and the second for 1, the same pairing FormCreate uses when
    // loading.
    changed |= Take(c.MailHoshiki, static_cast<std::uint8_t>(radMailHoshiki1->isChecked() ? 1 : 0));
  }
  if (radMailNaiyoKubun0->isChecked() || radMailNaiyoKubun1->isChecked()) {
    changed |= Take(c.MailNaiyoKubun, static_cast<std::uint8_t>(radMailNaiyoKubun1->isChecked() ? 1 : 0));
  }
  changed |= Take(c.MailServer, Text(edtMailServer));
  changed |= Take(c.MailFrom, Text(edtMailFrom));
  changed |= Take(c.MailTo, Text(edtMailTo));
  changed |= Take(c.MailAccount, Text(edtMailAccount));
  changed |= Take(c.MailPass, Text(edtMailPass));
  return changed;
}

// Checks before storing, so a refused input changes nothing. The upload account comes last: if it
// cannot be saved, the dialog stays open, and the other settings are by then already in
// AutoHandleConfig. The answer of StoreSettings is not needed here.
void TfrmAutoHandleOption::btnOKClick() {
  if (CheckInput() != 0) return;
  StoreSettings();
  if (!SaveFtpAccount()) return;
  accept();
}

// Sends with what the boxes show now, not with the stored configuration, so settings can be tried
// before pressing OK.
void TfrmAutoHandleOption::btnMailTestClick() {
  edtMailSmtpPort->setText(edtMailSmtpPort->text().trimmed());
  if (CheckMailAddresses() != 0) return;
  // The cast drops the code from Refuse, so a void slot can warn and leave in one statement.
  if (edtMailSmtpPort->text().isEmpty()) return (void)Refuse(edtMailSmtpPort, "ポート番号を指定してください");
  const auto port = Clamped<std::int32_t>(BoxInt(edtMailSmtpPort, 25));
  if (!platform::AskOkCancel("メール送信テストを行います\r\n\r\n（上記のアドレスにテストメールが送信されます）", {},
                             platform::MsgIcon::Information)) {
    return;
  }
  // The button and the dialog are disabled so that a second click cannot start another send
  // meanwhile. The button is disabled in its own right and therefore needs its own
  // setEnabled(true) below; enabling the dialog alone would not revive it.
  btnMailTest->setEnabled(false);
  setEnabled(false);
  const auto now = platform::Clock::Now();
  // Subtracting the start of the day leaves the time of day: 14:05:30 gives 14 and 5, printed as
  // 14時05分, with the seconds dropped.
  const auto time = std::chrono::hh_mm_ss(now - std::chrono::floor<std::chrono::days>(now));
  char clock[32];
  std::snprintf(clock, sizeof clock, "%02d時%02d分", static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()));
  const std::string subject = std::string("メール送信テスト　") + clock;
  const std::string body = "このメールはソフトからのテスト送信です。\r\n正しく送信されているかをご確認下さい。\r\n";
  // With neither button checked, as for a stored mode of 2, the plain branch is taken. That branch
  // passes the body through MailJisText, while the subject is handed over unchanged in both.
  if (radMailHoshiki1->isChecked()) {
    mail_.SendMailTls(Text(edtMailServer), Text(edtMailFrom), Text(edtMailAccount), Text(edtMailPass),
                      Text(edtMailTo), subject, body, port);
  } else {
    mail_.SendMailPlain(Text(edtMailServer), Text(edtMailFrom), Text(edtMailAccount), Text(edtMailPass),
                        Text(edtMailTo), subject, MailJisText(body), port);
  }
  setEnabled(true);
  btnMailTest->setEnabled(true);
}
