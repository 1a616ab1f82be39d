// The main window: owns the serial port, the timers, the display and every dialog; its
// handlers are thin entry points into the classes that do the work.
#pragma once

#include "app/Caption.h"
#include "dialogs/SetupGate.h"
#include "sensor/SensorSettings.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QMenu;
class TComm;
class TPortConnection;
class TPortWatch;
enum class TConnectionState;
class TTimer;
class THelp;
class TSensorLink;
class TPollingCycle;
class TMainDisplay;
class TSetupDlg;
class TMsetupDlg;
class THsetupDlg;
class TFntSetDlg;
class TColSetDlg;
class TMeasurementLog;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The dialogs and the log window, created hidden once the main window exists.
    void CreateDialogs();

    // Handlers, named after their controls.
    void FormCreate();
    void FormCloseQuery(bool& canClose);
    void FormClose();
    void Q1Click();
    void N2Click();
    void R1Click();
    void N3Click();
    void N8Click();
    void N10Click();
    void Save1Click();
    void Close1Click();
    void N5Click(); // Setup → Communication setup
    void N6Click();
    void Show2Click();
    void N7Click();
    void Help1Click();
    void GroupBox3DblClick();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void Timer4Timer();
    void Comm1CommReceive(char* buffer, uint32_t size);

    void ShowSettings();
    // The caption from its parts; each owner of a part sets it, then calls this.
    void UpdateCaption();

    // Parts, public for the handlers' classes and the tests.
    TTimer *Timer1, *Timer2, *Timer3, *Timer4;
    std::unique_ptr<TComm> Comm1; // the serial component
    // The port's owner: its name, opening, closing and state. Comm1 is opened only through it.
    TPortConnection* Connection;
    // Opens the port again when it comes back after a loss or a failed open.
    TPortWatch* Watch;
    TSensorSettings Settings;
    std::unique_ptr<TSensorLink> Link;
    std::unique_ptr<TPollingCycle> Polling;
    TMainDisplay* Display;
    std::unique_ptr<THelp> Help;

    QAction* Q1;
    QMenu *N1, *L1, *S1, *N12;
    QAction *N2, *R1;
    QAction *N3, *N8, *N10, *N9, *Save1, *Close1;
    QAction *N5, *N6, *Show2, *N4, *N7;
    QAction *N11, *C1;
    QAction* Help1;

    // One setup at a time: Communication, Monitor and Display setup.
    TSetupGate SetupGate;

    TSetupDlg* SetupDlg = nullptr;
    TMsetupDlg* MsetupDlg = nullptr;
    THsetupDlg* HsetupDlg = nullptr;
    TFntSetDlg* FntSetDlg = nullptr;
    TColSetDlg* ColSetDlg = nullptr;
    std::unique_ptr<TMeasurementLog> Log;

signals:
    // The window has closed for good: the program's message loop ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Opens the configured port, or tells why it cannot.
    void OpenPortAtStart();
    // What the window shows of the port: a lost port once, without a box; a reopened one as
    // at start-up.
    void ConnectionChanged(TConnectionState state);
    void PortReopened();

    TCaptionParts FCaption;
};
