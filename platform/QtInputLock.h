#pragma once
// Keeps the user's input away from some windows while a long step runs, without touching their
// enabled state: disabling a window walks every control below it (their enabled state, their
// repaint and their accessibility events) twice per lock, which costs more than the step itself
// for a window as full as the race card. What the user can do is the same as with the windows
// disabled: no click, key, wheel, shortcut, menu or drop reaches them or anything they own, while
// a modal box shown meanwhile stays answerable.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <initializer_list>
#include <vector>

namespace platform {

class InputLock : public QObject {
 public:
  InputLock() = default;
  ~InputLock() override;
  InputLock(const InputLock&) = delete;
  InputLock& operator=(const InputLock&) = delete;

  // Locks the given windows (null ones are skipped); locking again replaces the set, so a lock
  // taken inside a locked step is released by the one unlock.
  void Lock(std::initializer_list<QWidget*> windows);
  void Unlock();
  bool Locked() const { return !windows_.empty(); }
  // Whether input for the widget is kept away now.
  bool Blocks(const QWidget* widget) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<QPointer<QWidget>> windows_;
};

}  // namespace platform
