// qyxrec: records the sensor's readings from the command line, without a window.
#include "platform/Guard.h"
#include "platform/SignalPipe.h"
#include "recorder/ConsoleLog.h"
#include "recorder/Options.h"
#include "recorder/RecordSession.h"
#include "recorder/StandardStreams.h"

#include <QCoreApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Before anything opens a descriptor: a closed standard output must not be mistaken for
    // the next descriptor opened.
    const TClosedStreams closed = FillClosedStandardStreams();
    // Without a window an error that escapes a timer's handler or a serial worker goes to
    // standard error.
    SetExceptionReport([](const std::string& message) { ConsoleLine(TPriority::Error, message); });
    TRecorderOptions options;
    try {
        options = ParseRecorderOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const TUsageError& e) {
        ConsoleLine(TPriority::Error, e.what());
        return 2;
    }
    if (options.help) {
        std::fputs(RecorderHelpText, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("qyxrec %s (%s)\n", QYX_VERSION, QYX_LICENSE);
        return 0;
    }
    if (closed.output && options.out == "-") {
        ConsoleLine(TPriority::Error, "cannot write the recording: standard output is closed");
        return 1;
    }
    // A reader of standard output that goes away is a failed write, reported like any other,
    // not a death that leaves the sensor's data output switched on.
    std::signal(SIGPIPE, SIG_IGN);

    // Qt's own event dispatcher costs less per wake-up than GLib's, and nothing here needs
    // GLib's: a recorder that runs for days should stay near idle.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    int status = 1;
    try {
        // No serial component here (the port is read by this loop), so no host for one.
        TSignalPipe signalPipe;
        TRecordSession session(options, [&](int code, const std::string& message) {
            status = code;
            if (!message.empty())
                ConsoleLine(code == 0 ? TPriority::Info : TPriority::Error, message);
            QCoreApplication::exit(code);
        });
        session.SetSignalPending([&] { return signalPipe.Pending(); });
        // A service's SIGHUP comes from log rotation; elsewhere it is a terminal that closed,
        // which must not leave the port held.
        QObject::connect(&signalPipe, &TSignalPipe::Received, &session, [&](int signalNumber) {
            if (signalNumber == SIGHUP && options.service)
                session.ReopenOutput();
            else
                session.Stop(0);
        });
        QTimer::singleShot(0, &session, [&] { session.Start(); });
        app.exec();
    } catch (const std::exception& e) {
        ConsoleLine(TPriority::Error, e.what());
        return 1;
    }
    return status;
}
