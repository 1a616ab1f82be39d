// The --mqtt options: broker URLs, sizes, the combinations refused, and the table of names that
// a file of options can use too.
#include "mqtt/MqttOptions.h"

#include <gtest/gtest.h>

TEST(MqttOptions, BrokerUrls) {
    const struct {
        const char* url;
        bool tls;
        const char* host;
        int port;
    } cases[] = {{"mqtt://broker", false, "broker", 1883},
                 {"mqtt://broker:1884", false, "broker", 1884},
                 {"mqtts://broker", true, "broker", 8883},
                 {"mqtts://10.0.0.5:18883/", true, "10.0.0.5", 18883},
                 {"mqtt://[::1]", false, "::1", 1883},
                 {"mqtts://[fe80::1]:9000", true, "fe80::1", 9000}};
    for (const auto& c : cases) {
        const TBrokerAddress a = ParseBrokerUrl(c.url);
        EXPECT_EQ(a.tls, c.tls) << c.url;
        EXPECT_EQ(a.host, c.host) << c.url;
        EXPECT_EQ(a.port, c.port) << c.url;
    }
    EXPECT_EQ(ParseBrokerUrl("mqtt://[::1]:7").Text(), "[::1]:7");
    EXPECT_EQ(ParseBrokerUrl("mqtt://h").Text(), "h:1883");
}

TEST(MqttOptions, BrokerUrlsRefusedWithTheReason) {
    const struct {
        const char* url;
        const char* reason;
    } cases[] = {{"tcp://broker:1883", "mqtt://HOST"},
                 {"broker:1883", "mqtt://HOST"},
                 {"mqtt://", "no host"},
                 {"mqtt://:1883", "no host"},
                 {"mqtt://broker:0", "1 to 65535"},
                 {"mqtt://broker:65536", "1 to 65535"},
                 {"mqtt://broker:+1", "1 to 65535"},
                 {"mqtt://broker:x", "1 to 65535"},
                 {"mqtt://user:secret@broker", "no user or password"},
                 {"mqtt://broker/topic", "more than a host"},
                 {"mqtt://[::1", "no ]"},
                 {"mqtt://[::1]x", "more than a host"}};
    for (const auto& c : cases) {
        try {
            ParseBrokerUrl(c.url);
            ADD_FAILURE() << c.url << " was taken";
        } catch (const TMqttOptionError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
                << c.url << ": " << e.what();
        }
    }
}

TEST(MqttOptions, Sizes) {
    EXPECT_EQ(ParseByteSize("--x", "16384"), 16384u);
    EXPECT_EQ(ParseByteSize("--x", "64K"), 64u << 10);
    EXPECT_EQ(ParseByteSize("--x", "256M"), 256u << 20);
    EXPECT_EQ(ParseByteSize("--x", "2g"), 2ull << 30);
    for (const char* bad : {"", "M", "-1M", "1.5M", "12T", "99999999999999999", "1 M", "2097152G"})
        EXPECT_THROW(ParseByteSize("--x", bad), TMqttOptionError) << bad;
}

TEST(MqttOptions, EachNameSetsItsValue) {
    TMqttOptions o;
    const std::vector<std::pair<const char*, const char*>> given = {
        {"--mqtt", "mqtts://b:1"},
        {"--mqtt-topic", "plant/line3"},
        {"--mqtt-client-id", "rec-7"},
        {"--mqtt-user", "alice"},
        {"--mqtt-password-file", "/p"},
        {"--mqtt-cafile", "/ca"},
        {"--mqtt-cert", "/c"},
        {"--mqtt-key", "/k"},
        {"--mqtt-spool", "/var/spool/qyx"},
        {"--mqtt-spool-max", "1M"}};
    for (const auto& [name, value] : given) {
        EXPECT_TRUE(IsMqttOption(name)) << name;
        SetMqttOption(o, name, value);
    }
    EXPECT_EQ(MqttOptionNames().size(), given.size());
    EXPECT_EQ(o.url, "mqtts://b:1");
    EXPECT_EQ(o.topic, "plant/line3");
    EXPECT_EQ(o.clientId, "rec-7");
    EXPECT_EQ(o.user, "alice");
    EXPECT_EQ(o.passwordFile, "/p");
    EXPECT_EQ(o.caFile, "/ca");
    EXPECT_EQ(o.certFile, "/c");
    EXPECT_EQ(o.keyFile, "/k");
    EXPECT_EQ(o.spoolDir, "/var/spool/qyx");
    EXPECT_EQ(o.spoolBytes, 1u << 20);
    EXPECT_NO_THROW(CheckMqttOptions(o));
    EXPECT_FALSE(IsMqttOption("--mqtt-bogus"));
}

TEST(MqttOptions, ValuesRefused) {
    const struct {
        const char* name;
        const char* value;
        const char* reason;
    } cases[] = {{"--mqtt-topic", "a/#", "without +, #"},
                 {"--mqtt-topic", "a/+/b", "without +, #"},
                 {"--mqtt-topic", "plant/", "at the end"},
                 {"--mqtt-topic", "", "not empty"},
                 {"--mqtt-client-id", "", "not empty"},
                 {"--mqtt-user", "\xff\xfe", "UTF-8"},
                 {"--mqtt-spool-max", "8K", "at least 16K"},
                 {"--mqtt-password", "secret", "--mqtt-password-file"}};
    for (const auto& c : cases) {
        TMqttOptions o;
        try {
            SetMqttOption(o, c.name, c.value);
            ADD_FAILURE() << c.name << " " << c.value << " was taken";
        } catch (const TMqttOptionError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

TEST(MqttOptions, CombinationsRefused) {
    const auto with = [](std::vector<std::pair<const char*, const char*>> given) {
        TMqttOptions o;
        for (const auto& [name, value] : given)
            SetMqttOption(o, name, value);
        return o;
    };
    const struct {
        TMqttOptions options;
        const char* reason;
    } cases[] = {
        {with({{"--mqtt-topic", "t"}}), "--mqtt-topic needs --mqtt"},
        {with({{"--mqtt-spool-max", "1M"}}), "--mqtt-spool-max needs --mqtt"},
        {with({{"--mqtt", "mqtt://b"}, {"--mqtt-password-file", "/p"}}), "needs --mqtt-user"},
        {with({{"--mqtt", "mqtts://b"}, {"--mqtt-cert", "/c"}}), "go together"},
        {with({{"--mqtt", "mqtts://b"}, {"--mqtt-key", "/k"}}), "go together"},
        {with({{"--mqtt", "mqtt://b"}, {"--mqtt-cafile", "/ca"}}), "needs an mqtts://"},
        {with({{"--mqtt", "mqtt://b"}, {"--mqtt-cert", "/c"}, {"--mqtt-key", "/k"}}),
         "needs an mqtts://"},
    };
    for (const auto& c : cases) {
        try {
            CheckMqttOptions(c.options);
            ADD_FAILURE() << c.reason << ": taken";
        } catch (const TMqttOptionError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // A user without a password is for a broker that names its clients only.
    EXPECT_NO_THROW(CheckMqttOptions(with({{"--mqtt", "mqtt://b"}, {"--mqtt-user", "u"}})));
    EXPECT_NO_THROW(CheckMqttOptions(TMqttOptions{}));
}
