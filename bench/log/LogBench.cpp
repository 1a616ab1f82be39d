// Appending log lines: does a line cost the same with a million lines in the window as with the
// first thousand, and what does a line cost in memory beyond its own text?
#include "bench/BenchLoop.h"
#include "log/LogFile.h"
#include "log/MeasurementLog.h"
#include "platform/Timer.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Resident set size in bytes.
long long Rss() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::setlocale(LC_ALL, "");

    // The line count may be given, for a quick look; the figures are taken at a million.
    const int Lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    constexpr int Block = 1000;
    // Events are let through this often, so the window lays out and paints as it would while
    // logging for real.
    constexpr int PumpEvery = 50;

    QMainWindow main;
    auto* label = new QLabel(QStringLiteral("-120V"), &main);
    main.setCentralWidget(label);
    main.resize(360, 354);
    main.move(100, 100);
    main.show();
    TTimer timer1(&main, 1000, false);
    QAction n3, n8, n10, save1, close1, n5, n6, show2;
    TMeasurementLog log(&main, timer1, TLogMenu{&n3, &n8, &n10, &save1, &close1, &n5, &n6, &show2},
                        label->text());
    log.Start(); // window shown, first line
    log.Stop();  // the benchmark drives the lines itself
    QCoreApplication::processEvents();

    const long long rssBefore = Rss();
    QElapsedTimer total;
    total.start();
    qint64 firstBlockNs = 0, lastBlockNs = 0;
    // Each line of the first and the last block on its own too: their medians are not moved by
    // another program taking the processor for a moment, as a block's sum is on a shared machine.
    std::vector<double> firstLines, lastLines; // microseconds
    QElapsedTimer block, one;
    for (int i = 0; i < Lines; ++i) {
        if (i % Block == 0)
            block.start();
        one.start();
        // "hh:mm:ss NNNV": every line 13 characters, the log's lines for three-digit readings.
        TReading reading;
        reading.time = TReading::Clock::now();
        reading.text = QString::number(100 + i % 900) + QStringLiteral("V");
        label->setText(reading.text);
        log.TakeReading(reading);
        log.LogTick();
        if ((i + 1) % PumpEvery == 0)
            QCoreApplication::processEvents();
        if (i < Block)
            firstLines.push_back(one.nsecsElapsed() / 1000.0);
        else if (i >= Lines - Block)
            lastLines.push_back(one.nsecsElapsed() / 1000.0);
        if ((i + 1) % Block == 0) {
            if (i + 1 == Block)
                firstBlockNs = block.nsecsElapsed();
            if (i + 1 == Lines)
                lastBlockNs = block.nsecsElapsed();
        }
    }
    QCoreApplication::processEvents();
    const qint64 totalNs = total.nsecsElapsed();
    const long long rssAfter = Rss();

    const QString text = log.Form()->Memo1->toPlainText();
    const int lines = int(text.count(QLatin1Char('\n')));
    const double firstUs = firstBlockNs / 1000.0 / Block;
    const double lastUs = lastBlockNs / 1000.0 / Block;
    std::printf("log lines appended:            %d (window holds %d)\n", Lines, lines);
    std::printf("time per line, first 1,000:    %.2f us\n", firstUs);
    std::printf("time per line, last 1,000:     %.2f us\n", lastUs);
    std::printf("last / first:                  %.2fx (target at most 1.2x)\n", lastUs / firstUs);
    const double firstMedian = bench::Summarise(firstLines).median;
    const double lastMedian = bench::Summarise(lastLines).median;
    std::printf("median line, first / last:     %.2f / %.2f us, last / first %.2fx\n", firstMedian,
                lastMedian, lastMedian / firstMedian);
    std::printf("total time:                    %.3f s (%.2f us per line)\n", totalNs / 1e9,
                totalNs / 1000.0 / Lines);
    std::printf("RSS growth:                    %.1f MiB\n", (rssAfter - rssBefore) / 1048576.0);
    // The line's own bytes: its characters and its CR LF, as the saved file holds them (the
    // smallest fair count: in UTF-16, as Qt's text controls hold text, they would be twice that).
    const int lastBreak = int(text.lastIndexOf(QLatin1Char('\n')));
    const int chars = lastBreak - int(text.lastIndexOf(QLatin1Char('\n'), lastBreak - 1)) - 1;
    const double perLine = double(rssAfter - rssBefore) / Lines;
    const int own = chars + 2;
    std::printf("memory per line:               %.0f bytes (line text %d chars)\n", perLine, chars);
    std::printf("beyond the line's own bytes:   %.0f bytes (own %d; target at most 64)\n",
                perLine - own, own);

    // Save writes the window's text, every line break as CR LF, whatever its length.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.log"));
    QElapsedTimer save;
    save.start();
    WriteLogFile(QFile::encodeName(path).toStdString(),
                 LogFileBytes(log.Form()->Memo1->toPlainText()));
    const qint64 saveNs = save.nsecsElapsed();
    QFile saved(path);
    saved.open(QIODevice::ReadOnly);
    QByteArray expected = text.toLatin1();
    expected.replace("\n", "\r\n");
    const bool same = saved.readAll() == expected;
    std::printf(
        "save:                          %.1f MB in %.0f ms, file is the window's text: %s\n",
        saved.size() / 1e6, saveNs / 1e6, same ? "yes" : "NO");
    return same ? 0 : 1;
}
