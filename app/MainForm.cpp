#include "app/MainForm.h"

#include "app/About.h"
#include "app/Globals.h"
#include "app/MainMenu.h"
#include "app/StartupPort.h"
#include "comm/Comm.h"
#include "connection/PortConnection.h"
#include "connection/PortWatch.h"
#include "dialogs/AppearanceDlgs.h"
#include "dialogs/CommSetup.h"
#include "dialogs/DisplaySetup.h"
#include "dialogs/HsetupDlg.h"
#include "dialogs/MonitorSetup.h"
#include "dialogs/MsetupDlg.h"
#include "dialogs/SetupDlg.h"
#include "log/LogForm.h"
#include "log/MeasurementLog.h"
#include "platform/Guard.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Timer.h"
#include "platform/WindowFont.h"
#include "sensor/MainDisplay.h"
#include "sensor/PollingCycle.h"
#include "sensor/SensorLink.h"

#include <QCloseEvent>
#include <QDir>
#include <QMenuBar>
#include <QTimer>

namespace {
std::string CurrentDir() {
    return QDir::currentPath().toStdString();
}
std::string SettingsFilePath() {
    return StartDir + "/QyxCnt.ini";
}
} // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint) {
    SetWindowFont(*this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(pal);

    Display = new TMainDisplay(this);
    Display->setFixedSize(360, 354);
    setCentralWidget(Display);
    BuildMainMenu(*this);
    setFixedSize(360, 354 + menuBar()->sizeHint().height());
    move(211, 126);

    // The polling, countdown and hand-off timers count from construction.
    Timer1 = new TTimer(this, 1000, false);
    Timer2 = new TTimer(this, 90, true);
    Timer3 = new TTimer(this, 1000, true);
    Timer4 = new TTimer(this, 100, true);
    Timer1->OnTimer = [this] { Timer1Timer(); };
    Timer2->OnTimer = [this] { Timer2Timer(); };
    Timer3->OnTimer = [this] { Timer3Timer(); };
    Timer4->OnTimer = [this] { Timer4Timer(); };

    Comm1 = std::make_unique<TComm>();
    Comm1->CommName = "COM1";
    Comm1->SetBaudRate(19200);
    Comm1->SetBaudRateStd(cbr19200);
    Comm1->SetFlowControls(TCommFlowControls{});
    Comm1->Events = TCommEvents{};
    Comm1->OnCommReceive = [this](TComm*, char* buffer, uint32_t size) {
        Comm1CommReceive(buffer, size);
    };
    Connection = new TPortConnection(*Comm1, this);
    Watch = new TPortWatch(*Connection, OpenUdevTtyMonitor(), this);

    Link = std::make_unique<TSensorLink>(*Comm1, *Timer3, DebugMode, Settings);
    Polling = std::make_unique<TPollingCycle>(*Link, Settings, *Timer2, *Display);
    Help = std::make_unique<THelp>();
    Help->AboutText = [this] { return AboutThisCopy(Connection->PortName()); };
    connect(Connection, &TPortConnection::StateChanged, this,
            [this](TConnectionState state) { ConnectionChanged(state); });
    connect(Watch, &TPortWatch::Reopened, this, [this] { PortReopened(); });
    connect(Display->GroupBox3, &TClickGroupBox::DoubleClicked, this,
            [this] { Guarded([this] { GroupBox3DblClick(); }); });

    // Captured before FormCreate, so that a FormCreate that fails still leaves the close a
    // settings file path in the start-up folder.
    StartDir = CurrentDir();
    try {
        FormCreate();
    } catch (const std::exception& e) {
        // Shown once the window is up, so that nothing waits on a box under construction.
        const std::string message = e.what();
        QTimer::singleShot(0, this, [message] { ReportException(message); });
    }
}

TMainForm::~TMainForm() {
    // The receive worker calls into Link: stop it before anything it uses goes away.
    Connection->Close();
}

void TMainForm::CreateDialogs() {
    SetupDlg = new TSetupDlg(this);
    MsetupDlg = new TMsetupDlg(this);
    HsetupDlg = new THsetupDlg(this);
    Log = std::make_unique<TMeasurementLog>(this, *Timer1,
                                            TLogMenu{N3, N8, N10, Save1, Close1, N5, N6, Show2},
                                            [this] { return Display->Label1->text(); });
    FntSetDlg = new TFntSetDlg(this);
    ColSetDlg = new TColSetDlg(this);
    FntSetDlg->PollingTimer = Timer2;
    ColSetDlg->PollingTimer = Timer2;
}

void TMainForm::FormCreate() {
    Timer3->Tag = 999;
    Link->FWaitState = WaitIdle;
    Polling->FMinHold = 1000;
    Polling->FMaxHold = -1000;
    Polling->FDisplayMode = 0;
    Link->ClearReceived();
    UpdateCaption();
    Help->SetHelpFile(StartDir + "/QyxCntHELPe.chm");
    {
        TIniFile ini(SettingsFilePath());
        Connection->SetPortName(ini.ReadString("RS", "CH", "COM1"));
        DebugMode = ini.ReadInteger("DEBUG", "MODE", 0);
    }
    OpenPortAtStart();
}

void TMainForm::OpenPortAtStart() {
    const auto failure = Connection->OpenAtStart();
    if (!failure) {
        Timer2->SetEnabled(true);
        return;
    }
    // The boxes come after the window is shown: a polling wait that runs under them (it may
    // have no end with a debug mode set) must not keep the window from appearing.
    if (failure->stage == TOpenStage::Open) {
        // The probe passed but the component refused: its own text, as for any error it raises.
        const std::string message = failure->reason;
        QTimer::singleShot(0, this, [message] { ReportException(message); });
        return;
    }
    const QString text =
        QString::fromStdString(TransferErrorText(Connection->PortName(), *failure));
    QTimer::singleShot(0, this, [text] {
        ShowMessageBox({text, QStringLiteral("Transfer error"), TMsgButtons::Ok, TMsgIcon::Error});
    });
}

void TMainForm::FormCloseQuery(bool& canClose) {
    canClose = true;
    Timer4->SetEnabled(false);
    Link->FWaitState = WaitClosing;
}

void TMainForm::FormClose() {
    // A settings file that cannot be written is reported, and the program still closes.
    Guarded([this] {
        TIniFile ini(SettingsFilePath());
        ini.WriteString("RS", "CH", Connection->PortName());
    });
    Connection->Close();
    Help->CloseAll();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    bool goOn = true;
    Guarded([&] { goOn = !Log || Log->ConfirmExit(); });
    if (!goOn) {
        event->ignore();
        return;
    }
    bool canClose = true;
    FormCloseQuery(canClose);
    FormClose();
    if (Log)
        Log->Form()->hide();
    event->accept();
    emit Closed();
}

void TMainForm::Q1Click() {
    close();
}
void TMainForm::N2Click() {
    Link->SendCalibrate();
}
void TMainForm::R1Click() {
    Link->SendReset();
}
void TMainForm::N3Click() {
    Log->N3Click();
}
void TMainForm::N8Click() {
    Log->N8Click();
}
void TMainForm::N10Click() {
    Log->N10Click();
}
void TMainForm::Save1Click() {
    Log->Save1Click();
}
void TMainForm::Close1Click() {
    Log->Close1Click();
}

// A setup requested while another one runs is ignored (SetupGate).
void TMainForm::N5Click() {
    SetupGate.Run([this] { TCommSetup(*SetupDlg, *Connection, *Timer1, *Timer2, *Timer4).Run(); });
}

void TMainForm::N6Click() {
    SetupGate.Run([this] {
        TMonitorSetup(*MsetupDlg, *Link, Settings, *Timer1, *Timer2, *Timer3, [this] {
            ShowSettings();
        }).Run();
    });
}

void TMainForm::Show2Click() {
    SetupGate.Run([this] {
        TDisplaySetup(*HsetupDlg, *Link, *Polling, *Timer1, *Timer2, *Timer3, *Timer4).Run();
    });
}

void TMainForm::N7Click() {
    Polling->N7Click();
}
void TMainForm::Help1Click() {
    Help->DisplayContents();
}
void TMainForm::GroupBox3DblClick() {
    N6Click();
}
void TMainForm::Timer1Timer() {
    Log->Timer1Timer();
}
void TMainForm::Timer2Timer() {
    Polling->Timer2Timer();
}
void TMainForm::Timer3Timer() {
    Link->Timer3Timer();
}
void TMainForm::Timer4Timer() {
    Link->Timer4Timer();
}

void TMainForm::Comm1CommReceive(char* buffer, uint32_t size) {
    Link->Comm1CommReceive(buffer, size);
}

void TMainForm::UpdateCaption() {
    setWindowTitle(ComposeCaption(WindowCaption, FCaption));
}

void TMainForm::ConnectionChanged(TConnectionState state) {
    const bool lost = state == TConnectionState::Lost;
    Link->SetPortGone(lost);
    FCaption.connection = lost ? Connection->PortName() + " disconnected" : std::string();
    UpdateCaption();
    if (!lost)
        return;
    Display->ShowNoConnection();
    // Monitor setup waits for the settings pass, which runs again once the port is back.
    Polling->ReadSettingsAgain();
}

void TMainForm::PortReopened() {
    Link->LineReplaced();
    Polling->ReadSettingsAgain();
}

void TMainForm::ShowSettings() {
    Display->ShowSettings(Settings);
}
