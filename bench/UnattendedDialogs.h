#pragma once
// The program's own dialogs for a benchmark that drives windows: a box is printed and answered
// with its default button instead of waiting for a hand that never comes.

#include <cstdio>
#include <string>

#include "platform/QtDialogService.h"

namespace bench {

class UnattendedDialogs : public platform::QtDialogService {
 public:
  platform::MsgResult MessageBox(const std::string& text, const std::string& caption, platform::MsgIcon,
                                 platform::MsgButtons, platform::MsgResult defaultButton) override {
    std::fprintf(stderr, "box: %s %s\n", caption.c_str(), text.c_str());
    ++boxes;
    return defaultButton;
  }
  int boxes = 0;
};

}  // namespace bench
