// The integrator's program run at each alarm's start and end ([ALARM] COMMAND= with ARG1=,
// ARG2=, ...): started directly, without a shell, with the alarm's fields in its environment
// (QYX_ALARM_*). At most one runs at a time; the others wait their turn. The window never waits
// for it. Each distinct failure is told once.
#pragma once

#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <string>

class TAlarmHook : public QObject {
    Q_OBJECT
public:
    // uid: the user the hook is judged for (the program's own, geteuid(), by default).
    TAlarmHook(std::string settingsFile, QObject* parent, unsigned uid);
    TAlarmHook(std::string settingsFile, QObject* parent);
    ~TAlarmHook() override;

    // One event's fields, as QYX_ALARM_<NAME>=value. The command is read (and judged) afresh
    // for each event.
    void Run(const std::map<QString, QString>& fields);

    bool Running() const { return FProcess != nullptr; }
    size_t Waiting() const { return FQueue.size(); }
    static constexpr size_t MaxWaiting = 16;

signals:
    // A failure not told before: the hook could not run, or ended badly.
    void Failed(const QString& text);
    // A run has ended (for tests): its exit code, or -1 when it crashed or never started.
    void Finished(int exitCode);

private:
    struct TJob {
        QString program;
        QStringList args;
        QProcessEnvironment env;
    };
    void StartNext();
    void Fail(const QString& text);

    std::string FSettingsFile;
    unsigned FUid;
    std::deque<TJob> FQueue;
    QProcess* FProcess = nullptr;
    QSet<QString> FTold;
};
