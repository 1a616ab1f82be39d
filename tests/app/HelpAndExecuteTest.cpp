// "&Help" and "&Execute" through the main window's menu.
#include "platform/Help.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"

#include <QAction>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {
// Triggers the Help, calibration and reset actions of a main window connected to a simulated
// sensor and checks what comes out of the program. Help is observed through the replaceable
// OpenUrl callback and the Window pointer, so no outside viewer starts. The command test reads
// back the frames that the simulator recorded.
TEST(HelpAndExecuteTest, HelpOpensTheHelpFileOfTheStartFolderWhenThereIsOne) {
    TSimMainWindow w;
    WriteFileBytes(w.Dir().File("QyxCntHELPe.chm"), "ITSF");
    std::vector<QUrl> opened;
    Parts(w.Form()).Help->OpenUrl = [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    Parts(w.Form()).Help1->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0],
              QUrl::fromLocalFile(QString::fromStdString(w.Dir().File("QyxCntHELPe.chm"))));
    EXPECT_EQ(Parts(w.Form()).Help->Window(), nullptr);
}

TEST(HelpAndExecuteTest, WithoutHelpFileTheOwnHelpWindowOpensAndClosingTheProgramClosesIt) {
    TSimMainWindow w;
    Parts(w.Form()).Help->OpenUrl = [](const QUrl&) -> bool {
        ADD_FAILURE() << "no viewer should be started";
        return false;
    };
    Parts(w.Form()).Help1->trigger();
    QTextBrowser* help = Parts(w.Form()).Help->Window();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(help->toPlainText().isEmpty());
    w.Close();
    EXPECT_FALSE(help->isVisible());
}

TEST(HelpAndExecuteTest, CalibrationAndResetSendTheirFramesAndNothingElse) {
    qysim::Options o;
    o.initial.dataOutput = 0; // no data lines: the wire stays quiet after the settings pass
    TSimMainWindow w(o);
    ASSERT_TRUE(w.WaitSettingsRead());
    // Nine frames must be on record before the clearing, or a late one would count with the two
    // below.
    ASSERT_TRUE(w.Sim().WaitForFrames(9, 3000));
    w.Sim().ClearFrames();
    Parts(w.Form()).N2->trigger();
    Parts(w.Form()).R1->trigger();
    ASSERT_TRUE(w.Sim().WaitForFrames(2, 3000));
    // The wait above ends at two frames; these 300 ms give an unwanted third one time to arrive.
    Pump(300);
    const auto frames = w.Sim().Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].bytes, "z\r");
    EXPECT_EQ(frames[1].bytes, "r\r");
}
} // namespace
