// The main window: owns the serial port, the timers, the display, the reading stream and every
// dialog; its handlers are thin entry points into the classes that do the work.
#pragma once

#include "app/StartOptions.h"
#include "dialogs/SetupGate.h"
#include "platform/Reading.h"
#include "platform/TimersPaused.h"
#include "sensor/SensorSettings.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QMenu;
class TComm;
class TCrossThreadCall;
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
class TRecordingMenu;
class TTrend;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr, TStartOptions options = {});
    ~TMainForm() override;

    // The dialogs and the log window, created hidden once the main window exists.
    void CreateDialogs();

    // Handlers, named after their controls.
    void FormCreate();                   // the window is made: settings file, port, polling
    void FormCloseQuery(bool& canClose); // the window may close: every wait ends
    void FormClose();                    // the window closes: port name saved, port closed
    void Q1Click();                      // Exit
    void N2Click();                      // Execute → Calibration
    void R1Click();                      // Execute → Reset
    void N3Click();                      // Log → Start
    void N8Click();                      // Log → Stop
    void N10Click();                     // Log → Clear
    void Save1Click();                   // Log → Save
    void Close1Click();                  // Log → Close
    void N5Click();                      // Setup → Communication setup
    void N6Click();                      // Setup → Monitor setup
    void Show2Click();                   // Setup → Display setup
    void N7Click();                      // Setup → Clear Hold-data
    void Help1Click();                   // Help
    void GroupBox3DblClick();            // double click on the distance: Monitor setup
    void Timer1Timer();                  // log timer: one log line
    void Timer2Timer();                  // polling timer: one polling tick
    void Timer3Timer();                  // countdown timer: one tick of the reply countdown
    void Timer4Timer();                  // hand-off timer: received text to the reader
    // The serial component's receive event (receive worker): hands the chunk on.
    void Comm1CommReceive(char* buffer, uint32_t size);
    void RecordFile1Click();    // Log → Record to file...
    void StopRecording1Click(); // Log → Stop recording
    void Trend1Click();         // Log → Trend

    // Every reading the polling cycle takes, for whoever follows them.
    TReadingStream& Readings() { return FReadings; }

    // The timers each setup stops and the rule it gives them back by.
    TTimersPaused CommSetupTimers();
    TTimersPaused MonitorSetupTimers();
    TTimersPaused DisplaySetupTimers();

    void ShowSettings();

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

    // The menu, by designer names (also the object names): Q1 Exit; N1 Execute with N2
    // Calibration and R1 Reset; L1 Log with N3 Start, N8 Stop, N10 Clear, N9 a separator,
    // Save1, Close1, RecordFile1, StopRecording1 and Trend1; S1 Setup with N5 Communication,
    // N6 Monitor, Show2 Display, N4 a separator and N7 Clear Hold-data; N12 the hidden Design
    // menu with N11 Color and C1 Character; Help1 Help.
    QAction* Q1;
    QMenu *N1, *L1, *S1, *N12;
    QAction *N2, *R1;
    QAction *N3, *N8, *N10, *N9, *Save1, *Close1;
    QAction *N5, *N6, *Show2, *N4, *N7;
    QAction *N11, *C1;
    QAction* Help1;
    QAction *RecordFile1, *StopRecording1;
    QAction* Trend1;

    // One setup at a time: Communication, Monitor and Display setup.
    TSetupGate SetupGate;

    TSetupDlg* SetupDlg = nullptr;
    TMsetupDlg* MsetupDlg = nullptr;
    THsetupDlg* HsetupDlg = nullptr;
    TFntSetDlg* FntSetDlg = nullptr;
    TColSetDlg* ColSetDlg = nullptr;
    std::unique_ptr<TMeasurementLog> Log;
    std::unique_ptr<TRecordingMenu> Recording;
    std::unique_ptr<TTrend> Trend;

    // The caption, composed in one place from the program's name and the parts that follow it.
    void UpdateCaption();
    QString RecordingCaption;  // " – recording NAME.csv" while a recording runs
    QString ConnectionCaption; // " – ttyUSB0 disconnected" while the port is lost

signals:
    // The window has closed for good: the program's message loop ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Opens the configured port, or tells why it cannot; on a first start from the desktop the
    // Communication setup follows that box.
    void OpenPortAtStart(bool firstStart);
    // What the window shows of the port: a lost port once, without a box; a reopened one as
    // at start-up.
    void ConnectionChanged(TConnectionState state);
    void PortReopened();
    // Received text is waiting: the reader gets it now, as at a tick of Timer4, while that
    // timer runs.
    void ReceivedTextPending();

    TStartOptions FOptions;
    TReadingStream FReadings;
    // Carries the receive worker's notice of pending text to this thread.
    TCrossThreadCall* FCalls;
};
