#pragma once
// Window tests use the QApplication the test main made.

#include <QApplication>

inline QApplication& EnsureQApplication() {
  return *qobject_cast<QApplication*>(QCoreApplication::instance());
}
