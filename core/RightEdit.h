#pragma once
// The edit box of the numeric fields: a line edit whose text sits at the right edge.

#include <QLineEdit>

class TRightEdit : public QLineEdit {
 public:
  explicit TRightEdit(QWidget* parent = nullptr);
};
