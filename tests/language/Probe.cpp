/*
 * Starts the probe program with a controlled environment, waits for it and hands back its exit
 * code and output, and defines the escaping that keeps each text on one output line.
 */
#include "tests/language/Probe.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace {
// The probe's environment: none of the language variables but those given.
QProcessEnvironment ProbeEnvironment(const TEnv& env) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Cleared first, so that the language settings of the machine running the tests cannot decide
    // a case.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "LC_TIME", "LC_CTYPE"})
        e.remove(QString::fromLatin1(name));
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto& [name, value] : env)
        e.insert(QString::fromLatin1(name), QString::fromUtf8(value));
    return e;
}

} // namespace

TProbeRun RunProbe(const TEnv& env, const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(ProbeEnvironment(env));
    p.start(QStringLiteral(LANGUAGE_PROBE), args);
    TProbeRun run;
    if (!p.waitForFinished(60000)) {
        p.kill();
        // Waits again after the kill so the process has ended before p is destroyed; run keeps its
        // exit code of -1.
        p.waitForFinished();
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    // The final line feed leaves an empty last piece: "a\nb\n" splits into "a", "b" and "".
    if (!run.lines.isEmpty() && run.lines.last().isEmpty())
        run.lines.removeLast();
    run.errors = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}

QString Escaped(QString text) {
    // Backslashes go first, or those added for line feeds and tabs would be doubled too.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return text;
}
