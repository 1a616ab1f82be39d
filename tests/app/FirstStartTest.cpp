// A first start from the desktop's menu entry (no settings file yet) whose port cannot be
// opened: the Communication setup follows the start-up box, so that the port is chosen at once.
// Started from a terminal, with a settings file, or with a port that opens, nothing extra
// happens.
#include "app/MainForm.h"
#include "app/Program.h"
#include "connection/PortConnection.h"
#include "dialogs/SetupDlg.h"
#include "platform/Timer.h"
#include "sensor/PollingCycle.h"
#include "tests/app/FakeDevWindow.h"
#include "tests/support/MainFormParts.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString TransferError = QStringLiteral("Transfer error");

// Counts the openings of the Communication setup and works each one as operate says.
class TSetupWatch {
public:
    TSetupWatch(TMainForm& f, std::function<void(TSetupDlg&)> operate)
        : FTimer(&f, 5, true), FOperate(std::move(operate)) {
        FTimer.OnTimer = [this, &f] {
            const bool visible = Parts(f).SetupDlg && Parts(f).SetupDlg->isVisible();
            if (visible && !FVisible) {
                ++Opened;
                OpenedUnderTheBox = OpenedUnderTheBox || BoxOpen;
                FOperate(*Parts(f).SetupDlg);
            }
            FVisible = visible;
        };
    }
    int Opened = 0;
    bool BoxOpen = false; // set while the start-up box is open
    bool OpenedUnderTheBox = false;

private:
    TTimer FTimer;
    std::function<void(TSetupDlg&)> FOperate;
    bool FVisible = false;
};

// Keeps the start-up box open until polling under it has had its no-reply box, as an operator
// who reads slowly would.
void HoldTheStartUpBox(TFakeDevWindow& w, TSetupWatch& watch) {
    watch.BoxOpen = true;
    w.FastReplyTimeout();
    const int boxes = w.NoReplyBoxes();
    EXPECT_TRUE(WaitUntil([&] { return w.NoReplyBoxes() > boxes; }, 8000));
    Pump(300);
    watch.BoxOpen = false;
}

TEST(FirstStartTest, TheCommunicationSetupFollowsTheBoxOnlyOnAFirstStartFromTheDesktop) {
    struct Case {
        const char* what;
        bool fromDesktop;
        std::optional<std::string> settingsPort; // none: no settings file
        bool com1Opens;                          // a sensor that never answers is there
        bool setupOpens;
    };
    const Case cases[] = {
        {"from the desktop, no settings file, COM1 cannot be opened", true, std::nullopt, false,
         true},
        {"from a terminal", false, std::nullopt, false, false},
        {"from the desktop, with a settings file", true, std::string("COM1"), false, false},
        {"from the desktop, COM1 opens but nothing answers", true, std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFakeDevWindow w(c.settingsPort);
        if (c.com1Opens) {
            qysim::Options silent = FastSensor();
            silent.silent = true;
            w.AddSensor("ttyS0", silent);
        }
        std::unique_ptr<TSetupWatch> watch;
        int transferBoxes = 0;
        w.Boxes().Answer = [&](const TMessageRequest& r) {
            if (r.Caption == TransferError) {
                ++transferBoxes;
                HoldTheStartUpBox(w, *watch);
            }
            return r.Buttons == TMsgButtons::YesNoCancel ? TMsgResult::No : TMsgResult::Ok;
        };
        // Made before the window: the box comes as soon as the message loop runs.
        TMainForm& f = w.Start(c.fromDesktop);
        watch = std::make_unique<TSetupWatch>(f, [](TSetupDlg& d) { d.CancelBtn->click(); });
        w.FastReplyTimeout();

        if (c.com1Opens) {
            // Polling meets the silence with its boxes as always.
            EXPECT_TRUE(WaitUntil([&] { return w.NoReplyBoxes() >= 2; }, 10000));
            EXPECT_EQ(Parts(f).Connection->State(), TConnectionState::Open);
        } else {
            ASSERT_TRUE(WaitUntil([&] { return transferBoxes == 1; }, 10000));
        }
        if (c.setupOpens) {
            ASSERT_TRUE(WaitUntil([&] { return watch->Opened == 1; }, 5000));
        }
        Pump(2000);
        EXPECT_EQ(watch->Opened, c.setupOpens ? 1 : 0);
        EXPECT_FALSE(watch->OpenedUnderTheBox);
        EXPECT_EQ(transferBoxes, c.com1Opens ? 0 : 1);
        if (c.setupOpens) {
            // Cancel reopens the name it began with, and says that this failed as it always
            // does; then nothing more.
            const std::string text = "The port COM1 (" + w.Devices().Path("ttyS0") +
                                     ") cannot be opened: No such file or directory.";
            EXPECT_EQ(w.Boxes().Count(QString::fromStdString(text)), 1);
            EXPECT_EQ(Parts(f).Connection->PortName(), "COM1");
        }
    }
}

TEST(FirstStartTest, ThePortChosenInThatSetupIsReadAndKept) {
    TFakeDevWindow w(std::nullopt);
    w.AddSensor("ttyS2", FastSensor()).SetReadings({"12"}); // COM3
    TMainForm& f = w.Start(true);
    TSetupWatch watch(f, [](TSetupDlg& d) {
        d.ComboBox1->setEditText(QStringLiteral("COM3"));
        d.OKBtn->click();
    });
    ASSERT_TRUE(WaitUntil([&] { return watch.Opened == 1; }, 10000));
    EXPECT_TRUE(w.WaitReading(QStringLiteral("120V"), 10000));
    EXPECT_EQ(Parts(f).Connection->PortName(), "COM3");
    EXPECT_EQ(watch.Opened, 1);
    f.close();
    EXPECT_NE(ReadFileBytes(w.Dir().File("QyxCnt.ini")).find("CH=COM3"), std::string::npos);
}

TEST(FirstStartTest, APortThatAppearsWhileTheBoxIsOpenNeedsNoSetup) {
    TFakeDevWindow w(std::nullopt);
    bool closedByItself = false;
    w.Boxes().Answer = [&](const TMessageRequest& r) {
        if (r.Caption == TransferError && r.Dismissal) {
            w.AddSensor("ttyS0", FastSensor()).SetReadings({"12"});
            closedByItself = WaitUntil([&] { return r.Dismissal->Dismissed(); }, 15000);
        }
        return r.Buttons == TMsgButtons::YesNoCancel ? TMsgResult::No : TMsgResult::Ok;
    };
    TMainForm& f = w.Start(true);
    TSetupWatch watch(f, [](TSetupDlg& d) { d.CancelBtn->click(); });
    ASSERT_TRUE(WaitUntil([&] { return closedByItself; }, 20000));
    EXPECT_TRUE(w.WaitReading(QStringLiteral("120V"), 10000));
    Pump(500);
    EXPECT_EQ(watch.Opened, 0);
}

// The program as main() runs it, told that the desktop started it.
TEST(FirstStartTest, TheProgramTellsTheWindowHowItWasStarted) {
    TFakeDevWindow w(std::nullopt);
    TTempDir locks(false);
    TStartOptions options;
    options.fromDesktop = true;
    options.places.devDir = w.Devices().Dir();
    const QString cancelled =
        QString::fromStdString("The port COM1 (" + w.Devices().Path("ttyS0") +
                               ") cannot be opened: No such file or directory.");
    TMainForm* form = nullptr;
    int opened = 0;
    bool closing = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<TSetupDlg*>(QApplication::activeModalWidget())) {
            if (d->isVisible() && !closing) {
                ++opened;
                closing = true;
                d->CancelBtn->click();
            }
        } else if (form && closing && w.Boxes().Count(cancelled) == 1) {
            form->close();
            form = nullptr;
        }
    });
    watch.start(5);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(0); });
    watchdog.start(20000);
    const int rc = RunProgram(
        *static_cast<QApplication*>(QCoreApplication::instance()), locks.Path(),
        [&](TMainForm& f) { form = &f; }, options);
    EXPECT_TRUE(watchdog.isActive()) << "the program did not end";
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(opened, 1);
}

} // namespace
