#pragma once
// The colours of one sire or dam-sire on the race card: background and text colour, chosen
// here, kept in the colour file of the stallion that the import reads when it adds a horse.
// The race card keeps one instance while it is open, calls SetTarget, sets the current colours
// and shows it modally; afterwards it reads the change record below.

#include <QColor>
#include <QDialog>
#include <cstdint>
#include <filesystem>
#include <string>

class QCheckBox;
class QColorDialog;
class QFrame;
class QLabel;
class QPushButton;

class TfrmSetColorOne : public QDialog {
  Q_OBJECT
 public:
  // Colour values are the 0x00BBGGRR numbers that the colour file and the horse tables hold.
  static constexpr int kWhite = 16777215;
  static constexpr int kBlack = 0;

  // The colour file goes under programFolder (the program folder when empty).
  explicit TfrmSetColorOne(QWidget* parent = nullptr, std::filesystem::path programFolder = {});

  // Central flag 1 = central racing, 0 = local racing; the name goes into lblBamei.
  void SetTarget(std::uint8_t centralFlag, const QString& horseName, std::int64_t breedingNumber);

  // The sample's fill (the background colour) and the label's font colour.
  int SampleColor() const { return sampleColor_; }
  void SetSampleColor(int color);
  int LabelFontColor() const { return labelFontColor_; }
  void SetLabelFontColor(int color);

  // Whose colours a horse's row holds: its sire's or its dam-sire's.
  enum class ColorRole { Sire, DamSire };
  // Writes the applied colours (backgroundColor, textColor) and 色の更新区分 = 2, marking them as
  // set by hand, into every row of `table` ("UM" or "NU") whose sire (dam-sire) is the stallion
  // breedingNumber, through the data module's horse query. A failure is ignored (nothing shown
  // or logged), so the colour file is still written.
  void UpdateHorseColors(const std::string& table, ColorRole role);

  // Writes Data/Color/<number>.csv under the program folder: one Shift-JIS line "number,name,
  // background,text" with CRLF, replacing the file. Throws std::runtime_error (also for a
  // negative number, which is no file name of digits) or platform::ConversionError.
  void SaveColorFile(const QString& name, std::int64_t breedingNumber, int backgroundColor,
                     int textColor) const;
  std::filesystem::path ColorFilePath(std::int64_t breedingNumber) const;

  static QColor ToQColor(int color);
  static int FromQColor(const QColor& color);

  QFrame* shpFMFColor;
  QLabel* lblBamei;
  QPushButton* btnSelectColor;
  QPushButton* btnSetColor;
  QPushButton* btnClose;
  QCheckBox* chkFontWhite;
  QColorDialog* dlgColor;

  // The target and the colours last applied.
  std::uint8_t centralFlag = 1;
  std::int64_t breedingNumber = 0;
  int backgroundColor = kWhite;
  int textColor = kBlack;

  // The change record the race card reads after the dialog closed: the flag becomes 1 and the
  // two colours are stored when the user applies colours.
  std::uint8_t ColorChanged = 0;
  int ChangedBackgroundColor = kWhite;
  int ChangedTextColor = kBlack;

 public slots:
  void btnSelectColorClick();
  void chkFontWhiteClick();
  void btnCloseClick();
  void btnSetColorClick();

 private:
  void FormCreate();
  void LogLine(const std::string& text) const;
  void SetButtonsEnabled(bool enabled);

  std::filesystem::path programFolder_;
  int sampleColor_ = kWhite;
  int labelFontColor_ = kBlack;
};
