// The communication setup with the real main window: the port scan over pseudo-terminals in a
// folder standing in for /dev, the names the box accepts, the reopening under the chosen name,
// and what a failed open leaves behind.
#include "dialogs/CommSetup.h"
#include "app/MainForm.h"
#include "comm/Comm.h"
#include "connection/PortConnection.h"
#include "connection/PortNames.h"
#include "dialogs/SetupDlg.h"
#include "platform/Timer.h"
#include "tests/dialogs/SetupFixture.h"
#include "tests/support/FakeDevices.h"
#include "tests/support/MainFormParts.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Adds to SetupTest a run of the setup against a device folder that the test fills itself, and
// short ways to the simulator and the connection. The window and its simulator are reached through
// W, which the base fixture provides, so the tests here start from a window whose port leads to
// the simulator.
class CommSetupTest : public SetupTest {
protected:
    // The setup as the menu runs it, but scanning the fake device folder.
    void RunWith(const TFakeDevices& devices, const std::function<void(TSetupDlg&)>& operate) {
        TMainForm& f = W->Form();
        // Armed before Run(), because Run() does not return until the dialog has ended. The action
        // can only come from a timer that fires inside the dialog's own event loop.
        TWhenShown when(Parts(f).SetupDlg, [&] { operate(*Parts(f).SetupDlg); });
        // Kept in a local because TCommSetup works on it during Run(). It is gone when RunWith
        // returns, so a caller that checks the timers afterwards sees their final state.
        TTimersPaused paused = f.CommSetupTimers();
        TCommSetup(*Parts(f).SetupDlg, *Parts(f).Connection, paused, DefaultScanNames(),
                   devices.Dir())
            .Run();
        // Without this check a Run() that returned without showing the dialog would pass, and the
        // expectations inside operate would be skipped unnoticed.
        EXPECT_TRUE(when.Ran());
        EXPECT_FALSE(Parts(f).SetupDlg->isVisible());
    }
    void ExpectTimersBack(bool logRunning) {
        // Timer1 has to match the log: tests that called StartLog() pass true, the others false.
        // Timer2 and Timer4 must be running in both cases.
        EXPECT_EQ(Parts(W->Form()).Timer1->Enabled(), logRunning);
        EXPECT_TRUE(Parts(W->Form()).Timer2->Enabled());
        EXPECT_TRUE(Parts(W->Form()).Timer4->Enabled());
    }
    // Polling reads the sensor on the port again.
    bool ReadsAgain() {
        // The reading is set first and then waited for. The value 77 has to appear in the window
        // as 770V, which takes a working exchange over the port that was just opened.
        W->Sim().SetReadings({"77"});
        return W->WaitReading("770V");
    }
    std::string SimPath() { return W->Sim().SlavePath(); }
    // The connection's PortName() is the name as chosen, such as COM3, while Comm1->CommName is
    // the device path that was opened for it. The two are equal only when the chosen name is
    // itself a path, so the tests check them separately.
    TPortConnection& Port() { return *Parts(W->Form()).Connection; }
};

// Linux allows 255 bytes for one part of a path, so 4096 letters are sure to be refused with "File
// name too long".
const std::string LongName(4096, 'q');

// An ASCII name as boxes show it: its first and last 127 characters around an ellipsis.
std::string Cut(const std::string& name) {
    // The three bytes are the UTF-8 form of the ellipsis, so a shortened name has 127 + 1 + 127 =
    // 255 characters. The cut counts bytes, which is why the name must be ASCII. It must also have
    // at least 127 of them, or the second substr would start outside the string and throw.
    return name.substr(0, 127) + "\xE2\x80\xA6" + name.substr(name.size() - 127);
}

// Types behind the text in the box. Only the first character of keys is looked at for a backspace:
// "\b" presses Backspace once and nothing else is typed. Real key events are used rather than
// setEditText, so that the box judges the text after each key as it would for the operator.
void TypeAtEnd(QComboBox* box, const char* keys) {
    // The End key also drops any selection, which the next key would otherwise replace.
    QTest::keyClick(box->lineEdit(), Qt::Key_End);
    if (keys[0] == '\b')
        QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
    else
        QTest::keyClicks(box->lineEdit(), keys);
}

} // namespace

// The folder mixes ports that must be listed with ports that must not. The number in a COM name is
// one above that of the device, so ttyS11 is COM12. The expected list has the COM names first,
// then ttyUSB, then ttyACM, each in rising order.
TEST_F(CommSetupTest, ScanListsThePortsThatCanBeOpenedNow) {
    TFakeDevices devices;
    devices.AddPty("ttyS0");                        // COM1
    devices.AddLink("ttyS2", SimPath());            // COM3: the port this copy has open
    devices.AddPty("ttyS11");                       // COM12
    devices.AddPty("ttyS16");                       // COM17: listed though not accepted
    devices.AddPty("ttyS19");                       // COM20: beyond the scan
    devices.AddLink("ttyS5", devices.Path("gone")); // a link to nothing
    devices.AddPty("ttyUSB0");
    devices.Hold("ttyUSB0"); // another program has it open
    devices.AddPty("ttyUSB1");
    devices.AddPty("ttyACM3");
    devices.AddPty("ttyACM16"); // beyond the scan
    const std::string plain = devices.AddPty("ttyACM4");
    // Held in a local so that the other reader is still there while the scan runs. ttyACM4 must
    // then be missing from the list, although no lock marks it as taken.
    TPlainHolder minicom(plain, "minicom"); // another program reads it without any lock
    // The rest of the test needs a port that is named by its path. ttyS2 links to that same path,
    // so COM3 is a second name for the port that is already open.
    ASSERT_EQ(Port().PortName(), SimPath());

    RunWith(devices, [&](TSetupDlg& d) {
        // Left out are the dangling COM6, the held ttyUSB0, the ttyACM4 that is being read, and
        // COM20 and ttyACM16 beyond the scan. COM3 has to stay even though it is in use, because
        // the program itself is the one using it.
        EXPECT_EQ(Items(d.ComboBox1),
                  QStringList({"COM1", "COM3", "COM12", "COM17", "ttyUSB1", "ttyACM3"}));
        // A port given by its path in the settings file is shown as it is.
        EXPECT_EQ(d.ComboBox1->currentText().toStdString(), SimPath());
        Click(d.CancelBtn);
    });
    // Cancel without an edit must leave the same name and an open port. The name has to remain the
    // path and must not turn into COM3, which leads to the same device.
    EXPECT_EQ(Port().PortName(), SimPath());
    EXPECT_EQ(Parts(W->Form()).Comm1->CommName, SimPath());
    EXPECT_TRUE(Parts(W->Form()).Comm1->IsOpen());
    EXPECT_EQ(Port().State(), TConnectionState::Open);
    ExpectTimersBack(false);
    EXPECT_TRUE(ReadsAgain());
    EXPECT_TRUE(W->Boxes().Boxes.empty());
}

// Builds a small sysfs tree by hand, so that the tooltip text does not depend on the hardware of
// the machine that runs the test. One port has an entry in the tree and the other has none.
TEST_F(CommSetupTest, EachListedPortShowsWhatTheSystemKnowsOfItAsTooltip) {
    namespace fs = std::filesystem;
    TFakeDevices devices;
    devices.AddPty("ttyUSB0");
    devices.AddPty("ttyACM0");
    // A sysfs tree where ttyUSB0 is an FTDI adapter and ttyACM0 is unknown, and a by-id link.
    // sysfs knows a device by its kernel name: here that of the pty behind the fake node.
    const std::string kernelName = fs::canonical(devices.Path("ttyUSB0")).filename().string();
    const fs::path root = fs::path(devices.Dir()) / "sysroot";
    const fs::path usb = root / "devices/usb1/1-2";
    const fs::path port = usb / "1-2:1.0" / kernelName;
    // create_symlink makes no folders, so the parent folder of each link has to exist before the
    // link is created.
    fs::create_directories(port / "tty" / kernelName);
    fs::create_directories(root / "bus/usb-serial/drivers/ftdi_sio");
    fs::create_directories(root / "class/tty");
    // The driver's name is the last part of this link's target, which is where the expected
    // "Driver: ftdi_sio" comes from.
    fs::create_symlink(root / "bus/usb-serial/drivers/ftdi_sio", port / "driver");
    // A relative target counts from the folder that holds the link, so "../.." leads from
    // port/tty/<name> back to port. The driver link lies there, and the manufacturer and product
    // files lie two levels above it in 1-2.
    fs::create_symlink("../..", port / "tty" / kernelName / "device");
    fs::create_symlink(port / "tty" / kernelName, root / "class/tty" / kernelName);
    WriteFileBytes((usb / "manufacturer").string(), "FTDI\n");
    WriteFileBytes((usb / "product").string(), "FT232R USB UART\n");
    const fs::path byId = fs::path(devices.Dir()) / "by-id";
    fs::create_directories(byId);
    // The link's own name is what the tooltip must show. Its target is the fake node, which ties
    // the name to ttyUSB0 and not to ttyACM0.
    fs::create_symlink(devices.Path("ttyUSB0"), byId / "usb-FTDI_FT232R-if00-port0");

    TMainForm& f = W->Form();
    TWhenShown when(Parts(f).SetupDlg, [&] {
        QComboBox* box = Parts(f).SetupDlg->ComboBox1;
        // The item numbers 0 and 1 used below depend on this order.
        ASSERT_EQ(Items(box), QStringList({"ttyUSB0", "ttyACM0"}));
        const QString usbTip = box->itemData(0, Qt::ToolTipRole).toString();
        EXPECT_TRUE(usbTip.contains("Driver: ftdi_sio")) << usbTip.toStdString();
        EXPECT_TRUE(usbTip.contains("Manufacturer: FTDI")) << usbTip.toStdString();
        EXPECT_TRUE(usbTip.contains("Product: FT232R USB UART")) << usbTip.toStdString();
        EXPECT_TRUE(usbTip.contains("usb-FTDI_FT232R-if00-port0")) << usbTip.toStdString();
        // The pty behind ttyACM0 has no entry in the tree and no link in by-id, so its tooltip has
        // to be empty and not a set of labels without values.
        EXPECT_TRUE(box->itemData(1, Qt::ToolTipRole).toString().isEmpty());
        Click(Parts(f).SetupDlg->CancelBtn);
    });
    // RunWith passes only the device folder. This test also needs its own sysfs root and by-id
    // folder, so it calls TCommSetup directly.
    TTimersPaused paused = f.CommSetupTimers();
    TCommSetup(*Parts(f).SetupDlg, *Parts(f).Connection, paused, DefaultScanNames(), devices.Dir(),
               root.string(), byId.string())
        .Run();
    EXPECT_TRUE(when.Ran());
}

// Picks and types names in a single opening of the dialog. The box takes a name as soon as it is
// acceptable and puts the last accepted one back otherwise, and the connection must not change
// until the dialog ends.
TEST_F(CommSetupTest, OnlyAcceptedNamesAreTakenAsTheyAreChosen) {
    TFakeDevices devices;
    devices.AddLink("ttyS0", SimPath()); // COM1 is the simulator
    devices.AddPty("ttyS16");            // COM17
    devices.AddPty("ttyACM3");
    // The start is a COM name and not the simulator's path, so that the steps can edit its digits.
    // COM1 leads to the simulator through ttyS0, which ReadsAgain() needs at the end.
    Port().SetPortName("COM1");

    // The steps build on each other: each starts from the text the one before left in the box. "a
    // digit deleted", for example, gives COM1 only because COM10 was left there, so the order
    // cannot be changed freely.
    struct Step {
        const char* what;
        std::function<void(QComboBox*)> act;
        const char* text;     // in the box afterwards
        const char* portName; // the name the box has taken afterwards
    };
    // COM17 is refused both when picked from the list and when typed, while COM10 and COM12 are
    // taken though the list lacks them. Being listed and being accepted are therefore separate
    // questions. Deleting the 1 of COM1 would leave COM, which is no port name, so COM1 comes
    // back.
    const Step steps[] = {
        {"COM17 picked", [](QComboBox* b) { PickFromList(b, "COM17"); }, "COM1", "COM1"},
        {"0 typed behind COM1", [](QComboBox* b) { TypeAtEnd(b, "0"); }, "COM10", "COM10"},
        {"a letter typed", [](QComboBox* b) { TypeAtEnd(b, "x"); }, "COM10", "COM10"},
        {"a digit deleted", [](QComboBox* b) { TypeAtEnd(b, "\b"); }, "COM1", "COM1"},
        {"COM left", [](QComboBox* b) { TypeAtEnd(b, "\b"); }, "COM1", "COM1"},
        {"7 typed behind COM1", [](QComboBox* b) { TypeAtEnd(b, "7"); }, "COM1", "COM1"},
        // Each key is judged on its own: every letter is undone, the last digit lands
        // behind the name put back.
        {"typed over", [](QComboBox* b) { TypeOver(b, "ttyACM3"); }, "COM13", "COM13"},
        {"ttyACM3 picked", [](QComboBox* b) { PickFromList(b, "ttyACM3"); }, "ttyACM3", "ttyACM3"},
        {"COM1 picked", [](QComboBox* b) { PickFromList(b, "COM1"); }, "COM1", "COM1"},
        {"2 typed behind COM1, not listed", [](QComboBox* b) { TypeAtEnd(b, "2"); }, "COM12",
         "COM12"},
        {"back to COM1", [](QComboBox* b) { TypeAtEnd(b, "\b"); }, "COM1", "COM1"},
    };
    RunWith(devices, [&](TSetupDlg& d) {
        EXPECT_EQ(Items(d.ComboBox1), QStringList({"COM1", "COM17", "ttyACM3"}));
        for (const auto& s : steps) {
            SCOPED_TRACE(s.what);
            s.act(d.ComboBox1);
            // The visible text and the accepted name are compared separately, because a refused
            // entry must be taken out of the box as well as kept from becoming the accepted name.
            EXPECT_EQ(d.ComboBox1->currentText(), s.text);
            EXPECT_EQ(d.AcceptedName(), s.portName);
            EXPECT_EQ(Port().PortName(), "COM1") << "the port changes when the dialog ends";
        }
        Click(d.OKBtn);
    });
    EXPECT_EQ(Port().PortName(), "COM1");
    // The port is opened by the node in the scanned folder. The name stays that of ttyS0 and is
    // not replaced by the pty it links to.
    EXPECT_EQ(Parts(W->Form()).Comm1->CommName, devices.Path("ttyS0"));
    EXPECT_TRUE(Parts(W->Form()).Comm1->IsOpen());
    EXPECT_TRUE(ReadsAgain());
    EXPECT_TRUE(W->Boxes().Boxes.empty());
}

// Cancel does not bring the old port back: a name counts from the moment the box has taken it. The
// connection starts under the simulator's path and must end under COM3, opened through ttyS2.
TEST_F(CommSetupTest, CancelAfterPickingAPortStillMovesToIt) {
    TFakeDevices devices;
    devices.AddLink("ttyS2", SimPath()); // COM3 is the simulator
    RunWith(devices, [](TSetupDlg& d) {
        PickFromList(d.ComboBox1, "COM3");
        Click(d.CancelBtn);
    });
    EXPECT_EQ(Port().PortName(), "COM3");
    EXPECT_EQ(Parts(W->Form()).Comm1->CommName, devices.Path("ttyS2"));
    EXPECT_TRUE(Parts(W->Form()).Comm1->IsOpen());
    ExpectTimersBack(false);
    EXPECT_TRUE(ReadsAgain());
    // The settings file gets the name at close.
    W->Close();
    EXPECT_NE(ReadFileBytes(W->Dir().File("QyxCnt.ini")).find("CH=COM3"), std::string::npos);
}

// Goes through the ways an open can fail and compares the whole message each time. After each
// failure the port must be closed and the timers running, and at the end a good name must open the
// port again.
TEST_F(CommSetupTest, FailedOpenSaysWhyAndBringsTheTimersBack) {
    FastReplyTimeout();
    // The log has to run before the first case, so that ExpectTimersBack(true) can show that a
    // failed open does not stop it.
    StartLog();
    TFakeDevices devices;
    // Serves the last part of the test, where COM1 must open and deliver readings after all the
    // failures.
    devices.AddLink("ttyS0", SimPath());
    devices.AddPty("ttyUSB0");
    devices.Hold("ttyUSB0");
    const std::string plain = devices.AddPty("ttyACM0");
    TPlainHolder minicom(plain, "minicom");
    // Each case sets its own port name on entry, so unlike the steps of the previous table the
    // cases do not depend on one another.
    struct Case {
        const char* what;
        std::string portName; // the port name on entry
        std::function<void(TSetupDlg&)> operate;
        std::string message;
    };
    // The device path stands in parentheses only where it differs from the name, so /dev/tty
    // appears without one. For the reader without a lock, the added line names the pty without its
    // leading "/dev/", which is what substr(5) removes.
    const Case cases[] = {
        {"a port that does not exist", "COM1",
         [](TSetupDlg& d) {
             // COM1 with a 6 behind it is COM16, which the box accepts. Its device would be
             // ttyS15, and the folder has no such node, so the failure comes from the open and not
             // from the box.
             TypeAtEnd(d.ComboBox1, "6");
             Click(d.OKBtn);
         },
         "The port COM16 (" + devices.Path("ttyS15") +
             ") cannot be opened: No such file or directory."},
        {"a port another program holds", "ttyUSB0", [](TSetupDlg& d) { Click(d.OKBtn); },
         "The port ttyUSB0 (" + devices.Path("ttyUSB0") +
             ") cannot be opened: Device or resource busy."},
        {"a port another program reads without a lock", "ttyACM0",
         [](TSetupDlg& d) { Click(d.OKBtn); },
         "The port ttyACM0 (" + devices.Path("ttyACM0") +
             ") cannot be opened: Device or resource busy.\n" + plain.substr(5) +
             " is in use by minicom (pid " + std::to_string(minicom.Pid()) + ")"},
        {"the terminal the program runs in", "/dev/tty", [](TSetupDlg& d) { Click(d.OKBtn); },
         "The port /dev/tty cannot be opened: /dev/tty is not Comm device."},
        {"a name that is not a port", "../ttyUSB0", [](TSetupDlg& d) { Click(d.OKBtn); },
         "The port ../ttyUSB0 cannot be opened: this is not a port name."},
        // A 4 KiB name from the settings file: cut in the middle, the device path as well.
        {"a name of 4 KiB", LongName, [](TSetupDlg& d) { Click(d.CancelBtn); },
         "The port " + Cut(LongName) + " (" + Cut(devices.Path(LongName)) +
             ") cannot be opened: File name too long."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set directly on the connection, as a name from the settings file would be. The box
        // judges only what is picked or typed, so this is how "../ttyUSB0" and the 4 KiB name get
        // as far as the open.
        Port().SetPortName(c.portName);
        W->Boxes().Boxes.clear();
        RunWith(devices, c.operate);
        // Not an exact count, because polling on a closed port brings up no-reply boxes too, as
        // the end of this test expects. The message about the open has to be the first.
        ASSERT_GE(W->Boxes().Boxes.size(), 1u);
        const TMessageRequest& box = W->Boxes().Boxes[0];
        EXPECT_EQ(box.Text.toStdString(), c.message);
        EXPECT_EQ(box.Caption, "QYX Control");
        EXPECT_EQ(box.Icon, TMsgIcon::Error);
        EXPECT_FALSE(Parts(W->Form()).Comm1->IsOpen());
        EXPECT_EQ(Port().State(), TConnectionState::Closed);
        ExpectTimersBack(true);
    }
    // Polling meets the closed port as after a failed probe at start-up, and the log runs on.
    const int lines = LogLines();
    EXPECT_TRUE(WaitUntil([&] { return NoReplyBoxes() >= 1; }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return LogLines() > lines; }, 5000));

    // A later setup opens a port again.
    Port().SetPortName("COM1");
    RunWith(devices, [](TSetupDlg& d) { Click(d.OKBtn); });
    EXPECT_TRUE(Parts(W->Form()).Comm1->IsOpen());
    EXPECT_TRUE(ReadsAgain());
}

// The same refused open is run twice with different sysfs roots. The hint about the group belongs
// only to a device that the tree shows as a real serial port, so the message must have it in the
// first case and lack it in the second.
TEST_F(CommSetupTest, MissingPermissionNamesTheGroupToJoinForASerialPort) {
    namespace fs = std::filesystem;
    TFakeDevices devices;
    const std::string pty = devices.AddPty("ttyS0");
    // Mode 0 denies the owner as well, so the open fails even though the test created the pty
    // itself.
    ASSERT_EQ(::chmod(pty.c_str(), 0), 0);
    const std::string group = DeviceGroupName(pty);
    ASSERT_FALSE(group.empty());
    // A sysfs tree that gives the pty the driver entry of a real serial port.
    struct stat st;
    ASSERT_EQ(::stat(pty.c_str(), &st), 0);
    const fs::path serial = fs::path(devices.Dir()) / "sysroot";
    // The entry bears the pty's kernel name, the last part of its path, because sysfs lists
    // devices under that name and not under ttyS0.
    const fs::path entry = serial / "class/tty" / fs::path(pty).filename();
    fs::create_directories(entry / "device");
    // The dev file gives the device number as major:minor, for example 136:5 for /dev/pts/5. It is
    // taken from the pty itself so that the entry matches the device.
    WriteFileBytes((entry / "dev").string(), std::to_string(major(st.st_rdev)) + ":" +
                                                 std::to_string(minor(st.st_rdev)) + "\n");
    // The part both cases share. The first case adds the hint after it and the second expects it
    // alone, so a hint in the wrong place fails the comparison.
    const std::string refused =
        "The port COM1 (" + devices.Path("ttyS0") + ") cannot be opened: Permission denied.";
    const std::pair<std::string, std::string> cases[] = {
        {serial.string(),
         refused + "\nTo use this port, your user must be a member of the group \"" + group +
             "\" (log in again after joining it) or have an access rule for " +
             devices.Path("ttyS0") + "."},
        {"/sys", refused}, // a pty: no group to join
    };
    TMainForm& f = W->Form();
    for (const auto& [sysRoot, text] : cases) {
        SCOPED_TRACE(sysRoot);
        Port().SetPortName("COM1");
        W->Boxes().Boxes.clear();
        {
            // File modes do not hold back root, for whom the open would succeed. The guard has to
            // be in force while the list is scanned and the port opened, and the block ends it
            // before the checks on the message.
            TFilePermissionsApply asUser;
            if (!asUser.Ok())
                GTEST_SKIP() << "cannot open files as an ordinary user here";
            TWhenShown when(Parts(f).SetupDlg, [&] {
                // ttyS0 is the only node in the folder, so the list is empty. The box still holds
                // COM1 as its text, and OK tries to open that.
                EXPECT_TRUE(Items(Parts(f).SetupDlg->ComboBox1).isEmpty())
                    << "a port that cannot be opened is not listed";
                Click(Parts(f).SetupDlg->OKBtn);
            });
            TTimersPaused paused = f.CommSetupTimers();
            TCommSetup(*Parts(f).SetupDlg, *Parts(f).Connection, paused, DefaultScanNames(),
                       devices.Dir(), sysRoot)
                .Run();
            EXPECT_TRUE(when.Ran());
        }
        // One box only: the hint is a second line of the same message and not a message of its
        // own.
        ASSERT_EQ(W->Boxes().Boxes.size(), 1u);
        EXPECT_EQ(W->Boxes().Boxes[0].Text.toStdString(), text);
        EXPECT_EQ(W->Boxes().Boxes[0].Icon, TMsgIcon::Error);
        ExpectTimersBack(false);
    }
}

// A console port could be opened like any other, so leaving it out has to rest on what sysfs says.
// COM2 is set up the same way but has no entry in the tree, and it must stay in the list.
TEST_F(CommSetupTest, TheSystemConsoleIsNotListed) {
    namespace fs = std::filesystem;
    TFakeDevices devices;
    const std::string console = devices.AddPty("ttyS0"); // COM1
    devices.AddPty("ttyS1");                             // COM2
    struct stat st;
    ASSERT_EQ(::stat(console.c_str(), &st), 0);
    const fs::path sys = fs::path(devices.Dir()) / "sysroot";
    fs::create_directories(sys / "class/tty/ttyS0");
    fs::create_directories(sys / "class/tty/console");
    // The pty's kernel name is not ttyS0, so only the device number can connect the fake node with
    // this entry.
    WriteFileBytes((sys / "class/tty/ttyS0/dev").string(),
                   std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)));
    // Two consoles in one line, separated by a space. ttyS0 stands second, so reading only the
    // first name would leave COM1 in the list.
    WriteFileBytes((sys / "class/tty/console/active").string(), "tty0 ttyS0\n");
    TMainForm& f = W->Form();
    TWhenShown when(Parts(f).SetupDlg, [&] {
        EXPECT_EQ(Items(Parts(f).SetupDlg->ComboBox1), QStringList({"COM2"}));
        Click(Parts(f).SetupDlg->CancelBtn);
    });
    TTimersPaused paused = f.CommSetupTimers();
    TCommSetup(*Parts(f).SetupDlg, *Parts(f).Connection, paused, DefaultScanNames(), devices.Dir(),
               sys.string())
        .Run();
    EXPECT_TRUE(when.Ran());
}

// Goes through RunCommSetup and not RunWith, so the setup is opened the way the program opens it
// and no fake folder is involved. OK on an unchanged name must still end with an open port that
// answers.
TEST_F(CommSetupTest, OkWithoutChangeFromTheMenuReopensThePortAndTheLogRunsOn) {
    StartLog();
    RunCommSetup([&](TSetupDlg& d) {
        EXPECT_EQ(d.ComboBox1->currentText().toStdString(), SimPath());
        Click(d.OKBtn);
    });
    EXPECT_EQ(Port().PortName(), SimPath());
    EXPECT_EQ(Parts(W->Form()).Comm1->CommName, SimPath());
    EXPECT_TRUE(Parts(W->Form()).Comm1->IsOpen());
    ExpectTimersBack(true);
    EXPECT_TRUE(ReadsAgain());
    const int lines = LogLines();
    // Two more lines and not one, so that a single write which was already due does not count as a
    // log that runs on.
    EXPECT_TRUE(WaitUntil([&] { return LogLines() >= lines + 2; }, 4000));
    EXPECT_TRUE(W->Boxes().Boxes.empty());
}

// Checks the text alone, without opening anything. The last argument asks for the permission hint.
// /nonexistent/ttyS1 has no owner to look up, so the hint has to speak of "the group that owns the
// device" and cannot name it.
TEST(PortOpenFailureText, PermissionHintWithoutAKnownGroup) {
    EXPECT_EQ(PortOpenFailureText("COM2", "/nonexistent/ttyS1", "Operation not permitted", true),
              "The port COM2 (/nonexistent/ttyS1) cannot be opened: Operation not permitted.\nTo "
              "use this port, your user must be a member of the group that owns the device (log "
              "in again after joining it) or have an access rule for /nonexistent/ttyS1.");
    // A line after the reason, naming its cause, follows on its own.
    EXPECT_EQ(PortOpenFailureText("ttyACM0", "/dev/ttyACM0",
                                  "Device or resource busy\nttyACM0 is in use by minicom (pid 812)",
                                  false),
              "The port ttyACM0 (/dev/ttyACM0) cannot be opened: Device or resource busy.\n"
              "ttyACM0 is in use by minicom (pid 812)");
    // The serial component's own sentence keeps one full stop.
    EXPECT_EQ(PortOpenFailureText("/tmp/x", "/tmp/x", "/tmp/x is not Comm device.", false),
              "The port /tmp/x cannot be opened: /tmp/x is not Comm device.");
}

// Cancel and the title bar return the last accepted name and not the one the dialog was opened
// with: COM1 with a 2 typed behind it gives COM12 in either case. A letter behind COM3 is undone
// at once, so there Cancel gives COM3.
TEST(SetupDlgChoosePort, GivesTheBoxTextOnOkAndTheLastAcceptedNameOnAnyOtherEnd) {
    enum class End { Ok, Cancel, TitleBar };
    const struct {
        const char* what;
        std::string current;
        const char* typed; // keys typed behind the text first ("" for none)
        End end;
        std::string chosen;
    } cases[] = {
        {"OK untouched, a path", "/dev/pts/7", "", End::Ok, "/dev/pts/7"},
        {"OK after typing", "COM1", "2", End::Ok, "COM12"},
        {"Cancel after typing", "COM1", "2", End::Cancel, "COM12"},
        {"Cancel after an edit that was undone", "COM3", "x", End::Cancel, "COM3"},
        {"title-bar close after typing", "COM1", "0", End::TitleBar, "COM10"},
        {"Cancel untouched, a path", "/dev/pts/7", "", End::Cancel, "/dev/pts/7"},
    };
    // One dialog for all, as the program reuses it: each opening starts from its own name.
    TSetupDlg dlg(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TWhenShown when(&dlg, [&] {
            // For an untouched case not even the End key is sent, so the text set by ChoosePort()
            // has to come back without the box having seen an edit.
            if (*c.typed)
                TypeAtEnd(dlg.ComboBox1, c.typed);
            if (c.end == End::TitleBar)
                dlg.close();
            else
                Click(c.end == End::Ok ? dlg.OKBtn : dlg.CancelBtn);
        });
        EXPECT_EQ(dlg.ChoosePort(c.current), c.chosen);
        EXPECT_TRUE(when.Ran());
        // The accepted name must still be readable after the dialog has closed, and must agree
        // with what ChoosePort() returned.
        EXPECT_EQ(dlg.AcceptedName(), c.chosen);
    }
}
