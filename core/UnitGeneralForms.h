#pragma once
// The window helper of UnitGeneral; it needs Qt, so plain code does not include it.

#include <string>

// True when a window of the application (a top-level window or a child window of the main
// frame, shown or hidden) has exactly this object name.
bool IsFormOpen(const std::string& formName);
