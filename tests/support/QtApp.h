#pragma once
// Window tests share one QApplication per test program (ctest runs each test in a process of
// its own, gtest may run several in one).

#include <QApplication>

inline QApplication& EnsureQApplication() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  static int argc = 1;
  static char arg0[] = "fenlow-test";
  static char* argv[] = {arg0, nullptr};
  static QApplication app(argc, argv);
  return app;
}
