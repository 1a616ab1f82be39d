// A window program in miniature for the language tests, run by them with the environment (or
// --lang) each case sets, as the real program starts: Qt reads the desktop's language from the
// environment once per process.
//   language_probe [--lang CODE] texts LANG   prints "language=X" (X: the language installed,
//       empty for the source texts) and "qt=" with Qt's own Cancel text, then for each text of the
//       catalogue LANG what the program shows for it, one a line, with \, line feed and tab escaped
//   language_probe [--lang CODE] outputs DIR  makes a log with the measurement log (its lines
//       at the time of day, each reading as the label shows it) and saves it as the Save item
//       does, to DIR/log.txt, and records readings at fixed times to DIR/record.csv
#include "language/Language.h"
#include "log/LogFile.h"
#include "recording/RecordFormat.h"
#include "recording/Recorder.h"
#include "recording/RecordingMenu.h"
#include "tests/language/Catalogue.h"
#include "tests/language/Probe.h"
#include "tests/log/LogFixture.h"
#include "tests/recording/RecordingSupport.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

int Texts(const QString& catalogueLanguage) {
    const TCatalogue catalogue(catalogueLanguage);
    if (!catalogue.Loaded())
        return 3;
    for (const TCatalogueEntry& e : catalogue.Entries()) {
        const QString shown = QCoreApplication::translate(e.context.toUtf8().constData(),
                                                          e.source.toUtf8().constData());
        std::printf("%s\n", Escaped(shown).toUtf8().constData());
    }
    return 0;
}

int Outputs(const std::string& dir) {
    {
        TLogFixture log;
        log.Show(QStringLiteral("0V"));
        log.N3->trigger(); // the first line at once
        for (const char* text : {"-120V", "OVER RANGE", "- - - ", "NO SENSOR", "4999V"}) {
            log.Show(QString::fromUtf8(text));
            log.Log->LogTick();
        }
        WriteLogFile(dir + "/log.txt", LogFileBytes(log.Text()));
    }
    TReadingStream stream;
    TRecorder recorder(stream, std::make_unique<TCsvFormat>());
    TRecordFailure failure;
    if (!recorder.Start(dir + "/record.csv", &failure)) {
        std::fprintf(stderr, "%s\n", RecordFailureText(failure).c_str());
        return 1;
    }
    for (int n = 0; n < 50; ++n)
        stream.Emit(NthReading(n));
    stream.Emit(ReadingAt(1700000000123, TReadingState::OverRange, 0, 0, "OVER RANGE"));
    stream.Emit(ReadingAt(1700000001123, TReadingState::NoConnection, 0, 0, "NO SENSOR"));
    return recorder.Stop(&failure) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int i = 1;
    QString code;
    if (i + 1 < argc && std::strcmp(argv[i], "--lang") == 0) {
        code = QString::fromLocal8Bit(argv[i + 1]);
        i += 2;
    }
    if (i + 1 >= argc)
        return 2;
    const QString language = InstallLanguage(app, code);
    std::printf("language=%s\n", language.toUtf8().constData());
    // One of Qt's own texts (the standard Cancel button): translated only beside ours.
    std::printf("qt=%s\n",
                QCoreApplication::translate("QPlatformTheme", "Cancel").toUtf8().constData());
    if (std::strcmp(argv[i], "texts") == 0)
        return Texts(QString::fromLocal8Bit(argv[i + 1]));
    if (std::strcmp(argv[i], "outputs") == 0)
        return Outputs(argv[i + 1]);
    return 2;
}
