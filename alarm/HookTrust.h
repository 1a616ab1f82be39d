// Whether the alarm hook may run. The settings file comes from the start folder, which may be
// anyone's: a command in it is only run when the file and the program are the user's own (the
// program may also be root's) and nobody else can write either of them, nor replace the program
// through one of its folders.
#pragma once

#include <string>
#include <vector>

struct THookCommand {
    bool configured = false; // [ALARM] COMMAND is set
    std::string command;     // as the settings file gives it
    std::string program;     // the program's real path, symbolic links resolved
    std::vector<std::string> args;
    std::string refused; // why it may not run; empty when it may
};

// Reads [ALARM] COMMAND and ARG1, ARG2, ... (up to the first missing one) from the settings file
// it has checked, through the same open file, so the file read is the file checked. uid is the
// user the program runs as.
THookCommand ReadHookCommand(const std::string& settingsFile, unsigned uid);

// Why the program may not run as that user's hook; empty when it may.
std::string ProgramRefusal(const std::string& program, unsigned uid, std::string& realPath);
