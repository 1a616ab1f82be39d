/*
 * Runs a second copy of the current executable as the measured program and turns what it prints
 * into TSample values. TDisplayServer prepares an environment that the TMeasuredRun constructor
 * copies, so the display has to exist first and outlive the run. Start writes the settings file
 * that points at the simulator, then launches the child with words that MeasuredProgramArguments
 * reads back on the other side. From there the conductor's event loop drives ReadLines, which
 * passes samples to the handler and notes the "end" line that Finished and Failed go by.
 */
#include "bench/window/MeasuredRun.h"

#include "sim/Simulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace bench {

// Writes *sample only on success, so a rejected line leaves the caller's value alone. Unknown keys
// are skipped and absent ones stay 0: "sample t=10 rss=4096" sets t and rss only.
bool ParseSample(const std::string& line, TSample* sample) {
    std::istringstream in(line);
    TSample s;
    if (!(in >> s.what) || (s.what != "start" && s.what != "sample" && s.what != "end"))
        return false;
    std::string word;
    while (in >> word) {
        const auto eq = word.find('=');
        // One word without '=' rejects the whole line, so ordinary output such as "start of work"
        // is echoed by ReadLines rather than taken for a sample.
        if (eq == std::string::npos)
            return false;
        const std::string key = word.substr(0, eq);
        const char* value = word.c_str() + eq + 1;
        if (key == "t")
            s.t = std::atof(value);
        else if (key == "cpu")
            s.cpu = std::atof(value);
        else if (key == "readings")
            s.readings = std::atoll(value);
        else if (key == "lines")
            s.lines = std::atoll(value);
        else if (key == "rss")
            s.rss = std::atoll(value);
        else if (key == "heap")
            s.heap = std::atoll(value);
        else if (key == "ring")
            s.ring = std::atoll(value);
        else if (key == "texts")
            s.texts = std::atoll(value);
        else if (key == "log")
            s.log = std::atoll(value);
    }
    *sample = s;
    return true;
}

TDisplayServer::TDisplayServer() {
    FEnvironment = QProcessEnvironment::systemEnvironment();
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (!xvfb.isEmpty()) {
        // -displayfd: the server picks a free display and writes its number once it listens.
        FServer.setProgram(xvfb);
        FServer.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                              QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"), QStringLiteral("-noreset")});
        FServer.setProcessChannelMode(QProcess::SeparateChannels);
        FServer.setStandardErrorFile(QProcess::nullDevice());
        FServer.start();
        QByteArray number;
        // The number may arrive in pieces, and the newline marks it complete. The wait returns
        // false when 10 s pass without output or the server exits, which ends the loop.
        while (FServer.waitForReadyRead(10000)) {
            number += FServer.readAllStandardOutput();
            if (number.contains('\n'))
                break;
        }
        number = number.trimmed();
        if (!number.isEmpty()) {
            // Output "99\n" becomes DISPLAY=":99". The platform is overwritten as well, since an
            // inherited one such as offscreen would bypass this server.
            FEnvironment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + number);
            FEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            FDescription = "Xvfb :" + number.toStdString();
            return;
        }
        FServer.kill();
        FServer.waitForFinished();
    }
    // A platform chosen by whoever started the benchmark is kept; offscreen is the fallback
    // because it needs no display.
    if (!FEnvironment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        FEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    FDescription = FEnvironment.value(QStringLiteral("QT_QPA_PLATFORM")).toStdString() +
                   " (Xvfb is not installed or did not start)";
}

TDisplayServer::~TDisplayServer() {
    if (FServer.state() != QProcess::NotRunning) {
        // A polite stop lets the server remove its lock and socket files; the kill is for one that
        // ignores it for 5 s.
        FServer.terminate();
        if (!FServer.waitForFinished(5000))
            FServer.kill();
        FServer.waitForFinished();
    }
}

TMeasuredRun::TMeasuredRun(const TDisplayServer& display, const TMeasureOptions& options,
                           SampleHandler onSample)
    : FOptions(options), FOnSample(std::move(onSample)) {
    FProcess.setProcessEnvironment(display.Environment());
    FProcess.setWorkingDirectory(FDir.path());
    // Errors go straight to the conductor's own error stream, which keeps standard output for the
    // lines ReadLines parses.
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&FProcess, &QProcess::readyReadStandardOutput, [this] { ReadLines(); });
}

TMeasuredRun::~TMeasuredRun() {
    // The child must be gone before the members are destroyed, because it still uses the
    // simulator's port and the temporary folder.
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished();
    }
}

void TMeasuredRun::Start() {
    if (FOptions.what != TMeasured::Label) {
        qysim::Options o;
        o.initial.interval = 3; // 100 ms, the shortest
        FSim = std::make_unique<qysim::Simulator>(o);
        FSim->Start();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the child starts and reads it.
        std::ofstream(QDir(FDir.path()).filePath(QStringLiteral("QyxCnt.ini")).toStdString())
            << "[RS]\nCH=" << FSim->SlavePath() << "\n";
    }
    QStringList words = FUnder;
    words << QCoreApplication::applicationFilePath() << QStringLiteral("--measured")
          << QString::fromLatin1(MeasuredName(FOptions.what)) << QStringLiteral("--warmup")
          << QString::number(FOptions.warmupSeconds) << QStringLiteral("--seconds")
          << QString::number(FOptions.seconds) << QStringLiteral("--every")
          << QString::number(FOptions.everySeconds);
    // With FUnder "valgrind --tool=massif" the program is valgrind and this executable's path
    // becomes an argument; with no tool the path itself is first.
    FProcess.setProgram(words.takeFirst());
    FProcess.setArguments(words);
    FProcess.start();
}

bool TMeasuredRun::Finished() const {
    // The "end" line counts even while the process is still leaving. Without it, a stopped process
    // counts only once no full line is left to read. This also holds before Start, so ask only
    // afterwards.
    return FEnded || (FProcess.state() == QProcess::NotRunning && !FProcess.canReadLine());
}

bool TMeasuredRun::Failed() const {
    return Finished() && !FEnded;
}

void TMeasuredRun::ReadLines() {
    // A read can stop in the middle of a line. "sample t=1" followed by "0\n" must give t=10, so
    // the unfinished tail waits in FPartial.
    FPartial += FProcess.readAllStandardOutput().toStdString();
    for (auto nl = FPartial.find('\n'); nl != std::string::npos; nl = FPartial.find('\n')) {
        const std::string line = FPartial.substr(0, nl);
        FPartial.erase(0, nl + 1);
        TSample s;
        if (!ParseSample(line, &s)) {
            std::printf("  (%s) %s\n", MeasuredName(FOptions.what), line.c_str());
            continue;
        }
        if (s.what == "end") {
            FEnd = s;
            FEnded = true;
        }
        // The "end" sample is handed over too, after FEnd and FEnded are set, so a handler can
        // already see the run as finished.
        if (FOnSample)
            FOnSample(s);
    }
}

bool MeasuredProgramArguments(int argc, char** argv, TMeasureOptions* options) {
    if (argc < 3 || std::strcmp(argv[1], "--measured") != 0)
        return false;
    if (!ParseMeasured(argv[2], &options->what)) {
        std::fprintf(stderr, "unknown program to measure: %s\n", argv[2]);
        // Returning false here would make the child act as a conductor and start children of its
        // own, so a wrong name ends the process instead.
        std::exit(2);
    }
    // Arguments are taken in pairs: an unknown name is skipped with its value, a last name without
    // a value is ignored, and options not given keep their defaults.
    for (int i = 3; i + 1 < argc; i += 2) {
        const int value = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--warmup") == 0)
            options->warmupSeconds = value;
        else if (std::strcmp(argv[i], "--seconds") == 0)
            options->seconds = value;
        else if (std::strcmp(argv[i], "--every") == 0)
            options->everySeconds = value;
    }
    return true;
}

} // namespace bench
