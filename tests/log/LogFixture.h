// A small main window for the log: a menu with the Log and Setup items, a reading label, the
// log timer and one measurement log, wired as the program's main window wires them.
#pragma once

#include "log/MeasurementLog.h"
#include "platform/Timer.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// Puts the process into a locale for the scope, both its setting and the environment that the
// user's locale is read from, and back. Available() is false when the locale is not installed
// (then nothing is changed).
class TLocaleEnv {
public:
    explicit TLocaleEnv(const char* name);
    ~TLocaleEnv();
    TLocaleEnv(const TLocaleEnv&) = delete;
    TLocaleEnv& operator=(const TLocaleEnv&) = delete;
    bool Available() const { return FAvailable; }

private:
    bool FAvailable = false;
    std::string FOldSetting, FOldEnv;
    bool FHadEnv = false;
};

enum class TLogState { Idle, Running, Stopped, Cleared };
const char* StateName(TLogState state);

class TLogFixture {
public:
    TLogFixture();
    ~TLogFixture();

    QMainWindow Main;
    QLabel* Label1;
    TReadingStream Readings;
    TTimer* Timer1;
    QAction *N3, *N8, *N10, *Save1, *Close1;
    QAction *N5, *N6, *Show2;
    int N5Count = 0, N6Count = 0, Show2Count = 0;
    std::unique_ptr<TMeasurementLog> Log;

    // A reading shown with this text: on the label and, through the stream, to the log.
    void Show(const QString& text);

    TLogForm* Form() const { return Log->Form(); }
    TLogMemo* Memo() const { return Log->Form()->Memo1; }
    QString Text() const { return Memo()->toPlainText(); }
    QStringList Lines() const; // the text's lines, without the empty one after the last break

    // Menu items, timer and window as the state table has them for state.
    testing::AssertionResult InState(TLogState state) const;
};

// Answers the next save dialog through its widgets once it is the active modal widget: types
// name into the file name field (an empty name keeps what is offered) and presses Enter, or
// cancels it. look, when given, runs on the open dialog first.
class TSaveDialogDriver {
public:
    using Look = std::function<void(QFileDialog*)>;
    static TSaveDialogDriver Accept(const QString& name) {
        return TSaveDialogDriver(name, false, {});
    }
    static TSaveDialogDriver Cancel(Look look = {}) {
        return TSaveDialogDriver(QString(), true, std::move(look));
    }
    TSaveDialogDriver(TSaveDialogDriver&&) = default;
    TSaveDialogDriver(const TSaveDialogDriver&) = delete;
    ~TSaveDialogDriver(); // a dialog that comes later is no longer answered

    bool Seen() const { return FState->Seen; }
    // What the dialog offered when it came up: its selected file and its settings.
    QString OfferedFile() const { return FState->OfferedFile; }
    QFileDialog::AcceptMode Mode() const { return FState->Mode; }
    QString DefaultSuffix() const { return FState->DefaultSuffix; }
    QStringList Filters() const { return FState->Filters; }
    QStringList Captions() const { return FState->Captions; } // as the filter box shows them
    QString SelectedFilter() const { return FState->SelectedFilter; }
    bool ConfirmsOverwrite() const { return FState->ConfirmsOverwrite; }
    bool Native() const { return FState->Native; }

private:
    TSaveDialogDriver(const QString& name, bool cancel, Look look);
    struct State {
        bool Seen = false;
        bool Expired = false;
        QString OfferedFile;
        QFileDialog::AcceptMode Mode = QFileDialog::AcceptOpen;
        QString DefaultSuffix;
        QStringList Filters;
        QStringList Captions;
        QString SelectedFilter;
        bool ConfirmsOverwrite = true;
        bool Native = true;
    };
    static void Poll(std::shared_ptr<State> state, QString name, bool cancel, Look look,
                     int triesLeft);
    std::shared_ptr<State> FState;
};
