#pragma once
// The screen log lines that the automatic run's plain steps write, in order, for the window to
// show: each with or without the time and the indent. A mark is appended to the last line.

#include <string>
#include <string_view>
#include <vector>

struct _AutoHandleLogLine {
  std::string Text;
  bool Time = false;
  bool Indent = false;
};

class TAutoHandleLog {
 public:
  void AddLog(std::string text, bool time, bool indent) { Lines.push_back({std::move(text), time, indent}); }
  // A blank and the mark after the last line; nothing without a line.
  void AppendToLastLog(std::string_view mark) {
    if (Lines.empty()) return;
    Lines.back().Text += ' ';
    Lines.back().Text += mark;
  }
  void Clear() { Lines.clear(); }

  std::vector<_AutoHandleLogLine> Lines;
};
