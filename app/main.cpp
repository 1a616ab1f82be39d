// Program entry.
#include "app/CommandLine.h"
#include "app/Program.h"
#include "language/Language.h"
#include "platform/ErrorBox.h"
#include "platform/Guard.h"
#include "platform/InstanceSlots.h"

#include <QApplication>
#include <QIcon>
#include <algorithm>
#include <clocale>
#include <iostream>

int main(int argc, char** argv) {
    // Handled before QApplication exists, so an option answered here ends the program without
    // needing a display.
    if (const auto code = HandleInfoOptions(argc, argv, std::cout))
        return *code;
    QApplication app(argc, argv);
    UseErrorBox();
    std::setlocale(LC_ALL, "");
    // Before any text is made: the language of this run (--lang) or the desktop's.
    {
        // Skips the program name; with an argc of 0 the minimum keeps the range empty instead of
        // starting past its end.
        const TCommandLine early = ParseCommandLine(
            std::vector<std::string>(argv + std::min(argc, 1), argv + argc), false);
        QString note;
        InstallLanguage(app, QString::fromLocal8Bit(early.Language.c_str()), &note);
        if (!note.isEmpty())
            std::cerr << "qyxcnt: " << note.toLocal8Bit().constData() << "\n";
    }
    TCommandLine line;
    // The arguments are read a second time now that the language is installed; a returned code
    // ends the run before any window is made.
    if (const auto code = ApplyCommandLine(argc, argv, std::cerr, &line))
        return *code;
    app.setWindowIcon(ProgramIcon());
    app.setDesktopFileName(QStringLiteral("org.qyxcontrol.QyxControl"));
    std::string lockDir;
    try {
        lockDir = InstanceSlots::DefaultLockDir();
    } catch (const std::exception& e) {
        ReportException(e.what());
        return 1;
    }
    TStartOptions options;
    options.fromDesktop = line.Desktop;
    // The empty braces leave the started callback unset, so nothing extra runs once the window is
    // up.
    return RunProgram(app, lockDir, {}, options);
}
