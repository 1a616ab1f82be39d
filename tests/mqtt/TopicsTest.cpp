// Topic names made from host and port names, and the JSON the recorder publishes, read back with
// Qt's own JSON reader.
#include "mqtt/Topics.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <gtest/gtest.h>

TEST(MqttTopics, NamesBecomeOneSafeLevel) {
    const struct {
        const char* port;
        const char* level;
    } cases[] = {{"ttyUSB0", "ttyUSB0"},
                 {"COM1", "COM1"},
                 {"/dev/ttyS0", "ttyS0"},
                 {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                  "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
                 {"/tmp/links/sensor+3#a/", "sensor_3_a"},
                 {"tcp://h:7000", "tcp___h_7000"},
                 {"rfc2217://[::1]:7000", "rfc2217______1__7000"},
                 {"dev ice", "dev_ice"},
                 {"", "_"}};
    for (const auto& c : cases)
        EXPECT_EQ(PortLevel(c.port), c.level) << c.port;
    EXPECT_EQ(TopicLevel("line+3/#"), "line_3__");
    EXPECT_EQ(TopicLevel("h\xc3\xa4st"), "h__st");
    EXPECT_EQ(DefaultTopicPrefix("plc-7.local", "/dev/ttyUSB0"), "qyx/plc-7.local/ttyUSB0");
    EXPECT_EQ(DefaultTopicPrefix("a/b", "tcp://h:7000"), "qyx/a_b/tcp___h_7000");
    EXPECT_EQ(DefaultClientId("plc7", "ttyACM1"), "qyxrec-plc7-ttyACM1");
    // The same every run: the broker's session for the client id carries over a restart.
    EXPECT_EQ(DefaultClientId("plc7", "ttyACM1"), DefaultClientId("plc7", "ttyACM1"));
}

TEST(MqttTopics, ClientIdsAsFolderNamesStayInTheirFolder) {
    EXPECT_EQ(SpoolFolderName(".."), "_.");
    EXPECT_EQ(SpoolFolderName("."), "_");
    EXPECT_EQ(SpoolFolderName("../../etc"), "_._.._etc");
    EXPECT_EQ(SpoolFolderName("qyxrec-h-ttyUSB0"), "qyxrec-h-ttyUSB0");
}

TEST(MqttTopics, RunIdsDiffer) {
    const std::string a = NewRunId(), b = NewRunId();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
}

namespace {

QJsonObject Parse(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return d.object();
}

} // namespace

TEST(MqttTopics, ReadingHasTheJsonLinesFieldsThenSeqAndRun) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    TReading r;
    r.time = TReading::Clock::time_point(std::chrono::milliseconds(1798000000123));
    r.raw = -12;
    r.volts = -240;
    r.text = QStringLiteral("-240V \"x\"");
    r.distance = 20;
    r.mode = 1;
    const QJsonObject o = Parse(ReadingPayload(r, 42, "0123abcd"));
    EXPECT_EQ(o.keys(), (QStringList{"distance", "mode", "raw", "run", "seq", "state", "text",
                                     "time", "volts"}));
    EXPECT_EQ(o["time"].toString().toStdString(), "2026-12-23T04:26:40.123+00:00");
    EXPECT_EQ(o["raw"].toInt(), -12);
    EXPECT_EQ(o["volts"].toInt(), -240);
    EXPECT_EQ(o["text"].toString(), "-240V \"x\"");
    EXPECT_EQ(o["state"].toString(), "value");
    EXPECT_EQ(o["seq"].toInteger(), 42);
    EXPECT_EQ(o["run"].toString(), "0123abcd");
    r.state = TReadingState::NoConnection;
    EXPECT_TRUE(Parse(ReadingPayload(r, 43, "x"))["volts"].isNull());
}

TEST(MqttTopics, SettingsInDataUnitsAndVolts) {
    TSensorSettings s;
    s.FDistance = 20; // 20 V per data unit
    s.FOutputInterval = 3;
    s.FOperationMode = 0;
    s.FRangeCheck = 1;
    s.FUpperLimit = 250;
    s.FLowerLimit = -100;
    const QJsonObject o = Parse(SettingsPayload(s, TReading::Clock::now(), "r1"));
    EXPECT_EQ(o["distance"].toInt(), 20);
    EXPECT_EQ(o["mode"].toInt(), 0);
    EXPECT_EQ(o["interval"].toInt(), 100);
    EXPECT_EQ(o["range_check"].toInt(), 1);
    EXPECT_EQ(o["upper"].toInt(), 250);
    EXPECT_EQ(o["lower"].toInt(), -100);
    EXPECT_EQ(o["upper_volts"].toInt(), 5000);
    EXPECT_EQ(o["lower_volts"].toInt(), -2000);
    EXPECT_EQ(o["run"].toString(), "r1");
    EXPECT_FALSE(o["time"].toString().isEmpty());
    const QJsonObject drop = Parse(DropNoticePayload("online", 1234));
    EXPECT_EQ(drop["status"].toString(), "online");
    EXPECT_EQ(drop["dropped"].toInteger(), 1234);
}
