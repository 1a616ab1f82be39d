// scripts/run checks for a display before it installs or builds anything.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

// Starts scripts/run under bash without the three display variables and with a build directory of
// its own, then checks the exit code, the message on standard error and that the directory was not
// made.
TEST(RunScript, WithoutADisplayItSaysSoAndDoesNothing) {
    TTempDir tmp(false);
    const QString buildDir = QString::fromStdString(tmp.File("build-run"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The test process may have some of these set itself, and the script would inherit them.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("QYX_RUN_BUILD_DIR"), buildDir);
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(QStringLiteral("bash"), {QStringLiteral(QYX_SOURCE_DIR "/scripts/run")});
    ASSERT_TRUE(run.waitForFinished(30000)) << run.errorString().toStdString();
    EXPECT_EQ(run.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(run.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("No display found"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("QT_QPA_PLATFORM=offscreen"))) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(buildDir)) << "nothing is built before the check";
}
