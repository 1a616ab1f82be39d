/*
 * Turns the arguments into a TCommandLine and acts on it in two passes over the same parser. The
 * lenient pass answers help and version requests; the strict one refuses bad options and then
 * moves the process into the start folder. Between the functions an error is a text, empty for
 * success. Towards the caller an empty optional means carry on, and a number is the exit code: 0
 * after printing information, 1 for a folder that cannot be used, 2 for bad options.
 */
#include "app/CommandLine.h"

#include "platform/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <algorithm>
#include <cstdlib>
#include <ostream>

// The icon's resource lives in the static core library; nothing else would pull it in.
static void InitIconResource() {
    // The macro declares an external function, so it must expand outside any namespace; hence this
    // helper stands before the anonymous one.
    Q_INIT_RESOURCE(icon);
}

namespace {

const char* const ProgramName = "qyxcnt";

// Starts from a fresh TCommandLine, so options read before the error are dropped: after "--desktop
// --bogus" Desktop is false again.
TCommandLine Failed(std::string error) {
    TCommandLine line;
    line.Action = TCommandLine::TAction::Error;
    line.Error = std::move(error);
    return line;
}

bool StartsWith(const std::string& s, const char* prefix) {
    // Searching backwards from position 0 can only match at the start, so the rest of the string
    // is not scanned.
    return s.rfind(prefix, 0) == 0;
}

QString FromLocal(const std::string& s) {
    return QString::fromLocal8Bit(s.data(), int(s.size()));
}

} // namespace

// Reads from left to right. The first help or version option ends the parse at once, and a
// repeated option overwrites the earlier value.
TCommandLine ParseCommandLine(const std::vector<std::string>& args, bool strict) {
    TCommandLine line;
    bool settingsDirGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            line.Action = TCommandLine::TAction::Help;
            return line;
        }
        if (arg == "--version" || arg == "-v") {
            line.Action = TCommandLine::TAction::Version;
            return line;
        }
        if (arg == "--desktop") {
            line.Desktop = true;
        } else if (arg == "--settings-dir" || StartsWith(arg, "--settings-dir=")) {
            std::string dir;
            if (arg == "--settings-dir") {
                // An option at the very end has no value to take. The lenient pass skips it,
                // leaving the complaint to the strict one.
                if (i + 1 >= args.size()) {
                    if (!strict)
                        continue;
                    return Failed("option '--settings-dir' needs a folder");
                }
                // Moves i past the value, so the loop does not read it as an option. A value that
                // begins with a dash is taken as it stands.
                dir = args[++i];
            } else {
                // "--settings-dir=/tmp/a" leaves "/tmp/a"; "--settings-dir=" leaves an empty text,
                // which strict refuses below.
                dir = arg.substr(std::string("--settings-dir=").size());
            }
            if (dir.empty() && strict)
                return Failed("option '--settings-dir' needs a folder");
            line.SettingsDir = dir;
            settingsDirGiven = true;
        } else if (arg == "--lang" || StartsWith(arg, "--lang=")) {
            std::string code;
            if (arg == "--lang") {
                if (i + 1 >= args.size()) {
                    if (!strict)
                        continue;
                    return Failed("option '--lang' needs a language code");
                }
                code = args[++i];
            } else {
                code = arg.substr(std::string("--lang=").size());
            }
            if (code.empty() && strict)
                return Failed("option '--lang' needs a language code");
            line.Language = code;
        } else if (strict) {
            // The dash only chooses the wording; both cases are refused.
            if (StartsWith(arg, "-"))
                return Failed("unknown option '" + arg + "'");
            return Failed("unexpected argument '" + arg + "'");
        }
    }
    // Checked after the loop, so the two options clash in either order.
    if (strict && line.Desktop && settingsDirGiven)
        return Failed("use either '--desktop' or '--settings-dir', not both");
    return line;
}

std::string DesktopSettingsDir(const char* xdgConfigHome, const std::string& home) {
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    if (xdgConfigHome && xdgConfigHome[0] == '/')
        return std::string(xdgConfigHome) + "/qyx-control";
    return home + "/.config/qyx-control";
}

std::string EnterStartFolder(const TCommandLine& line, const char* xdgConfigHome,
                             const std::string& home) {
    std::string dir = line.SettingsDir;
    if (line.Desktop)
        dir = DesktopSettingsDir(xdgConfigHome, home);
    // No folder named counts as success and leaves the current directory alone.
    if (dir.empty())
        return {};
    const QString path = FromLocal(dir);
    // mkpath also creates missing parent folders. The messages use dir, in the bytes the user
    // gave, not the converted path.
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        return "cannot create the settings folder " + dir;
    // This changes the directory for the whole process. It has to come before the main window is
    // built, because the window's constructor takes the current directory as StartDir.
    if (!QDir::setCurrent(path))
        return "cannot enter the settings folder " + dir;
    return {};
}

std::string UsageText() {
    return "Usage: qyxcnt [--settings-dir DIR | --desktop] [--lang CODE] [Qt options]\n"
           "\n"
           "The front end for the QY Sensor. The settings file QyxCnt.ini and the help file\n"
           "QyxCntHELPe.chm are taken from the start folder, by default the current directory.\n"
           "\n"
           "Options:\n"
           "  --settings-dir DIR  use DIR as the start folder (created when missing)\n"
           "  --desktop           use $XDG_CONFIG_HOME/qyx-control (default\n"
           "                      ~/.config/qyx-control) as the start folder, created on first\n"
           "                      use; the desktop menu entry starts the program this way\n"
           "  --lang CODE         the window's language for this run: en, de or ja (by default\n"
           "                      the desktop's, from LANGUAGE, LC_ALL, LC_MESSAGES, LANG)\n"
           "  -h, --help          this text\n"
           "  -v, --version       the version\n"
           "\n"
           "Qt's own options such as -platform NAME or -style NAME are accepted as well.\n";
}

std::string VersionText() {
    return std::string("QYX Control ") + QYX_VERSION + "\nLicence: " + QYX_LICENSE + "\n";
}

std::optional<int> HandleInfoOptions(int argc, char** argv, std::ostream& out) {
    // Skips the program name; with argc 0 the offset is 0 as well, so the range is empty instead
    // of running backwards.
    const TCommandLine line =
        ParseCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc), false);
    if (line.Action == TCommandLine::TAction::Help) {
        out << UsageText();
        return 0;
    }
    if (line.Action == TCommandLine::TAction::Version) {
        out << VersionText();
        return 0;
    }
    return std::nullopt;
}

std::optional<int> ApplyCommandLine(int argc, char** argv, std::ostream& err,
                                    TCommandLine* parsed) {
    const TCommandLine line =
        ParseCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc), true);
    // Handed over before the checks below, so the caller has the options on failure too.
    if (parsed)
        *parsed = line;
    // Holds a text only when the parse failed. For Run the outcome of entering the folder replaces
    // it; Help and Version leave it empty and return no exit code.
    std::string error = line.Error;
    if (line.Action == TCommandLine::TAction::Run)
        error = EnterStartFolder(line, std::getenv("XDG_CONFIG_HOME"),
                                 QDir::homePath().toLocal8Bit().toStdString());
    if (error.empty())
        return std::nullopt;
    err << ProgramName << ": " << error << "\n";
    if (line.Action == TCommandLine::TAction::Error) {
        err << "Try '" << ProgramName << " --help'.\n";
        return 2;
    }
    // Only a folder failure gets here, since option errors have already returned 2. "cannot enter
    // the settings folder /x" is shown as "Cannot enter the settings folder /x."; the added full
    // stop also means text[0] exists.
    if (line.Desktop) {
        QString text = FromLocal(error) + QStringLiteral(".");
        text[0] = text[0].toUpper();
        ShowMessageBox({text, AppTitle(), TMsgButtons::Ok, TMsgIcon::Error});
    }
    return 1;
}

QIcon ProgramIcon() {
    // The resource has to be registered before the ":/" path below is looked up.
    InitIconResource();
    return QIcon(QStringLiteral(":/icons/qyx-control.svg"));
}
