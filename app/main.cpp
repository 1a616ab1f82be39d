// Program entry.
#include "app/CommandLine.h"
#include "app/Program.h"
#include "platform/ErrorBox.h"
#include "platform/Guard.h"
#include "platform/InstanceSlots.h"

#include <QApplication>
#include <QIcon>
#include <clocale>
#include <iostream>

int main(int argc, char** argv) {
    if (const auto code = HandleInfoOptions(argc, argv, std::cout))
        return *code;
    QApplication app(argc, argv);
    UseErrorBox();
    std::setlocale(LC_ALL, "");
    TCommandLine line;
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
    return RunProgram(app, lockDir, {}, options);
}
