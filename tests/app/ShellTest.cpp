// The program shell: instance slots and exit codes, the settings file, the start-up probe and
// its box, and closing.
#include "app/Globals.h"
#include "app/MainForm.h"
#include "app/Program.h"
#include "app/StartupPort.h"
#include "comm/Comm.h"
#include "connection/PortConnection.h"
#include "connection/PortNames.h"
#include "platform/InstanceSlots.h"
#include "sensor/SensorLink.h"
#include "tests/support/FakeDevices.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace {
// The trailing spaces belong to the message; the tests compare the box text whole.
const QString TransferRetry = QStringLiteral("Retry transfer setup.    ");

// The cast is valid only while the test program's application object is a QApplication, not a
// plain QCoreApplication.
QApplication& App() {
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

// Four slots are claimed first, so RunProgram finds none left. It must then show one box, return 1
// without calling the callback that receives the form, and leave no settings file behind.
TEST(ShellTest, FifthCopyIsRefusedWithExitCodeOne) {
    TTempDir cwd;
    // The locks get a directory of their own, so copies running elsewhere on the machine do not
    // take part in the count.
    TTempDir locks(false);
    // The holders live until the end of the test, which keeps all four slots taken while
    // RunProgram looks for one.
    std::vector<std::unique_ptr<InstanceSlots>> held;
    for (int i = 1; i <= 4; ++i) {
        held.push_back(std::make_unique<InstanceSlots>(locks.Path()));
        ASSERT_EQ(held.back()->Claim(), i);
    }
    TMessageBoxRecorder boxes;
    bool started = false;
    EXPECT_EQ(RunProgram(App(), locks.Path(), [&](TMainForm&) { started = true; }), 1);
    EXPECT_FALSE(started);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, QStringLiteral("You can execute 4 programs in same time. "));
    EXPECT_EQ(boxes.Boxes[0].Icon, TMsgIcon::None);
    EXPECT_EQ(boxes.Boxes[0].Buttons, TMsgButtons::Ok);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(cwd.File("QyxCnt.ini"))));
}

// Slots 1 to 3 are claimed and 2 is given back, so 2 and 4 are free. The program must take 2, the
// lower one, and show it as "(2)" in the caption.
TEST(ShellTest, TheLowestFreeSlotIsTakenAndShownInTheCaption) {
    TTempDir cwd;
    WriteFileBytes(cwd.File("QyxCnt.ini"), "[RS]\nCH=COM99\n");
    TTempDir locks(false);
    InstanceSlots first(locks.Path()), second(locks.Path()), third(locks.Path());
    ASSERT_EQ(first.Claim(), 1);
    ASSERT_EQ(second.Claim(), 2);
    ASSERT_EQ(third.Claim(), 3);
    second.Release();
    TMessageBoxRecorder boxes;
    QString caption;
    // The caption is copied here because the form is gone once RunProgram has returned; closing
    // the form lets it return.
    const int rc = RunProgram(App(), locks.Path(), [&](TMainForm& form) {
        caption = form.windowTitle();
        form.close();
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(caption, QStringLiteral(" QYX Control Ver 1.11 (2)"));
    // The slot is free again once the program has ended.
    InstanceSlots again(locks.Path());
    EXPECT_EQ(again.Claim(), 2);
}

TEST(ShellTest, WithoutSettingsFileCom1IsUsedAndTheFileIsWrittenAtClose) {
    TTempDir cwd;
    TMessageBoxRecorder boxes;
    {
        // The form has its own scope, so the file is read only after the form has been closed and
        // destroyed.
        TMainForm form;
        form.show();
        form.CreateDialogs();
        EXPECT_EQ(Parts(form).Connection->PortName(), "COM1");
        EXPECT_EQ(DebugMode, 0);
        EXPECT_EQ(StartDir, QDir::currentPath().toStdString());
        form.close();
    }
    const std::string ini = ReadFileBytes(cwd.File("QyxCnt.ini"));
    EXPECT_NE(ini.find("[RS]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("CH=COM1"), std::string::npos) << ini;
}

// Each name must appear in the box just as the file gives it, after the section and key were found
// whatever their case and the spaces around the equals sign: "[rs]" with "ch = ../../etc/passwd"
// gives "Cant open ../../etc/passwd".
TEST(ShellTest, PortThatCannotBeOpenedGivesTheTransferErrorBox) {
    const std::pair<std::string, QString> cases[] = {
        {"[RS]\nCH=COM99\n", "Cant open COM99\n" + TransferRetry},
        {"[RS]\nCH=\n", "Cant open \n" + TransferRetry},
        {"[rs]\nch = ../../etc/passwd\n", "Cant open ../../etc/passwd\n" + TransferRetry},
        {"[RS]\nCH=/etc/passwd\n", "Cant open /etc/passwd\n" + TransferRetry},
        // The terminal the program runs in, the console and a new pty master are no ports.
        {"[RS]\nCH=tty\n", "Cant open tty\n" + TransferRetry},
        {"[RS]\nCH=/dev/tty\n", "Cant open /dev/tty\n" + TransferRetry},
        {"[RS]\nCH=console\n", "Cant open console\n" + TransferRetry},
        {"[RS]\nCH=ptmx\n", "Cant open ptmx\n" + TransferRetry},
    };
    // The same box for root and for an ordinary user: no permission hint for a file.
    for (const bool asUser : {false, true})
        for (const auto& [ini, text] : cases) {
            SCOPED_TRACE(asUser ? "as an ordinary user" : "as the user running the tests");
            // Declared before the directory, the boxes and the form, so it is destroyed after them
            // and one identity applies for the whole round. It stays empty in the rounds that run
            // as the tests' own user.
            std::optional<TFilePermissionsApply> user;
            if (asUser && !user.emplace().Ok())
                GTEST_SKIP() << "cannot open files as an ordinary user here";
            TTempDir cwd;
            WriteFileBytes(cwd.File("QyxCnt.ini"), ini);
            TMessageBoxRecorder boxes;
            TMainForm form;
            form.show();
            form.CreateDialogs();
            ASSERT_TRUE(WaitUntil([&] { return !boxes.Boxes.empty(); }, 2000)) << ini;
            // Only the first box is compared, since polling goes on against the closed port and
            // may add its own.
            EXPECT_EQ(boxes.Boxes[0].Text, text) << ini;
            EXPECT_EQ(boxes.Boxes[0].Caption, QStringLiteral("Transfer error"));
            EXPECT_EQ(boxes.Boxes[0].Icon, TMsgIcon::Error);
            EXPECT_FALSE(Parts(form).Comm1->IsOpen()) << ini;
            EXPECT_TRUE(form.isVisible());
            Parts(form).Link->BeginClosing(); // let a polling wait in progress end quietly
            form.close();
        }
}

// The failed open brings a box as well, so the wait counts boxes with the no-reply text instead of
// taking the first box that comes.
TEST(ShellTest, PollingGoesOnAgainstAClosedPortWithTheNoReplyMessage) {
    TTempDir cwd;
    WriteFileBytes(cwd.File("QyxCnt.ini"), "[RS]\nCH=COM99\n");
    TMessageBoxRecorder boxes;
    TMainForm form;
    form.show();
    form.CreateDialogs();
    EXPECT_TRUE(WaitUntil(
        [&] { return boxes.Count(QStringLiteral("No responce from QY Sensor    ")) >= 1; }, 8000));
    form.close();
}

// A value that is no number gives 0, a hexadecimal prefix is accepted in either case ("0X10" is
// 16) and a sign is kept. DebugMode is a global, so each round also shows that a new form replaces
// the value of the round before.
TEST(ShellTest, DebugModeValues) {
    const std::pair<const char*, int32_t> cases[] = {{"abc", 0}, {"0x2", 2}, {"1", 1},
                                                     {"", 0},    {"-3", -3}, {"0X10", 16}};
    for (const auto& [value, mode] : cases) {
        TTempDir cwd;
        // A real port from the simulator so that no start-up box is involved.
        qysim::Simulator sim;
        sim.Start();
        WriteFileBytes(cwd.File("QyxCnt.ini"),
                       "[RS]\nCH=" + sim.SlavePath() + "\n[DEBUG]\nMODE=" + value + "\n");
        TMessageBoxRecorder boxes;
        TMainForm form;
        // Nothing has been shown and no dialogs exist yet: the constructor alone has read the file
        // and opened the port.
        EXPECT_EQ(DebugMode, mode) << value;
        EXPECT_TRUE(Parts(form).Comm1->IsOpen());
        form.close();
    }
}

// With MODE=1 a wait for the sensor does not time out, so closing the window has to work from
// inside it.
TEST(ShellTest, DebugModeWithoutPortKeepsStartUpUsable) {
    TTempDir cwd;
    WriteFileBytes(cwd.File("QyxCnt.ini"), "[RS]\nCH=COM99\n[DEBUG]\nMODE=1\n");
    TMessageBoxRecorder boxes;
    TMainForm form;
    form.show();
    form.CreateDialogs();
    bool visibleDuringWait = false, waiting = false;
    // The first wait has no end here; the window is up and handles commands inside it.
    QTimer::singleShot(1500, &form, [&] {
        // Both states are noted while the wait still runs and checked later, because closing the
        // form changes them.
        waiting = Parts(form).Link->Waiting();
        visibleDuringWait = form.isVisible();
        Parts(form).N7->trigger();
        form.close();
    });
    ASSERT_TRUE(WaitUntil([&] { return !form.isVisible(); }, 8000));
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(visibleDuringWait);
    // The failed open's box is the only one: a wait that never runs out brings no no-reply
    // message.
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Caption, QStringLiteral("Transfer error"));
}

TEST(ShellTest, CloseKeepsOtherSectionsAndWritesThePort) {
    TSimMainWindow w;
    const std::string path = w.Dir().File("QyxCnt.ini");
    // The section is added while the program is already running, so the close must work from the
    // file as it then is on disk, not from what was read at start-up.
    WriteFileBytes(path, ReadFileBytes(path) + "[Other]\nKey=value ; kept\n");
    Parts(w.Form()).Connection->SetPortName("COM3");
    w.Close();
    const std::string ini = ReadFileBytes(path);
    EXPECT_NE(ini.find("CH=COM3"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[Other]\nKey=value ; kept"), std::string::npos) << ini;
    EXPECT_NE(ini.find("MODE=0"), std::string::npos) << ini;
}

TEST(ShellTest, SettingsFileThatCannotBeWrittenIsReportedAndTheProgramStillCloses) {
    TTempDir cwd;
    qysim::Simulator sim;
    sim.Start();
    // A directory under the file's name stops the write even for root, which permission bits alone
    // would not.
    ASSERT_EQ(mkdir(cwd.File("QyxCnt.ini").c_str(), 0755), 0); // unreadable and unwritable
    TMessageBoxRecorder boxes;
    TMainForm form;
    form.show();
    form.CreateDialogs();
    Parts(form).Connection->SetPortName(sim.SlavePath());
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(Parts(form).Comm1->IsOpen());
    ASSERT_FALSE(boxes.Boxes.empty());
    // The last box is checked because start-up may have shown others before the close.
    EXPECT_EQ(boxes.Boxes.back().Caption, QStringLiteral("QYX Control"));
    EXPECT_TRUE(boxes.Boxes.back().Text.contains(QStringLiteral("QyxCnt.ini")))
        << boxes.Boxes.back().Text.toStdString();
}

TEST(ShellTest, MissingPermissionOnAPtyGivesTheTransferErrorBoxWithoutAGroupHint) {
    // A group to join helps only with a serial port the kernel has a driver entry for; the
    // group hint for such a port is shown with a fixture sysfs in PortCheck.
    TFakeDevices devices;
    const std::string pty = devices.AddPty("ttyS0");
    // Root may open the port regardless of these bits, so the test means something only under the
    // ordinary user taken below.
    ASSERT_EQ(::chmod(pty.c_str(), 0), 0);
    TTempDir cwd;
    WriteFileBytes(cwd.File("QyxCnt.ini"), "[RS]\nCH=" + devices.Path("ttyS0") + "\n");
    TMessageBoxRecorder boxes;
    // Taken after the pty, its mode and the settings file are in place, so only the form runs as
    // the ordinary user. Being declared later, it also ends before the directories are removed.
    TFilePermissionsApply asUser;
    if (!asUser.Ok())
        GTEST_SKIP() << "cannot open files as an ordinary user here";
    TMainForm form;
    form.show();
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Boxes.empty(); }, 2000));
    EXPECT_EQ(boxes.Boxes[0].Caption, QStringLiteral("Transfer error"));
    // The whole text is compared, so a hint added after the retry line would fail the test.
    EXPECT_EQ(boxes.Boxes[0].Text.toStdString(),
              "Cant open " + devices.Path("ttyS0") + "\nRetry transfer setup.    ");
    EXPECT_FALSE(Parts(form).Comm1->IsOpen());
    Parts(form).Link->BeginClosing();
    form.close();
}

TEST(ShellTest, PortAnotherProgramHoldsNamesItInTheTransferErrorBox) {
    qysim::Simulator sim;
    sim.Start();
    // The holder has to exist before the form, whose start-up then finds the port taken.
    TPlainHolder minicom(sim.SlavePath(), "minicom");
    TTempDir cwd;
    WriteFileBytes(cwd.File("QyxCnt.ini"), "[RS]\nCH=" + sim.SlavePath() + "\n");
    TMessageBoxRecorder boxes;
    TMainForm form;
    form.show();
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Boxes.empty(); }, 2000));
    EXPECT_EQ(boxes.Boxes[0].Caption, QStringLiteral("Transfer error"));
    // The first line gives the path as in the settings file, while the last drops the five
    // characters of "/dev/": "/dev/pts/3" is named as "pts/3 is in use by minicom", followed by
    // the holder's pid.
    EXPECT_EQ(boxes.Boxes[0].Text.toStdString(),
              "Cant open " + sim.SlavePath() + "\nRetry transfer setup.    \n" +
                  sim.SlavePath().substr(5) + " is in use by minicom (pid " +
                  std::to_string(minicom.Pid()) + ")");
    EXPECT_FALSE(Parts(form).Comm1->IsOpen());
    Parts(form).Link->BeginClosing();
    form.close();
}

} // namespace
