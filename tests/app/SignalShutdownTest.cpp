// Ending the program by SIGTERM, SIGHUP or SIGINT: closed as Exit does, without a box, with the
// unsaved log text kept in a recovery file that the next start names.
#include "app/MainForm.h"
#include "app/Program.h"
#include "app/RecoveryFile.h"
#include "comm/Comm.h"
#include "log/LogForm.h"
#include "log/MeasurementLog.h"
#include "platform/Timer.h"
#include "sensor/PollingCycle.h"
#include "sim/Simulator.h"
#include "tests/platform/ChildProcess.h"
#include "tests/support/BuiltProgram.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
QApplication& App() {
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

qysim::Options FastSensor() {
    qysim::Options o;
    o.initial.interval = 3; // 100 ms
    return o;
}

// A start folder (entered) whose settings file names a running simulator, and a folder for the
// instance locks.
struct TSimStart {
    TTempDir cwd;
    TTempDir locks{false};
    qysim::Simulator sim{FastSensor()};
    TSimStart() {
        sim.Start();
        WriteFileBytes(cwd.File("QyxCnt.ini"), "[RS]\nCH=" + sim.SlavePath() + "\n");
    }
};

std::string ProgramPath() {
    return BuiltProgram("QYXCNT", "qyxcnt");
}

bool Exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// Standard error of this process goes into a file while it lives.
class TStderrCapture {
public:
    explicit TStderrCapture(std::string path) : FPath(std::move(path)) {
        std::fflush(stderr);
        FSaved = dup(2);
        const int fd = open(FPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~TStderrCapture() { Stop(); }
    std::string Stop() {
        if (FSaved >= 0) {
            std::fflush(stderr);
            dup2(FSaved, 2);
            close(FSaved);
            FSaved = -1;
        }
        return ReadFileBytes(FPath);
    }

private:
    std::string FPath;
    int FSaved = -1;
};

struct TSignalRun {
    int rc = -1;
    bool boxWasOpen = false, portOpenAtQuit = true, timedOut = false;
    QString logText;
};

// Runs the program on the simulator, logs a few lines, stops the log, asks to exit (the real
// "Save the log before exiting?" box opens) and raises signalNumber while that box is open.
// beforeSignal runs just before the signal.
TSignalRun RunAndSignalDuringTheExitQuestion(const std::string& locks,
                                             const std::function<void()>& beforeSignal = {}) {
    TSignalRun run;
    int state = 0; // 0 logging, 1 waiting for the exit question, 2 signalled
    run.rc = RunProgram(App(), locks, [&](TMainForm& form) {
        QObject::connect(&App(), &QCoreApplication::aboutToQuit, &form,
                         [&] { run.portOpenAtQuit = Parts(form).Comm1->IsOpen(); });
        Parts(form).N3->trigger(); // Start the log
        auto* poll = new QTimer(&form);
        auto* watchdog = new QTimer(&form);
        QObject::connect(poll, &QTimer::timeout, &form, [&, poll] {
            TLogMemo* memo = Parts(form).Log->Form()->Memo1;
            if (state == 0 && memo->toPlainText().count(QLatin1Char('V')) >= 2) {
                Parts(form).N8->trigger(); // Stop: the text stays as it is from here on
                run.logText = memo->toPlainText();
                state = 1;
                QTimer::singleShot(0, &form, [&] { form.close(); });
            } else if (state == 1) {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (box && box->text() == QStringLiteral("Save the log before exiting?")) {
                    run.boxWasOpen = true;
                    state = 2;
                    poll->stop();
                    if (beforeSignal)
                        beforeSignal();
                    ::kill(::getpid(), SIGTERM);
                }
            }
        });
        QObject::connect(watchdog, &QTimer::timeout, &form, [&] {
            run.timedOut = true;
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
            App().exit(0);
        });
        poll->start(50);
        watchdog->setSingleShot(true);
        watchdog->start(30000);
    });
    return run;
}

QByteArray WithCrLf(const QString& text) {
    QByteArray bytes = text.toLatin1();
    bytes.replace("\n", "\r\n");
    return bytes;
}

TEST(SignalShutdownTest, SignalDuringTheExitQuestionKeepsTheLogAndClosesAsExitDoes) {
    TSimStart start;
    const TTempDir& cwd = start.cwd;
    const TTempDir& locks = start.locks;
    qysim::Simulator& sim = start.sim;
    // Gone once the port name is read: the settings file is there again only if it is written.
    QTimer::singleShot(0, [&] { std::remove(cwd.File("QyxCnt.ini").c_str()); });

    const TSignalRun run = RunAndSignalDuringTheExitQuestion(locks.Path());

    ASSERT_FALSE(run.timedOut) << "the signal did not end the program";
    EXPECT_EQ(run.rc, 0);
    EXPECT_TRUE(run.boxWasOpen);
    EXPECT_FALSE(run.portOpenAtQuit);
    EXPECT_NE(ReadFileBytes(cwd.File("QyxCnt.ini")).find("CH=" + sim.SlavePath()),
              std::string::npos);
    const QStringList files = RecoveryFiles(cwd.Path());
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral(R"(^QyxCnt-recovered-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d-slot1\.log$)"))
            .match(files[0])
            .hasMatch())
        << files[0].toStdString();
    // The log's own format: its lines with CR LF between them, time, blank and reading.
    ASSERT_FALSE(run.logText.isEmpty());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral(R"(^\S+ \S*V\n\S+ \S*V)")).match(run.logText).hasMatch())
        << run.logText.toStdString();
    EXPECT_EQ(QByteArray::fromStdString(ReadFileBytes(cwd.File(files[0].toStdString()))),
              WithCrLf(run.logText));
}

TEST(SignalShutdownTest, UnwritableStartFolderIsReportedOnStandardErrorAndTheProgramEnds) {
    TSimStart start;
    const TTempDir& cwd = start.cwd;
    const TTempDir& locks = start.locks;
    TTempDir out(false);
    TStderrCapture capture(out.File("stderr"));
    const TSignalRun run = RunAndSignalDuringTheExitQuestion(locks.Path(), [&] {
        // The start folder goes away: neither the settings nor the log text can be written.
        std::remove(cwd.File("QyxCnt.ini").c_str());
        rmdir(cwd.Path().c_str());
    });
    const std::string err = capture.Stop();
    ASSERT_FALSE(run.timedOut) << "the signal did not end the program";
    EXPECT_EQ(run.rc, 0);
    EXPECT_FALSE(run.portOpenAtQuit);
    EXPECT_NE(err.find(cwd.File("QyxCnt.ini")), std::string::npos) << err;
    EXPECT_NE(err.find("Cannot write the log recovery file " + cwd.Path() + "/QyxCnt-recovered-"),
              std::string::npos)
        << err;
    EXPECT_FALSE(Exists(cwd.Path()));
}

TEST(SignalShutdownTest, RecoveryFilesNeverReplaceAnEarlierOne) {
    TTempDir dir(false);
    const QDateTime time(QDate(2026, 12, 22), QTime(14, 5, 9));
    const std::string first = WriteRecoveryFile(dir.Path(), 1, time, "one\r\n");
    const std::string second = WriteRecoveryFile(dir.Path(), 1, time, "two\r\n");
    const std::string other = WriteRecoveryFile(dir.Path(), 3, time, "three");
    EXPECT_EQ(first, dir.File("QyxCnt-recovered-2026-12-22T14-05-09-slot1.log"));
    EXPECT_EQ(second, dir.File("QyxCnt-recovered-2026-12-22T14-05-09-slot1-2.log"));
    EXPECT_EQ(other, dir.File("QyxCnt-recovered-2026-12-22T14-05-09-slot3.log"));
    EXPECT_EQ(ReadFileBytes(first), "one\r\n");
    EXPECT_EQ(ReadFileBytes(second), "two\r\n");
    // A link in the name's place is not followed and not replaced.
    const std::string target = dir.File("target");
    WriteFileBytes(target, "kept");
    ASSERT_EQ(
        symlink(target.c_str(), dir.File("QyxCnt-recovered-2026-12-22T14-05-10-slot1.log").c_str()),
        0);
    const std::string next = WriteRecoveryFile(dir.Path(), 1, time.addSecs(1), "x");
    EXPECT_EQ(next, dir.File("QyxCnt-recovered-2026-12-22T14-05-10-slot1-2.log"));
    EXPECT_EQ(ReadFileBytes(target), "kept");

    try {
        WriteRecoveryFile(dir.File("missing"), 1, time, "x");
        ADD_FAILURE() << "no error for a missing folder";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(dir.File("missing") + "/QyxCnt-recovered-"),
                  std::string::npos)
            << e.what();
    }
}

TEST(SignalShutdownTest, RecoveryFileThatCannotBeWrittenWholeIsRemoved) {
    TTempDir dir(false);
    const QDateTime time(QDate(2026, 12, 22), QTime(14, 5, 9));
    const std::string path = dir.File("QyxCnt-recovered-2026-12-22T14-05-09-slot1.log");
    // The size limit falls inside the text: the write stops part way, as on a full disk.
    const std::string report = InChild([&]() -> std::string {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, 100};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return "setrlimit failed";
        try {
            return "written: " + WriteRecoveryFile(dir.Path(), 1, time, QByteArray(1000, 'x'));
        } catch (const std::runtime_error& e) {
            return e.what();
        }
    });
    EXPECT_EQ(report, "Cannot write the log recovery file " + path + ": File too large");
    // A cut-off file would be named at the next start as if it held the whole log.
    EXPECT_TRUE(RecoveryFiles(dir.Path()).isEmpty())
        << RecoveryFiles(dir.Path()).join(' ').toStdString();
    EXPECT_FALSE(Exists(path));
}

TEST(SignalShutdownTest, NextStartNamesTheRecoveryFilesInOneMessage) {
    TSimStart start;
    const TTempDir& cwd = start.cwd;
    const TTempDir& locks = start.locks;
    const QDateTime time(QDate(2026, 12, 22), QTime(14, 5, 9));
    const std::string a = WriteRecoveryFile(cwd.Path(), 1, time, "a");
    const std::string b = WriteRecoveryFile(cwd.Path(), 2, time, "b");
    WriteFileBytes(cwd.File("other.log"), "c");
    for (int start = 0; start < 2; ++start) {
        TMessageBoxRecorder boxes;
        RunProgram(App(), locks.Path(), [&](TMainForm& form) {
            WaitUntil([&] { return Parts(form).Polling->SettingsRead(); }, 8000);
            form.close();
        });
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        const QString text = boxes.Boxes[0].Text;
        EXPECT_EQ(boxes.Boxes[0].Caption, QStringLiteral("QYX Control"));
        EXPECT_EQ(boxes.Boxes[0].Icon, TMsgIcon::Information);
        EXPECT_TRUE(text.contains(QString::fromStdString(cwd.Path())));
        EXPECT_TRUE(
            text.contains(QStringLiteral("QyxCnt-recovered-2026-12-22T14-05-09-slot1.log")));
        EXPECT_TRUE(
            text.contains(QStringLiteral("QyxCnt-recovered-2026-12-22T14-05-09-slot2.log")));
        EXPECT_FALSE(text.contains(QStringLiteral("other.log")));
    }
    // Naming them touches nothing.
    EXPECT_EQ(ReadFileBytes(a), "a");
    EXPECT_EQ(ReadFileBytes(b), "b");
}

// How often the settings file was put in place, from the folder's inotify events.
int SettingsFileWrites(int inotifyFd) {
    int writes = 0;
    alignas(inotify_event) char buf[4096];
    ssize_t n;
    while ((n = read(inotifyFd, buf, sizeof buf)) > 0) {
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->len > 0 && std::string(e->name) == "QyxCnt.ini")
                ++writes;
            p += sizeof(inotify_event) + e->len;
        }
    }
    return writes;
}

// A logout's SIGHUP right behind a SIGTERM: both are read from the pipe in one go, and the
// program closes once.
TEST(SignalShutdownTest, TwoSignalsBackToBackCloseOnce) {
    TSimStart start;
    TTempDir out(false);
    const int events = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(events, 0);
    ASSERT_GE(inotify_add_watch(events, start.cwd.Path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    TStderrCapture capture(out.File("stderr"));
    bool timedOut = false;
    QString logText;
    const int rc = RunProgram(App(), start.locks.Path(), [&](TMainForm& form) {
        Parts(form).N3->trigger(); // Start the log
        auto* poll = new QTimer(&form);
        QObject::connect(poll, &QTimer::timeout, &form, [&, poll] {
            TLogMemo* memo = Parts(form).Log->Form()->Memo1;
            if (memo->toPlainText().count(QLatin1Char('V')) < 2)
                return;
            poll->stop();
            Parts(form).N8->trigger(); // Stop: the text stays unsaved as it is
            logText = memo->toPlainText();
            // raise: each handler has run when it returns, so both bytes wait in the pipe.
            std::raise(SIGTERM);
            std::raise(SIGHUP);
        });
        poll->start(50);
        auto* watchdog = new QTimer(&form);
        QObject::connect(watchdog, &QTimer::timeout, &form, [&] {
            timedOut = true;
            App().exit(0);
        });
        watchdog->setSingleShot(true);
        watchdog->start(30000);
    });
    const std::string err = capture.Stop();
    const int writes = SettingsFileWrites(events);
    close(events);
    ASSERT_FALSE(timedOut) << err;
    EXPECT_EQ(rc, 0);
    std::size_t closings = 0;
    for (std::size_t at = err.find("closing on signal"); at != std::string::npos;
         at = err.find("closing on signal", at + 1))
        ++closings;
    EXPECT_EQ(closings, 1u) << err;
    EXPECT_NE(err.find("closing on signal " + std::to_string(SIGTERM)), std::string::npos) << err;
    EXPECT_EQ(writes, 1);
    const QStringList files = RecoveryFiles(start.cwd.Path());
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
    ASSERT_FALSE(logText.isEmpty());
    EXPECT_EQ(QByteArray::fromStdString(ReadFileBytes(start.cwd.File(files[0].toStdString()))),
              WithCrLf(logText));
}

// The real program as a child process on the offscreen platform.
TEST(SignalShutdownTest, EachTerminationSignalClosesTheProgramInOrder) {
    const std::string path = ProgramPath();
    const char* program = path.c_str();
    ASSERT_TRUE(access(program, X_OK) == 0) << path;
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signalNumber));
        TSimStart start;
        const TTempDir& cwd = start.cwd;
        const TTempDir& runtime = start.locks;
        qysim::Simulator& sim = start.sim;
        const std::string errPath = runtime.File("stderr");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, 2) < 0 || chdir(cwd.Path().c_str()) != 0)
                _exit(126);
            setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            execl(program, program, static_cast<char*>(nullptr));
            _exit(127);
        }
        // Polling has begun: the settings were read, the message loop runs.
        const bool polled = sim.WaitForFrames(2, 15000);
        std::remove(cwd.File("QyxCnt.ini").c_str());
        ::kill(pid, signalNumber);
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 300 && !ended; ++i) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!ended) {
            ::kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        const std::string err = ReadFileBytes(errPath);
        EXPECT_TRUE(polled);
        ASSERT_TRUE(ended) << err;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << err;
        EXPECT_EQ(WEXITSTATUS(status), 0) << err;
        EXPECT_NE(ReadFileBytes(cwd.File("QyxCnt.ini")).find("CH=" + sim.SlavePath()),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("closing on signal " + std::to_string(signalNumber)), std::string::npos)
            << err;
        // Nothing was logged, so nothing is kept.
        EXPECT_TRUE(RecoveryFiles(cwd.Path()).isEmpty());
    }
}
} // namespace
