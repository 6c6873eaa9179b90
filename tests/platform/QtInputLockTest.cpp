#include "platform/QtInputLock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include "tests/support/QtApp.h"

namespace {

// Counts the input events that reach a widget.
class Reached : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) ++count;
    return false;
  }
};

int Deliver(QWidget* target) {
  Reached reached;
  target->installEventFilter(&reached);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(target, &key);
  target->removeEventFilter(&reached);
  return reached.count;
}

TEST(QtInputLock, KeepsInputFromTheLockedWindowsAndWhatTheyOwn) {
  EnsureQApplication();
  QWidget window, other;
  auto* button = new QPushButton("x", &window);
  QWidget owned(&window, Qt::Tool);  // a window of its own, owned by the locked one
  auto* otherButton = new QPushButton("y", &other);
  platform::InputLock lock;
  lock.Lock({&window, nullptr});
  EXPECT_EQ(Deliver(button), 0);
  EXPECT_EQ(Deliver(&owned), 0);
  EXPECT_EQ(Deliver(otherButton), 2);
  // The controls keep their own state: nothing was disabled.
  EXPECT_TRUE(button->isEnabled());
  // Locking again inside the lock is released by the one unlock.
  lock.Lock({&window});
  lock.Unlock();
  EXPECT_FALSE(lock.Locked());
  EXPECT_EQ(Deliver(button), 2);
}

TEST(QtInputLock, ABoxShownMeanwhileStaysAnswerable) {
  EnsureQApplication();
  QWidget window;
  QWidget box(&window, Qt::Dialog);
  box.setWindowModality(Qt::ApplicationModal);
  auto* ok = new QPushButton("OK", &box);
  platform::InputLock lock;
  lock.Lock({&window});
  box.show();
  EXPECT_EQ(Deliver(ok), 2);
  box.hide();
  EXPECT_EQ(Deliver(ok), 0);
}

}  // namespace
