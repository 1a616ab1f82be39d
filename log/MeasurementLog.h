// The measurement log: the Log menu's five commands, the log timer's line and the log window.
// The main window owns one and forwards its handlers here.
#pragma once

#include "log/LogForm.h"

#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QFileDialog;
class QWidget;
class TTimer;

struct TLogMenu {
    QAction *N3, *N8, *N10, *Save1, *Close1;
    QAction *N5, *N6, *Show2;
};

class TMeasurementLog {
public:
    TMeasurementLog(QWidget* mainWindow, TTimer& timer1, TLogMenu menu,
                    std::function<QString()> readingText);
    ~TMeasurementLog();
    TMeasurementLog(const TMeasurementLog&) = delete;
    TMeasurementLog& operator=(const TMeasurementLog&) = delete;

    void Timer1Timer();
    void N3Click();
    void N8Click();
    void N10Click();
    void Save1Click();
    void Close1Click();
    // The main window's close asks this first: false means the close must not happen.
    bool ConfirmExit();
    TLogForm* Form() const;
    // Text in the window that changed since it was last saved.
    bool HasUnsavedText() const;

private:
    void FormCloseQuery(bool& CanClose);
    void PlaceBesideMainWindow();
    QFileDialog* SaveDialog();
    // Runs the save dialog and writes the file: true when written, false when cancelled;
    // throws when the file cannot be written.
    bool SaveLog();

    QPointer<QWidget> FMain;
    TTimer& FTimer1;
    TLogMenu FMenu;
    std::function<QString()> FReadingText;
    QPointer<TLogForm> FForm;
    QPointer<QFileDialog> SaveDialog1;
    QString FLastFileName;
    // The text changed since it was last saved (or since the start).
    bool FChangedSinceSave = false;
    bool FOuterSizeApplied = false;
};
