/*
 * Makes a line edit show its text right-aligned and vertically centred.
 */
#include "core/RightEdit.h"

TRightEdit::TRightEdit(QWidget* parent) : QLineEdit(parent) { setAlignment(Qt::AlignRight | Qt::AlignVCenter); }
