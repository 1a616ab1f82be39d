// A port name of some kilobytes (a settings file may hold any text up to 4 KiB) on the real
// main window: its boxes, its caption and its help line show it cut in the middle, so that no
// box grows as wide as the screen, and the settings file keeps it whole.
#include "app/About.h"
#include "app/MainForm.h"
#include "comm/Comm.h"
#include "connection/PortConnection.h"
#include "display/MainDisplay.h"
#include "sensor/SensorLink.h"
#include "sim/Pty.h"
#include "sim/Simulator.h"
#include "tests/support/FakeDevices.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

const std::string TransferRetry = "Retry transfer setup.    ";

// An ASCII name as boxes show it: its first and last 127 characters around an ellipsis.
std::string Cut(const std::string& name) {
    return name.substr(0, 127) + "\xE2\x80\xA6" + name.substr(name.size() - 127);
}

// A path of `length` bytes under dir, through folders of up to 200-byte names that exist, so
// that the system can follow it (the longest path it follows is 4095 bytes).
std::string LongPathIn(const std::string& dir, std::size_t length, const std::string& leaf) {
    std::string path = dir;
    for (char c = 'a'; path.size() + 1 + leaf.size() < length; ++c) {
        const std::size_t room = length - path.size() - 1 - leaf.size() - 1;
        path += "/" + std::string(std::min<std::size_t>(200, std::max<std::size_t>(room, 1)), c);
        std::filesystem::create_directory(path);
    }
    return path + "/" + leaf;
}

TEST(LongPortNameTest, StartUpBoxShowsTheNameCutAndTheSettingsFileKeepsItWhole) {
    const std::string names[] = {
        std::string(4096, 'q'),       // a bare name: /dev/qqq...
        "/" + std::string(4095, 'p'), // an absolute path
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name.substr(0, 8));
        TTempDir cwd;
        WriteFileBytes(cwd.File("QyxCnt.ini"), "[RS]\nCH=" + name + "\n");
        TMessageBoxRecorder boxes;
        {
            TMainForm form;
            form.show();
            form.CreateDialogs();
            ASSERT_TRUE(WaitUntil([&] { return !boxes.Boxes.empty(); }, 2000));
            EXPECT_EQ(boxes.Boxes[0].Caption, QStringLiteral("Transfer error"));
            EXPECT_EQ(boxes.Boxes[0].Text.toStdString(),
                      "Cant open " + Cut(name) + "\n" + TransferRetry);
            EXPECT_EQ(Parts(form).Connection->PortName(), name);
            // The help page's line about this copy; an absolute path is its own device.
            const std::string device = name[0] == '/' ? "" : " (" + Cut("/dev/" + name) + ")";
            const QString about = AboutThisCopy(name);
            EXPECT_TRUE(
                about.endsWith(QString::fromStdString("Port in use: " + Cut(name) + device)))
                << about.left(200).toStdString();
            Parts(form).Link->BeginClosing();
            form.close();
        }
        EXPECT_NE(ReadFileBytes(cwd.File("QyxCnt.ini")).find("CH=" + name + "\n"),
                  std::string::npos);
    }
}

// The port behind a 4 KiB link: held by another program at start-up, then free and opened,
// then hung up.
TEST(LongPortNameTest, BoxOfAHeldPortAndTheCaptionOfALostOneShowTheNameCut) {
    qysim::Options o;
    o.initial.interval = 3;
    qysim::Simulator sim(o);
    sim.SetReadings({"12"});
    sim.Start();
    TTempDir links(false);
    const std::string link = LongPathIn(links.Path(), 4000, "qysensor");
    ASSERT_GE(link.size(), 3990u);
    ASSERT_LT(link.size(), 4096u);
    qysim::MakeLink(link, sim.SlavePath());
    auto minicom = std::make_unique<TPlainHolder>(sim.SlavePath(), "minicom");
    TTempDir cwd;
    WriteFileBytes(cwd.File("QyxCnt.ini"), "[RS]\nCH=" + link + "\n");
    TMessageBoxRecorder boxes;
    TMainForm f;
    f.show();
    f.CreateDialogs();
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Boxes.empty(); }, 3000));
    EXPECT_EQ(boxes.Boxes[0].Text.toStdString(),
              "Cant open " + Cut(link) + "\n" + TransferRetry + "\n" + sim.SlavePath().substr(5) +
                  " is in use by minicom (pid " + std::to_string(minicom->Pid()) + ")");
    const QString title = f.windowTitle();

    minicom.reset();
    ASSERT_TRUE(WaitUntil([&] { return Parts(f).Display->Label1->text() == "120V"; }, 15000));
    sim.HangUp();
    ASSERT_TRUE(
        WaitUntil([&] { return Parts(f).Connection->State() == TConnectionState::Lost; }, 5000));
    EXPECT_EQ(f.windowTitle().toStdString(),
              title.toStdString() + " \xE2\x80\x93 " + Cut(link) + " disconnected");
    f.close();
    EXPECT_NE(ReadFileBytes(cwd.File("QyxCnt.ini")).find("CH=" + link + "\n"), std::string::npos);
    qysim::RemoveLink(link, sim.SlavePath());
}

} // namespace
