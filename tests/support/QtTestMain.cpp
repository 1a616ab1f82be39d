// GoogleTest entry for tests that use widgets: one QApplication on the offscreen platform, and
// the window program's error box as the report of what escapes a handler.
#include "platform/ErrorBox.h"

#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    UseErrorBox();
    std::setlocale(LC_ALL, "");
    return RUN_ALL_TESTS();
}
