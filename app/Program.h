// The program as a whole: instance slot, windows, message loop and exit code.
#pragma once

#include "app/StartOptions.h"

#include <functional>
#include <string>

class QApplication;
class TMainForm;

// Runs the program inside an existing QApplication with its slot lock files in lockDir.
// started, when given, runs once the main window and its dialogs exist (tests drive it from
// there). options: how it was started. Returns the process exit code: 1 when no slot is free,
// else 0.
int RunProgram(QApplication& app, const std::string& lockDir,
               const std::function<void(TMainForm&)>& started = {},
               const TStartOptions& options = {});
