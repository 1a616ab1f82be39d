// The main window: its widgets, its menu handlers and what it shows of the sensor session it
// builds (the port, the link, the polling and its timers are the session's). Its handlers are
// thin entry points into the classes that do the work.
#pragma once

#include "app/StartOptions.h"
#include "dialogs/SetupGate.h"
#include "platform/Reading.h"
#include "platform/TimersPaused.h"

#include <QMainWindow>
#include <cstdint>
#include <memory>
#include <optional>

class QAction;
class QMenu;
enum class TConnectionState;
struct TOpenFailure;
class TTimer;
class THelp;
class TMainDisplay;
class TSensorSession;
class TSetupDlg;
class TNetPortDlg;
class TMsetupDlg;
class THsetupDlg;
class TFntSetDlg;
class TColSetDlg;
class TMeasurementLog;
class TRecordingMenu;
class TTrend;
class TAlarms;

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
    void NetworkPort1Click();            // Setup → Network port...
    void N6Click();                      // Setup → Monitor setup
    void Show2Click();                   // Setup → Display setup
    void N7Click();                      // Setup → Clear Hold-data
    void Help1Click();                   // Help
    void GroupBox3DblClick();            // double click on the distance: Monitor setup
    void Timer1Timer();                  // log timer: one log line
    void Timer2Timer();                  // polling timer: one polling tick
    void Timer3Timer();                  // countdown timer: one tick of the reply countdown
    void Timer4Timer();                  // hand-off timer: received text to the reader
    // The port's receive event, on the worker that reads it (the serial component's or the
    // network port's): the chunk to the session.
    void Comm1CommReceive(char* buffer, uint32_t size);
    void RecordFile1Click();    // Log → Record to file...
    void StopRecording1Click(); // Log → Stop recording
    void Trend1Click();         // Log → Trend
    void Alarms1Click();        // Log → Alarms...: the list of this session's limit alarms
    void AlarmSetup1Click();    // Setup → Alarms...: the alarms' settings

    // The sensor on its port: what the dialogs, the log and the recording reach.
    TSensorSession& Session() { return *FSession; }
    // Every reading the polling cycle takes, for whoever follows them.
    TReadingStream& Readings();
    // The measurement log, once the dialogs are made (null before).
    TMeasurementLog* MeasurementLog() const { return Log.get(); }

    // The timers each setup stops (the session's and the log's) and the rule it gives them
    // back by.
    TTimersPaused CommSetupTimers();
    TTimersPaused MonitorSetupTimers();
    TTimersPaused DisplaySetupTimers();

    // The settings the session read, on the display and the trend's limits.
    void ShowSettings();

signals:
    // The window has closed for good: the program's message loop ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The menu bar fills in the items; the tests look at the parts through their own friend.
    friend void BuildMainMenu(TMainForm& form);
    friend struct TMainFormParts;

    // Opens the configured port, or tells why it cannot; on a first start from the desktop the
    // Communication setup follows that box. A port on the network is opened once the window is
    // up, with the timers stopped until the outcome is known.
    void OpenPortAtStart(bool firstStart);
    void StartupOpened(const std::optional<TOpenFailure>& failure, bool firstStart);
    // What the window shows of the port: a lost port in the caption.
    void ConnectionChanged(TConnectionState state);
    // The caption, composed in one place from the program's name and the parts that follow it.
    void UpdateCaption();

    TStartOptions FOptions;
    // Declared first, so that it goes last: the log, the recording and the trend follow its
    // readings.
    std::unique_ptr<TSensorSession> FSession;
    TTimer* Timer1; // log timer
    TMainDisplay* Display;
    std::unique_ptr<THelp> Help;

    // The menu, by designer names (also the object names): Q1 Exit; N1 Execute with N2
    // Calibration and R1 Reset; L1 Log with N3 Start, N8 Stop, N10 Clear, N9 a separator,
    // Save1, Close1, RecordFile1, StopRecording1, Alarms1 and Trend1; S1 Setup with N5
    // Communication, NetworkPort1 Network port, N6 Monitor, Show2 Display, N4 a separator, N7
    // Clear Hold-data and AlarmSetup1 Alarms; N12 the hidden Design menu with N11 Color and C1
    // Character; Help1 Help.
    QAction* Q1;
    QMenu *N1, *L1, *S1, *N12;
    QAction *N2, *R1;
    QAction *N3, *N8, *N10, *N9, *Save1, *Close1;
    QAction *N5, *N6, *Show2, *N4, *N7;
    QAction* NetworkPort1;
    QAction *N11, *C1;
    QAction* Help1;
    QAction *RecordFile1, *StopRecording1;
    QAction* Trend1;
    QAction *Alarms1, *AlarmSetup1;

    // One setup at a time: Communication, Monitor and Display setup.
    TSetupGate SetupGate;

    TSetupDlg* SetupDlg = nullptr;
    TNetPortDlg* NetPortDlg = nullptr;
    TMsetupDlg* MsetupDlg = nullptr;
    THsetupDlg* HsetupDlg = nullptr;
    TFntSetDlg* FntSetDlg = nullptr;
    TColSetDlg* ColSetDlg = nullptr;
    std::unique_ptr<TMeasurementLog> Log;
    std::unique_ptr<TRecordingMenu> Recording;
    std::unique_ptr<TTrend> Trend;
    std::unique_ptr<TAlarms> Alarms;

    QString RecordingCaption;  // " – recording NAME.csv" while a recording runs
    QString ConnectionCaption; // " – ttyUSB0 disconnected" while the port is lost
};
