// The recorder's command line and its JSON lines, checked without a sensor: the durations it
// accepts, and lines that a JSON reader (Qt's own) reads back to the same fields.
#include "recorder/Options.h"
#include "recording/JsonlFormat.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace std::chrono;

// A number without a unit is in seconds. 596h is 2,145,600,000 ms, the last whole hour that fits a
// signed 32-bit count of milliseconds (at most 2,147,483,647).
TEST(RecorderOptions, DurationsInHoursMinutesSecondsOrPlainSeconds) {
    const struct {
        const char* text;
        long long ms;
    } cases[] = {{"8h", 8LL * 3600 * 1000},
                 {"30m", 30LL * 60 * 1000},
                 {"90s", 90 * 1000},
                 {"45", 45 * 1000},
                 {"1s", 1000},
                 {"596h", 596LL * 3600 * 1000}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseDuration(c.text).count(), c.ms) << c.text;
}

// 597h is 2,149,200,000 ms, just past the 32-bit limit, so together with the 596h accepted above
// it pins the bound to the hour.
TEST(RecorderOptions, DurationsRefused) {
    // Zero, signs, other units, no number, and more than a timer can count.
    for (const char* text :
         {"0", "0s", "-1m", "+5s", "5x", "h", "", "1.5h", "597h", "99999999999s"})
        EXPECT_THROW(ParseDuration(text), TUsageError) << text;
}

TEST(RecorderOptions, FullCommandLine) {
    const TRecorderOptions o =
        ParseRecorderOptions({"--port", "ttyUSB0", "--out", "-", "--duration", "30m", "--interval",
                              "200", "--format", "jsonl"});
    EXPECT_EQ(o.port, "ttyUSB0");
    EXPECT_EQ(o.out, "-");
    // ASSERT and not EXPECT, because reading an empty optional in the next line would be
    // undefined.
    ASSERT_TRUE(o.duration);
    EXPECT_EQ(*o.duration, minutes(30));
    ASSERT_TRUE(o.intervalMs);
    EXPECT_EQ(*o.intervalMs, 200);
    EXPECT_EQ(o.format, TOutputFormat::Jsonl);
    // Left out: no end, the sensor's own interval, CSV.
    const TRecorderOptions d = ParseRecorderOptions({"--out", "a.csv", "--port", "COM1"});
    EXPECT_FALSE(d.duration);
    EXPECT_FALSE(d.intervalMs);
    EXPECT_EQ(d.format, TOutputFormat::Csv);
}

// A value must be one of the four as a whole. "0100x" checks that trailing characters are not
// dropped: a parser that stopped at the first non-digit would read it as 100.
TEST(RecorderOptions, EveryIntervalTheSensorHasAndNoOther) {
    for (int ms : {100, 200, 500, 1000})
        EXPECT_EQ(
            *ParseRecorderOptions({"--port", "p", "--out", "-", "--interval", std::to_string(ms)})
                 .intervalMs,
            ms);
    for (const char* ms : {"50", "150", "300", "999", "1001", "10000", "0100x"})
        EXPECT_THROW(ParseRecorderOptions({"--port", "p", "--out", "-", "--interval", ms}),
                     TUsageError)
            << ms;
}

// A broker alone is destination enough, so --out may be left out and stays empty. The M in 64M is
// binary: 64 << 20 is 67,108,864 bytes.
TEST(RecorderOptions, BrokerWithOrWithoutAFile) {
    const TRecorderOptions o = ParseRecorderOptions(
        {"--port", "ttyUSB0", "--mqtt", "mqtts://broker:8884", "--mqtt-user", "rec",
         "--mqtt-password-file", "/etc/qyx-control/mqtt.pw", "--mqtt-spool-max", "64M"});
    EXPECT_TRUE(o.out.empty());
    EXPECT_EQ(o.mqtt.url, "mqtts://broker:8884");
    EXPECT_EQ(o.mqtt.user, "rec");
    EXPECT_EQ(o.mqtt.passwordFile, "/etc/qyx-control/mqtt.pw");
    EXPECT_EQ(o.mqtt.spoolBytes, 64u << 20);
    const TRecorderOptions both =
        ParseRecorderOptions({"--port", "p", "--out", "a.csv", "--mqtt", "mqtt://b"});
    EXPECT_EQ(both.out, "a.csv");
    EXPECT_TRUE(both.mqtt.Enabled());
    EXPECT_FALSE(ParseRecorderOptions({"--port", "p", "--out", "-"}).mqtt.Enabled());
}

// Among the refusals are a command line with no destination at all, a URL scheme that is no
// broker's, a broker user without a broker, and --mqtt without its value. On failure the last
// argument tells the cases apart.
TEST(RecorderOptions, BrokerOptionsRefusedAsCommandLineErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "p"},
        {"--port", "p", "--mqtt", "ftp://b"},
        {"--port", "p", "--out", "-", "--mqtt-user", "u"},
        {"--port", "p", "--mqtt", "mqtt://b", "--mqtt-password", "secret"},
        {"--port", "p", "--mqtt", "mqtt://b", "--mqtt-key", "/k"},
        {"--port", "p", "--mqtt"}};
    for (const auto& args : cases)
        EXPECT_THROW(ParseRecorderOptions(args), TUsageError) << args.back();
}

class JsonlLine : public ::testing::Test {
protected:
    // One hour east of UTC, so the time in a line must show both a shifted hour and the offset
    // +01:00.
    void SetUp() override {
        setenv("TZ", "UTC-1", 1);
        tzset();
    }
    void TearDown() override {
        unsetenv("TZ");
        tzset();
    }
    // The one line break must be the last character: a reader takes the output line by line, so a
    // raw break inside a text would split the record. If parsing fails, the object returned is
    // empty and the callers' comparisons fail too.
    static QJsonObject Read(const TReading& r) {
        const std::string line = TJsonlFormat().Line(r);
        EXPECT_EQ(line.back(), '\n');
        EXPECT_EQ(line.find('\n'), line.size() - 1);
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
        return doc.object();
    }
};

// Compared as text and not through Read(), since a QJsonObject does not keep the order in which
// the fields were written. The time is 13:05:09.123 UTC, written as 14:05:09.123 with its offset.
// The state is left at its default, which must come out as "value".
TEST_F(JsonlLine, FieldsInOrderAsTheCsvHasThem) {
    TReading r;
    r.time = TReading::Clock::time_point(milliseconds(1797944709123LL));
    r.raw = 123;
    r.volts = 1230;
    r.text = QStringLiteral("1230V");
    r.distance = 10;
    r.mode = 1;
    const std::string line = TJsonlFormat().Line(r);
    EXPECT_EQ(line, "{\"time\":\"2026-12-22T14:05:09.123+01:00\",\"raw\":123,\"volts\":1230,"
                    "\"text\":\"1230V\",\"state\":\"value\",\"distance\":10,\"mode\":1}\n");
    EXPECT_EQ(TJsonlFormat().Header(), "");
}

// The state decides, not the number: volts holds -9990 in each case and must still be written as
// null, while the text goes through as it is.
TEST_F(JsonlLine, NoValueHasNullVolts) {
    const struct {
        TReadingState state;
        const char* text;
        const char* name;
    } cases[] = {{TReadingState::OverRange, "OVER RANGE", "over range"},
                 {TReadingState::NoDataOutput, "- - - ", "no data output"},
                 {TReadingState::NoConnection, "- - - ", "no connection"}};
    for (const auto& c : cases) {
        TReading r;
        r.state = c.state;
        r.raw = -999;
        r.volts = -9990;
        r.text = QString::fromLatin1(c.text);
        const QJsonObject o = Read(r);
        EXPECT_TRUE(o.value("volts").isNull()) << c.name;
        EXPECT_EQ(o.value("state").toString().toStdString(), c.name);
        EXPECT_EQ(o.value("text").toString().toStdString(), c.text);
    }
}

// JSON wants quotes, backslashes and control characters below 0x20 escaped. 0x01 and 0x1F lie near
// the ends of that range; 0x7F is outside it and may stand raw.
TEST_F(JsonlLine, TextWithQuotesControlsAndUtf8ReadsBack) {
    const QString texts[] = {QStringLiteral("a\"b"), QStringLiteral("back\\slash"),
                             QStringLiteral("tab\tcr\rlf\n"), QString::fromUtf8("1,5 µV – ü"),
                             QString(QChar(0x01)) + QChar(0x1F) + QChar(0x7F)};
    for (const QString& text : texts) {
        TReading r;
        r.text = text;
        EXPECT_EQ(Read(r).value("text").toString(), text) << text.toStdString();
    }
}

namespace {

// A configuration file with text, removed at the end.
class TConfig {
public:
    // mkstemp() fills in the X's in place, so it needs a writable array, and the path is copied
    // only after the call.
    explicit TConfig(const std::string& text) {
        char name[] = "/tmp/qyxrec-config-XXXXXX";
        const int fd = ::mkstemp(name);
        FPath = name;
        if (fd >= 0) {
            (void)!::write(fd, text.data(), text.size());
            ::close(fd);
        }
    }
    // The file goes with the object, so a TConfig has to live until the options have been parsed.
    ~TConfig() { ::unlink(FPath.c_str()); }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

} // namespace

TEST(RecorderOptions, ConfigFileOptionsTakeTheirPlaceInTheCommandLine) {
    const TConfig file("# made by the integrator\n"
                       "\n"
                       "  --interval 500\r\n"
                       "--out /data/line 3/%Y-%m-%d.csv  \n"
                       "\t--service\n"
                       "--format jsonl\n");
    // The file's options replace those before --config; those after it replace the file's.
    const TRecorderOptions o =
        ParseRecorderOptions({"--port", "ttyUSB0", "--out", "/var/x.csv", "--interval", "100",
                              "--config", file.Path(), "--format", "csv"});
    EXPECT_EQ(o.port, "ttyUSB0");
    EXPECT_EQ(o.out, "/data/line 3/%Y-%m-%d.csv");
    EXPECT_EQ(*o.intervalMs, 500);
    EXPECT_TRUE(o.service);
    EXPECT_FALSE(o.truncate);
    EXPECT_EQ(o.format, TOutputFormat::Csv);
    // A file that may be missing adds nothing when it is.
    const TRecorderOptions p = ParseRecorderOptions(
        {"--port", "p", "--out", "-", "--config-if-present", file.Path() + ".missing"});
    EXPECT_FALSE(p.service);
    EXPECT_FALSE(p.intervalMs);
}

// A fault must name the line it stands on, counted from 1. --config is refused inside a file, so
// configuration files cannot include one another. An empty part marks the case that must be
// accepted.
TEST(RecorderOptions, ConfigFileFaultsNameTheFileAndLine) {
    const struct {
        std::string text;
        std::string part; // of the message
    } cases[] = {
        {"--interval 100\n--bogus 1\n", "line 2: \"--bogus\" is no option"},
        {"--service yes\n", "line 1: --service takes no value"},
        {"--interval\n", "line 1: --interval needs a value"},
        {"--interval 150\n", "line 1: the sensor cannot take an output interval of 150"},
        {"--config /etc/other.conf\n", "line 1: \"--config\" is no option"},
        {"--help\n", "line 1: \"--help\" is no option"},
        {"interval 100\n", "line 1: \"interval\" is no option"},
        {"--out x%n.csv\n", "line 1: --out \"x%n.csv\" has no file name field %n"},
        // No shell: a command in the value is the file's name as it stands, not run.
        {"--out $(touch /tmp/qyxrec-pwned)\n", ""},
    };
    for (const auto& c : cases) {
        const TConfig file(c.text);
        const std::vector<std::string> args = {"--port", "p",        "--out",
                                               "-",      "--config", file.Path()};
        if (c.part.empty()) {
            EXPECT_EQ(ParseRecorderOptions(args).out, "$(touch /tmp/qyxrec-pwned)");
            continue;
        }
        // Caught by hand because the message is examined too. rfind() with position 0 can match
        // only at the start, so a result of 0 means the message begins with the file's path.
        try {
            ParseRecorderOptions(args);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const TUsageError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind(file.Path() + " line ", 0), 0u) << what;
            EXPECT_NE(what.find(c.part), std::string::npos) << what;
        }
    }
    // A file named with --config must be there.
    EXPECT_THROW(
        ParseRecorderOptions({"--port", "p", "--out", "-", "--config", "/nonexistent/x.conf"}),
        TUsageError);
}

// --service and --truncate take no value, so the word after each is read as the next option. A
// faulty pattern in --out is refused while the options are read, before a recording could start.
TEST(RecorderOptions, ServiceTruncateAndOutPatterns) {
    const TRecorderOptions o = ParseRecorderOptions(
        {"--service", "--port", "p", "--truncate", "--out", "/var/lib/q/%Y-%m-%d-%%.csv"});
    EXPECT_TRUE(o.service);
    EXPECT_TRUE(o.truncate);
    for (const char* out : {"x%", "a%Qb", "%n.csv"})
        EXPECT_THROW(ParseRecorderOptions({"--port", "p", "--out", out}), TUsageError) << out;
}
