/*
 * Aligns a line edit's text to the right, centred vertically.
 */
#include "core/FrameRightEdit.h"

TRightEdit::TRightEdit(QWidget* parent) : QLineEdit(parent) { setAlignment(Qt::AlignRight | Qt::AlignVCenter); }
