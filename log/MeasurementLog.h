// The measurement log: the Log menu's five commands, the log timer's line and the log window.
// The main window owns one, forwards its handlers here and hands it every reading shown.
#pragma once

#include "log/LogForm.h"

#include "platform/Reading.h"
#include "platform/TimeText.h"

#include <QPointer>
#include <QString>
#include <optional>
#include <string>

class QAction;
class QFileDialog;
class QWidget;
class TTimer;

// The main window's menu items the log enables and disables, and the three setups whose
// shortcuts also work from the log window.
struct TLogMenu {
    QAction *Start, *Stop, *Clear, *Save, *Close;
    QAction *CommSetup, *MonitorSetup, *DisplaySetup;
};

class TMeasurementLog {
public:
    // logTimer: runs LogTick while the log records; shownText: the reading label's text now.
    TMeasurementLog(QWidget* mainWindow, TTimer& logTimer, TLogMenu menu, QString shownText);
    ~TMeasurementLog();
    TMeasurementLog(const TMeasurementLog&) = delete;
    TMeasurementLog& operator=(const TMeasurementLog&) = delete;

    // A reading was shown: its text is the one the next line gives.
    void TakeReading(const TReading& reading);
    // One line: the time of day and the text of the last reading shown.
    void LogTick();
    void Start();
    void Stop();
    void Clear();
    void Save();
    void Close();
    // The main window's close asks this first: false means the close must not happen.
    bool ConfirmExit();
    TLogForm* Form() const;
    // Text in the window that changed since it was last saved.
    bool HasUnsavedText() const;

private:
    // The local time of day in the user's long time format.
    QString TimeOfDayText();
    void WindowCloseQuery(bool& canClose);
    void PlaceBesideMainWindow();
    QFileDialog* SaveDialog();
    // Runs the save dialog and writes the file: true when written, false when cancelled;
    // throws when the file cannot be written.
    bool SaveLog();

    QPointer<QWidget> FMain;
    TTimer& FLogTimer;
    TLogMenu FMenu;
    QString FShownText;
    QPointer<TLogForm> FForm;
    QPointer<QFileDialog> FSaveDialog;
    QString FLastFileName;
    // The text changed since it was last saved (or since the start).
    bool FChangedSinceSave = false;
    bool FOuterSizeApplied = false;
    // The user's time format, and the environment it was read under.
    std::optional<TimeFormat> FTimeFormat;
    std::string FTimeLocaleKey;
};
