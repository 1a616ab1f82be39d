// Process-wide values of the program: one set per running copy.
#pragma once

#include <cstdint>
#include <string>

extern std::string StartDir;      // current directory when the main window was created
extern std::string WindowCaption; // " QYX Control Ver 1.11 (n)"
extern int32_t DebugMode;         // [DEBUG] MODE of the settings file
