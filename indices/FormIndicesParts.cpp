/*
 * Holds the steps that the index windows share, from building their buttons and groups to saving
 * on close. A window calls StartIndicesWindow first in its constructor and CloseIndicesWindow from
 * its closeEvent, while CloseIndicesButton merely asks the frame to close. ErrorLog, Config and
 * the main window may be absent, and the code then skips the steps that need them.
 */
#include "indices/FormIndicesParts.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/UnitGeneralForms.h"
#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/UnitMainFrame.h"
#include "platform/DialogService.h"

QGroupBox* IndicesGroup(QWidget* parent, const char* caption, std::initializer_list<QPushButton*> buttons,
                        std::initializer_list<const char*> labels) {
  auto* group = new QGroupBox(QString::fromUtf8(caption), parent);
  auto* layout = new QVBoxLayout(group);
  auto* row = new QHBoxLayout;
  for (QPushButton* b : buttons) {
    // The button was made with the window as parent; the group takes over its ownership and its
    // place on screen.
    b->setParent(group);
    row->addWidget(b);
  }
  row->addStretch();
  layout->addLayout(row);
  for (const char* text : labels) layout->addWidget(new QLabel(QString::fromUtf8(text), group));
  return group;
}

QPushButton* IndicesButton(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::fromUtf8(name));
  return b;
}

bool AskClearJoken() { return platform::AskYesNo("設定済みの全条件をクリアしますか？"); }

void CloseIndicesWindow(QWidget* window, const std::string& caption, const std::function<void()>& save) {
  NoteChildWindowClosing(window, caption);
  // The window's own conditions are saved before the common settings; an empty save function is
  // allowed.
  if (save) save();
  if (Config != nullptr) Config->SaveSettings();
}

void SetIndicesButtonsEnabled(bool enabled, std::initializer_list<QWidget*> buttons) {
  // Switching off the main window keeps its menus from starting something else during a run. A
  // window that calls this must call it again with true on each way out.
  if (QWidget* main = MainFrameWindow()) main->setEnabled(enabled);
  for (QWidget* b : buttons) b->setEnabled(enabled);
}

void StartIndicesWindow(QWidget* window, const char* objectName, const char* caption) {
  window->setObjectName(QString::fromUtf8(objectName));
  window->setWindowTitle(QString::fromUtf8(caption));
  window->setAttribute(Qt::WA_DeleteOnClose);
  if (ErrorLog != nullptr) {
    ErrorLog->SetShowDialog(1);
    ErrorLog->AddTaggedLine(caption, "起動");
  }
}

// The three pointers are out parameters: the window's members are set here, and the window
// connects them itself afterwards.
QHBoxLayout* IndicesBottomRow(QWidget* window, QPushButton*& save, QPushButton*& clear, QPushButton*& close) {
  auto* bottom = new QHBoxLayout;
  save = IndicesButton(window, "btnSaveJoken", "条件ファイル保存");
  clear = IndicesButton(window, "btnClearJoken", "条件全クリア");
  close = IndicesButton(window, "btnClose", "閉じる");
  bottom->addWidget(save);
  bottom->addWidget(clear);
  bottom->addStretch();
  bottom->addWidget(close);
  return bottom;
}

void CloseIndicesButton(QWidget* window, const char* caption) {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(caption, "「閉じる」ボタン");
  FrameWindowOf(window)->close();
}
