// The settings file at start and close when it is not a plain LF text file: a FIFO must not
// hold up the window or the close, and a file from a Windows editor keeps the user's port.
#include "app/Globals.h"
#include "app/MainForm.h"
#include "comm/Comm.h"
#include "connection/PortConnection.h"
#include "sensor/SensorLink.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(SettingsFileShellTest, AFifoGivesTheDefaultsAndTheCloseSaysWhyItWasNotWritten) {
    TTempDir cwd;
    const std::string path = cwd.File("QyxCnt.ini");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    TMessageBoxRecorder boxes;
    TMainForm form;
    form.show();
    form.CreateDialogs();
    EXPECT_EQ(Parts(form).Connection->PortName(), "COM1");
    EXPECT_EQ(DebugMode, 0);
    Parts(form).Link->BeginClosing(); // let a polling wait against COM1 end quietly
    form.close();
    EXPECT_FALSE(form.isVisible()) << "the program still closes";
    ASSERT_FALSE(boxes.Boxes.empty());
    EXPECT_EQ(boxes.Boxes.back().Caption, QStringLiteral("QYX Control"));
    EXPECT_EQ(boxes.Boxes.back().Text.toStdString(),
              "Unable to write to " + path + ": it is not a regular file.");
    struct stat st;
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(SettingsFileShellTest, AWindowsEditorsFileKeepsItsPortMarkAndLineEnds) {
    const std::string bom = "\xEF\xBB\xBF";
    for (const std::string& eol : {std::string("\r"), std::string("\r\n")}) {
        SCOPED_TRACE(eol == "\r" ? "CR" : "CRLF");
        TTempDir cwd;
        qysim::Simulator sim;
        sim.Start();
        const std::string port = sim.SlavePath();
        const std::string ini =
            bom + "[RS]" + eol + "CH=" + port + eol + "[DEBUG]" + eol + "MODE=0" + eol;
        WriteFileBytes(cwd.File("QyxCnt.ini"), ini);
        TMessageBoxRecorder boxes;
        TMainForm form;
        form.show();
        form.CreateDialogs();
        EXPECT_EQ(Parts(form).Connection->PortName(), port);
        EXPECT_TRUE(Parts(form).Comm1->IsOpen());
        form.close();
        EXPECT_TRUE(boxes.Boxes.empty());
        EXPECT_EQ(ReadFileBytes(cwd.File("QyxCnt.ini")), ini) << "one [RS] section, as it was";
    }
}

} // namespace
