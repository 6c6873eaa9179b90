#pragma once
// The program's fonts: Japanese fonts that Debian ships (fonts-ipafont-gothic), at the nine
// points the screens were laid out for.

#include <QFont>

namespace platform {

// The proportional UI font for every window.
QFont JapaneseUiFont();
// The fixed-pitch font of the views that line texts up by character.
QFont JapaneseFixedFont();
// Makes the UI font the application's.
void UseJapaneseUiFont();

}  // namespace platform
