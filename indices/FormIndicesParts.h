#pragma once
// What the index windows build and do alike: a titled group with buttons and labels, the
// question of the clear button, and the close of a window that keeps its conditions.

#include <functional>
#include <initializer_list>
#include <string>

class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QWidget;

// A group with the caption, the buttons in a row and the labels below them.
QGroupBox* IndicesGroup(QWidget* parent, const char* caption, std::initializer_list<QPushButton*> buttons,
                        std::initializer_list<const char*> labels = {});
QPushButton* IndicesButton(QWidget* parent, const char* name, const char* text);
// A child window's start: its object name, caption, freed when closed, the error boxes on and
// the log line "起動" tagged with the caption.
void StartIndicesWindow(QWidget* window, const char* objectName, const char* caption);
// The bottom row "条件ファイル保存", "条件全クリア" … "閉じる" of the standard-time windows.
QHBoxLayout* IndicesBottomRow(QWidget* window, QPushButton*& save, QPushButton*& clear, QPushButton*& close);
// "閉じる": log it and close the window's frame.
void CloseIndicesButton(QWidget* window, const char* caption);
// "設定済みの全条件をクリアしますか？"
bool AskClearJoken();
// The close of a child window: log "終了", keep whether it is maximised, save the conditions
// (`save`) and the settings.
void CloseIndicesWindow(QWidget* window, const std::string& caption, const std::function<void()>& save);
// The main window and the window's own buttons on or off while a run works.
void SetIndicesButtonsEnabled(bool enabled, std::initializer_list<QWidget*> buttons);
