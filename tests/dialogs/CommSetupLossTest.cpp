// The operator's choice wins over the automatic reopen: a Communication setup made while the
// port is lost leaves the old name alone and watches the one chosen.
#include "app/MainForm.h"
#include "comm/Comm.h"
#include "connection/PortConnection.h"
#include "connection/PortWatch.h"
#include "dialogs/SetupDlg.h"
#include "display/MainDisplay.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(CommSetupDuringLoss, AnotherNameChosenStopsTheReopenOfTheOldOne) {
    TTempDir links(false);
    qysim::Options o;
    o.initial.interval = 3;
    o.linkPath = links.File("old");
    o.reappearAfterMs = 3000;
    TSimMainWindow w(o);
    TMainForm& f = w.Form();
    ASSERT_TRUE(w.WaitSettingsRead());
    w.Sim().HangUp();
    ASSERT_TRUE(w.WaitReading(QStringLiteral("NO SENSOR"), 5000));
    ASSERT_TRUE(Parts(f).Watch->Watching());

    // A name the dialog accepts, of a device this machine has not got.
    const std::string chosen = "ttyUSB15";
    if (access(("/dev/" + chosen).c_str(), F_OK) == 0)
        GTEST_SKIP() << "this machine has a /dev/" << chosen;
    TWhenShown when(Parts(f).SetupDlg, [&] {
        Parts(f).SetupDlg->ComboBox1->setEditText(QString::fromStdString(chosen));
        Click(Parts(f).SetupDlg->OKBtn);
    });
    f.N5Click();
    ASSERT_TRUE(when.Ran());
    EXPECT_EQ(Parts(f).Connection->PortName(), chosen);
    ASSERT_GE(w.Boxes().Boxes.size(), 1u);
    EXPECT_TRUE(w.Boxes().Boxes[0].Text.startsWith(
        QString::fromStdString("The port " + chosen + " (/dev/" + chosen + ") cannot be opened: ")))
        << w.Boxes().Boxes[0].Text.toStdString();
    // The chosen name is what the watch waits for now.
    EXPECT_TRUE(Parts(f).Watch->Watching());

    // The old port comes back under its name, and stays alone.
    ASSERT_TRUE(WaitUntil([&] { return w.Sim().Appearances() == 2; }, 8000));
    Pump(2 * TPortWatch::ReprobeMs + 500);
    EXPECT_EQ(Parts(f).Connection->State(), TConnectionState::Closed);
    EXPECT_FALSE(Parts(f).Comm1->IsOpen());
    EXPECT_EQ(Parts(f).Connection->PortName(), chosen);
    EXPECT_TRUE(Parts(f).Watch->Watching());
}

} // namespace
