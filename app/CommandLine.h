// qyxcnt's own command-line options and the start folder they choose.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class QIcon;

struct TCommandLine {
    enum class TAction { Run, Help, Version, Error };
    TAction Action = TAction::Run;
    bool Desktop = false;    // --desktop: the per-user configuration folder
    std::string SettingsDir; // --settings-dir DIR; empty: the current directory
    std::string Language;    // --lang CODE: the texts' language for this run; empty: the desktop's
    std::string Error;       // for TAction::Error
};

// args without the program name. Before Qt has taken its own options (-platform X, ...) they
// are still in args: strict = false leaves unknown ones alone and only looks for --help,
// --version and --lang; strict = true refuses anything that is not ours.
TCommandLine ParseCommandLine(const std::vector<std::string>& args, bool strict);

// $XDG_CONFIG_HOME/qyx-control when XDG_CONFIG_HOME is an absolute path, else
// home/.config/qyx-control. Either argument may be null.
std::string DesktopSettingsDir(const char* xdgConfigHome, const std::string& home);

// The folder the options name (empty: stay in the current directory), created when missing,
// and made the current directory. Returns an error text, empty on success.
std::string EnterStartFolder(const TCommandLine& line, const char* xdgConfigHome,
                             const std::string& home);

std::string UsageText();
std::string VersionText();

// main()'s two steps. Before the QApplication: --help and --version print to out and give the
// exit code (no display needed for them). After it: the remaining options are checked and the
// start folder entered; a failure is written to err (and shown in a box when started from the
// desktop, where nobody reads stderr) and gives the exit code; parsed, when given, gets what
// the options say.
std::optional<int> HandleInfoOptions(int argc, char** argv, std::ostream& out);
std::optional<int> ApplyCommandLine(int argc, char** argv, std::ostream& err,
                                    TCommandLine* parsed = nullptr);

// The program's icon (the desktop entry's drawing), also every window's icon.
QIcon ProgramIcon();
