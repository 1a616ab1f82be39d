// What never changes with the language: with the time's locale fixed (LC_TIME) and only
// LANGUAGE, LC_MESSAGES or --lang changed, the log the measurement log saves and the recording's
// CSV are the same bytes. Each run is a program of its own (language_probe outputs).
#include "tests/language/Probe.h"
#include "tests/support/TestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <string>

namespace {

struct TOutputs {
    QString language;
    std::string log, csv;
};

TOutputs Outputs(const TEnv& env, const QStringList& lang) {
    TTempDir dir(false);
    TOutputs out;
    const TProbeRun run = RunProbe(
        env, lang + QStringList{QStringLiteral("outputs"), QString::fromStdString(dir.Path())});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    if (!run.lines.isEmpty())
        out.language = run.lines[0];
    out.log = ReadFileBytes(dir.File("log.txt"));
    out.csv = ReadFileBytes(dir.File("record.csv"));
    return out;
}

// The log's lines begin with the time of day when each run made them; the runs cannot share
// one second, so the time's digits are compared as digits and everything else byte for byte.
std::string DigitsMasked(const std::string& text) {
    std::string masked = text;
    for (char& c : masked)
        if (c >= '0' && c <= '9')
            c = '0';
    return masked;
}

TEST(LanguageOutputs, LogAndRecordingAreTheSameBytesInEveryLanguage) {
    for (const char* timeLocale : {"en_US.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8"}) {
        SCOPED_TRACE(std::string("LC_TIME=") + timeLocale);
        const TEnv fixed = {{"LANG", "C"}, {"LC_TIME", timeLocale}, {"TZ", "UTC0"}};
        const TOutputs english = Outputs(fixed, {});
        ASSERT_EQ(english.language, QStringLiteral("language="));
        ASSERT_FALSE(english.log.empty());
        ASSERT_FALSE(english.csv.empty());
        // Six lines, each "time reading" with CR LF, the readings as the label showed them.
        const QRegularExpression line(
            QStringLiteral("^[^\\r\\n]+ (0V|-120V|OVER RANGE|- - - |NO SENSOR|4999V)$"));
        const QStringList lines =
            QString::fromUtf8(english.log.c_str()).split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 7) << english.log;
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(line.match(lines[i]).hasMatch()) << lines[i].toStdString();

        const struct {
            const char* what;
            TEnv env;
            QStringList lang;
            const char* language;
        } cases[] = {
            {"LANGUAGE=de", {{"LANGUAGE", "de"}}, {}, "language=de"},
            {"LC_MESSAGES=de_DE.UTF-8", {{"LC_MESSAGES", "de_DE.UTF-8"}}, {}, "language=de"},
            {"LC_MESSAGES=ja_JP.UTF-8", {{"LC_MESSAGES", "ja_JP.UTF-8"}}, {}, "language=ja"},
            {"--lang de", {}, {"--lang", "de"}, "language=de"},
            {"--lang ja", {}, {"--lang", "ja"}, "language=ja"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            TEnv env = fixed;
            env.insert(env.end(), c.env.begin(), c.env.end());
            const TOutputs other = Outputs(env, c.lang);
            // The run did take the language: otherwise the comparison shows nothing.
            EXPECT_EQ(other.language, QLatin1String(c.language));
            EXPECT_EQ(other.csv, english.csv);
            EXPECT_EQ(DigitsMasked(other.log), DigitsMasked(english.log));
            EXPECT_EQ(other.log.size(), english.log.size());
        }
    }
}

} // namespace
