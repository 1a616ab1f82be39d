/*
 * Runs a bare label, the main window or the main window with logging, and prints its processor
 * time and memory as lines on standard output. RunMeasuredProgram makes the application and hands
 * over to RunLabel or RunWindow, each of which gives a TReporter a callback for its counts. From
 * Begin on, timers in the event loop drive the rest: a warm-up, a start line, samples and an end
 * line, after which the process leaves by itself. The window run calls Begin once the polling has
 * read the settings.
 */
#include "bench/window/MeasuredProgram.h"

#include "app/MainForm.h"
#include "app/Program.h"
#include "bench/BenchLoop.h"
#include "connection/PortConnection.h"
#include "dialogs/DisplaySetup.h"
#include "dialogs/HsetupDlg.h"
#include "log/MeasurementLog.h"
#include "platform/Timer.h"
#include "sensor/PollingCycle.h"
#include "tests/support/MainFormParts.h"
#include "trend/Trend.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <unistd.h>

namespace bench {

namespace {

// The second field of statm is the resident size in pages: 5000 pages of 4096 bytes give
// 20,480,000. An unreadable file gives 0.
long long RssBytes() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// What malloc has handed out and not had back, in every arena.
long long HeapBytes() {
    // Large blocks that malloc maps on their own are missing from uordblks and counted in hblkhd,
    // hence the sum.
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long long>(m.uordblks + m.hblkhd);
}

// Filled by position in RunLabel and RunWindow, so the order of the members matters. ring and log
// are bytes, the others counts.
struct TCounts {
    long long readings = 0, lines = 0, ring = 0, texts = 0, log = 0;
};

// Start, samples and end, on a timer of their own; leaves the process at the end, without the
// closing questions the window would ask.
class TReporter {
public:
    // beforeExit: what must be given back before the process leaves (the port).
    TReporter(const TMeasureOptions& options, std::function<TCounts()> counts,
              std::function<void()> beforeExit = {})
        : FOptions(options), FCounts(std::move(counts)), FBeforeExit(std::move(beforeExit)) {}

    // The program has settled: the warm-up starts.
    void Begin() {
        QTimer::singleShot(FOptions.warmupSeconds * 1000, [this] {
            // The clock and the processor time both start here, which keeps the warm-up out of t
            // and cpu.
            FClock.start();
            FCpuStart = ProcessCpuSeconds();
            Print("start");
            FSamples.callOnTimeout([this] { Print("sample"); });
            // A period as long as the run or longer gives no samples, just start and end; 0 or
            // less is raised to 1 second.
            if (FOptions.everySeconds < FOptions.seconds)
                FSamples.start(std::max(1, FOptions.everySeconds) * 1000);
            QTimer::singleShot(FOptions.seconds * 1000, [this] {
                Print("end");
                if (FBeforeExit)
                    FBeforeExit();
                // Leaves without running destructors or flushing stdio, so Print flushes each line
                // and FBeforeExit has to come first.
                std::_Exit(0);
            });
        });
    }

private:
    void Print(const char* what) {
        const TCounts c = FCounts();
        std::printf("%s t=%.3f cpu=%.4f readings=%lld lines=%lld rss=%lld heap=%lld ring=%lld "
                    "texts=%lld log=%lld\n",
                    what, FClock.elapsed() / 1000.0, ProcessCpuSeconds() - FCpuStart, c.readings,
                    c.lines, RssBytes(), HeapBytes(), c.ring, c.texts, c.log);
        std::fflush(stdout);
    }

    TMeasureOptions FOptions;
    std::function<TCounts()> FCounts;
    std::function<void()> FBeforeExit;
    QElapsedTimer FClock;
    double FCpuStart = 0;
    QTimer FSamples;
};

// A minimal widget program: one label whose text changes 10 times a second.
int RunLabel(const TMeasureOptions& options) {
    QLabel label;
    label.resize(268, 57);
    label.show();
    long long n = 0;
    QTimer tick;
    // The remainder keeps the text to four characters at most, 999V, while n counts on as the
    // number of readings.
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { label.setText(QString::number(++n % 1000) + "V"); });
    tick.start(100);
    TReporter reporter(options, [&] { return TCounts{n, 0, 0, 0, 0}; });
    reporter.Begin();
    return QCoreApplication::exec();
}

int RunWindow(QApplication& app, const TMeasureOptions& options) {
    const QString lockDir = QDir::current().filePath(QStringLiteral("lock"));
    QDir().mkpath(lockDir);
    // These three live outside the callback because the timers and listeners set up in it use them
    // after it has returned.
    long long readings = 0;
    std::unique_ptr<TReporter> reporter;
    QTimer settled;
    return RunProgram(app, lockDir.toStdString(), [&](TMainForm& form) {
        form.Readings().Listen([&](const TReading&) { ++readings; });
        reporter = std::make_unique<TReporter>(
            options,
            [&] {
                const TLogText& text = Parts(form).Log->Form()->Memo1->Text();
                // The log's contents: its characters and the start of each line.
                const long long logBytes = text.Size() * (text.IsWide() ? 2 : 1) +
                                           text.LineCount() * qint64(sizeof(qint64));
                const TTrendRing& trend = Parts(form).Trend->Ring();
                const long long ring = qint64(trend.Size() * sizeof(TTrendPoint));
                // With 101 lines and 5000 narrow characters, lines is 100 and log is 5000 + 101 *
                // 8 = 5808 bytes.
                return TCounts{readings, text.LineCount() - 1, ring, qint64(trend.Contexts()),
                               logBytes};
            },
            [&] { Parts(form).Connection->Close(); });
        settled.callOnTimeout([&] {
            if (!Parts(form).Polling->SettingsRead())
                return;
            // Stopped before Begin, since another tick would start a second warm-up and a second
            // end timer.
            settled.stop();
            if (options.what == TMeasured::WindowLogging) {
                // The shortest period the Display setup accepts.
                Parts(form).Timer1->SetInterval(THsetupDlg::MinLogInterval -
                                                TDisplaySetup::LogPeriodAllowance);
                form.N3Click();
            }
            reporter->Begin();
        });
        settled.start(50);
    });
}

} // namespace

const char* MeasuredName(TMeasured what) {
    switch (what) {
    case TMeasured::Label:
        return "label";
    case TMeasured::Window:
        return "window";
    case TMeasured::WindowLogging:
        return "logging";
    }
    return "";
}

// Compares with MeasuredName, so the spelling is kept in one place, but a new TMeasured must also
// join this list. The match is exact, and on failure *what is left as it was.
bool ParseMeasured(const std::string& name, TMeasured* what) {
    for (TMeasured w : {TMeasured::Label, TMeasured::Window, TMeasured::WindowLogging}) {
        if (name == MeasuredName(w)) {
            *what = w;
            return true;
        }
    }
    return false;
}

int RunMeasuredProgram(int argc, char** argv, const TMeasureOptions& options) {
    QApplication app(argc, argv);
    std::setlocale(LC_ALL, "");
    PrintBoxesToStderr();
    if (options.what == TMeasured::Label)
        return RunLabel(options);
    return RunWindow(app, options);
}

} // namespace bench
