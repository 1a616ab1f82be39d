/*
 * Runs the configured command once per event, one process at a time, without blocking the caller.
 * Run reads the command, builds a job with its environment and queues it; StartNext takes the
 * front job when no process is running. When a process ends or fails to start, its handler clears
 * FProcess and calls StartNext again, which keeps the queue moving. Failures go through Fail,
 * which filters repeats.
 */
#include "alarm/AlarmHook.h"

#include "alarm/HookTrust.h"

#include <unistd.h>

TAlarmHook::TAlarmHook(std::string settingsFile, QObject* parent, unsigned uid)
    : QObject(parent), FSettingsFile(std::move(settingsFile)), FUid(uid) {}

TAlarmHook::TAlarmHook(std::string settingsFile, QObject* parent)
    : TAlarmHook(std::move(settingsFile), parent, unsigned(::geteuid())) {}

TAlarmHook::~TAlarmHook() {
    // The program goes on without us only as long as it takes to tell it to stop.
    if (FProcess) {
        // Disconnected first: otherwise the end of the process during the wait below would run the
        // handlers and start the next job from within the destructor.
        FProcess->disconnect(this);
        FProcess->terminate();
        if (!FProcess->waitForFinished(500))
            FProcess->kill();
        // Collects the killed process. The two waits hold the destructor up for about a second at
        // worst.
        FProcess->waitForFinished(500);
    }
}

void TAlarmHook::Run(const std::map<QString, QString>& fields) {
    const THookCommand c = ReadHookCommand(FSettingsFile, FUid);
    if (!c.configured)
        return;
    const QString program = QString::fromStdString(c.program);
    if (!c.refused.empty()) {
        Fail(QStringLiteral("The alarm hook %1 is not run: %2.")
                 .arg(QString::fromStdString(c.command), QString::fromStdString(c.refused)));
        return;
    }
    TJob job;
    job.program = program;
    for (const std::string& a : c.args)
        job.args << QString::fromStdString(a);
    job.env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : fields)
        job.env.insert(QStringLiteral("QYX_ALARM_") + name, value);
    // The running job is not in the queue, so up to 17 are held. The oldest waiting one gives way
    // to the new event.
    if (FQueue.size() >= MaxWaiting) {
        FQueue.pop_front();
        Fail(
            QStringLiteral("The alarm hook %1 is still running: events are dropped.").arg(program));
    }
    FQueue.push_back(std::move(job));
    StartNext();
}

void TAlarmHook::StartNext() {
    if (FProcess || FQueue.empty())
        return;
    TJob job = std::move(FQueue.front());
    FQueue.pop_front();
    auto* p = new QProcess(this);
    FProcess = p;
    p->setProgram(job.program);
    p->setArguments(job.args);
    p->setProcessEnvironment(job.env);
    // Its output goes where ours goes; it reads nothing.
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->setStandardInputFile(QProcess::nullDevice());
    const QString program = job.program;
    // FProcess is cleared before Finished is emitted, so a slot sees Running() as false, and
    // StartNext gets past its own check. deleteLater is needed because p is still emitting the
    // signal that led here.
    auto done = [this, p](int code) {
        if (FProcess != p)
            return;
        FProcess = nullptr;
        p->deleteLater();
        emit Finished(code);
        StartNext();
    };
    // A process that failed to start emits no finished signal, so done must be called here or the
    // queue would stand still.
    connect(p, &QProcess::errorOccurred, this, [this, p, program, done](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return; // a crash also finishes, and is told there
        Fail(QStringLiteral("The alarm hook %1 cannot be started: %2.")
                 .arg(program, p->errorString()));
        done(-1);
    });
    connect(p, &QProcess::finished, this,
            [this, program, done](int code, QProcess::ExitStatus status) {
                if (status == QProcess::CrashExit)
                    Fail(QStringLiteral("The alarm hook %1 ended abnormally.").arg(program));
                else if (code != 0)
                    Fail(QStringLiteral("The alarm hook %1 ended with exit code %2.")
                             .arg(program)
                             .arg(code));
                done(status == QProcess::CrashExit ? -1 : code);
            });
    p->start();
}

// The whole text is the key: exit code 2 is told once, and exit code 3 later is a new text.
void TAlarmHook::Fail(const QString& text) {
    if (FTold.contains(text))
        return;
    FTold.insert(text);
    emit Failed(text);
}
