// Program entry.
#include "app/Program.h"
#include "platform/Guard.h"
#include "platform/InstanceSlots.h"

#include <QApplication>
#include <clocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_ALL, "");
    std::string lockDir;
    try {
        lockDir = InstanceSlots::DefaultLockDir();
    } catch (const std::exception& e) {
        ReportException(e.what());
        return 1;
    }
    return RunProgram(app, lockDir);
}
