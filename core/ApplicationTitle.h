#pragma once
// The application title: the caption of the frame and of message boxes, and the window title
// the updater looks for to know whether the program runs.
inline constexpr const char* kApplicationTitle = "フェンロウ";
