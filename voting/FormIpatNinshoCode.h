#pragma once
// The IPAT account-code dialog (form object frmIpatNinshoCode): up to five IPAT accounts, each
// with a name, INET-ID, subscriber number, PIN and P-ARS number, and the one in use. The sets
// live in the user's key store, protected for the user; the chosen set's codes go to the
// settings object `Config`, which must exist.

#include <QDialog>

#include <array>
#include <functional>

class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmIpatNinshoCode : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kSets = 5;

  // Builds the dialog and reads the stored sets (FormCreate).
  explicit TfrmIpatNinshoCode(QWidget* owner = nullptr);

  // Fills the rows from the key store; a missing key leaves them empty.
  void LoadCodeSets();
  // Writes all five sets, empty rows included, protected. Throws the store's errors.
  void SaveCodeSets();
  // Lets an open automatic-betting window follow the new account choice.
  void RefreshAutoHandle();

  // What RefreshAutoHandle runs while a window named "frmAutoHandle" is open. The automatic
  // betting window stands above this dialog, so the main frame sets it once when it is made.
  static void SetAutoHandleRefresh(std::function<void()> refresh);

  // Row n (1..5) is element n - 1.
  std::array<QRadioButton*, kSets> radUse{};
  std::array<QLineEdit*, kSets> edtName{};
  std::array<QLineEdit*, kSets> edtInetID{};
  std::array<QLineEdit*, kSets> edtKanyushaNo{};
  std::array<QLineEdit*, kSets> edtAnshoNo{};
  std::array<QLineEdit*, kSets> edtParsNo{};
  QPushButton* btnOK;
  QPushButton* btnCancel;

 public slots:
  // Checks the rows, stores them and closes with OK; a refusal keeps the dialog open.
  void btnOKClick();
  void btnCancelClick();

 private:
  void FormCreate();
  bool Validate(int& selected);
};
