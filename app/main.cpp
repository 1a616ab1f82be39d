// Program entry.
#include "app/Program.h"
#include "platform/InstanceSlots.h"

#include <QApplication>
#include <clocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_ALL, "");
    return RunProgram(app, InstanceSlots::DefaultLockDir());
}
