#pragma once
// Applies a key filter of UnitKeyFilter to a line edit: typed characters that the filter refuses
// never reach the box. Keys that type nothing (arrows, Delete, shortcuts with Ctrl) are not
// characters and pass untouched.

#include <QObject>

#include "core/UnitKeyFilter.h"

class QLineEdit;

class TKeyFilter : public QObject {
  Q_OBJECT
 public:
  // The filter becomes a child of the edit and lives as long as it.
  TKeyFilter(QLineEdit* edit, KeyFilter filter);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  KeyFilter filter_;
};

// Installs the filter on the edit. Input methods are switched off on the edit, since composed
// text would bypass the key check.
void InstallKeyFilter(QLineEdit* edit, KeyFilter filter);
