// The window program's error report: an error box captioned with the application title.
#pragma once

#include <string>

// The error box for an exception's message (a full stop is added when it has none).
void ShowErrorBox(const std::string& message);
// Makes the error box the report of every guarded handler (platform/Guard.h).
void UseErrorBox();
