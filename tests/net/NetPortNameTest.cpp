/*
 * Checks how names of network ports are read, written and recognised. A table of texts goes
 * through ParseNetPortName, and each accepted one is written back with NetPortName and parsed
 * again, which must give the same endpoint. The other tests pin the exact spelling of the written
 * name and show that HasNetScheme looks at the scheme alone. No socket is opened, so the cases
 * depend on nothing but the text.
 */
#include "net/NetPortName.h"

#include <gtest/gtest.h>

namespace {

TEST(NetPortName, ReadsBothFormsAndRefusesMalformedNames) {
    // For a refused text only the first two columns count, and the rest are fillers. The ports
    // cover both ends of the range: 1 and 65535 pass, 0 and 65536 do not.
    struct Case {
        const char* text;
        bool valid;
        TNetProtocol protocol;
        const char* host;
        int port;
    } cases[] = {
        {"tcp://sensor-box.example.org:7000", true, TNetProtocol::Raw, "sensor-box.example.org",
         7000},
        {"rfc2217://10.0.0.7:2217", true, TNetProtocol::Rfc2217, "10.0.0.7", 2217},
        {"TCP://host:1", true, TNetProtocol::Raw, "host", 1},
        {"RFC2217://host:65535", true, TNetProtocol::Rfc2217, "host", 65535},
        {"tcp://[::1]:7000", true, TNetProtocol::Raw, "::1", 7000},
        {"rfc2217://[fe80::1%eth0]:7000", true, TNetProtocol::Rfc2217, "fe80::1%eth0", 7000},
        {"tcp://[2001:db8::2]:80", true, TNetProtocol::Raw, "2001:db8::2", 80},
        {"tcp://under_score:9", true, TNetProtocol::Raw, "under_score", 9},
        {"tcp://::1:7000", false, {}, "", 0}, // IPv6 without brackets
        {"tcp://[::1]7000", false, {}, "", 0},
        {"tcp://[::1]:", false, {}, "", 0},
        {"tcp://[nothex]:7000", false, {}, "", 0},
        {"tcp://[::1%]:7000", false, {}, "", 0},
        {"tcp://host", false, {}, "", 0},
        {"tcp://host:", false, {}, "", 0},
        {"tcp://:7000", false, {}, "", 0},
        {"tcp://host:0", false, {}, "", 0},
        {"tcp://host:65536", false, {}, "", 0},
        {"tcp://host:07000", false, {}, "", 0},
        {"tcp://host:+7000", false, {}, "", 0},
        {"tcp://host:7000/", false, {}, "", 0},
        {"tcp://host:7000 ", false, {}, "", 0},
        {"tcp://ho st:7000", false, {}, "", 0},
        {"tcp://host\n:7000", false, {}, "", 0},
        {"tcp://-host:7000", false, {}, "", 0},
        {"tcp://user@host:7000", false, {}, "", 0},
        {"tcp://host/path:7000", false, {}, "", 0},
        {"telnet://host:23", false, {}, "", 0},
        {"COM1", false, {}, "", 0},
        {"/dev/ttyUSB0", false, {}, "", 0},
        {"", false, {}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto endpoint = ParseNetPortName(c.text);
        // Has to stop the test on a mismatch, because the lines below dereference the endpoint.
        ASSERT_EQ(endpoint.has_value(), c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(endpoint->protocol, c.protocol);
        EXPECT_EQ(endpoint->host, c.host);
        EXPECT_EQ(endpoint->port, c.port);
        // Written back and read again: the same endpoint.
        const auto again = ParseNetPortName(NetPortName(*endpoint));
        ASSERT_TRUE(again.has_value()) << NetPortName(*endpoint);
        EXPECT_EQ(again->host, endpoint->host);
        EXPECT_EQ(again->port, endpoint->port);
        EXPECT_EQ(again->protocol, endpoint->protocol);
    }
}

TEST(NetPortName, WritesTheSchemeInLowerCaseAndIpv6InBrackets) {
    EXPECT_EQ(NetPortName({TNetProtocol::Raw, "::1", 7000}), "tcp://[::1]:7000");
    EXPECT_EQ(NetPortName({TNetProtocol::Rfc2217, "box", 2217}), "rfc2217://box:2217");
    // Only the scheme is lowered; the host keeps the case it was typed in.
    EXPECT_EQ(NetPortName(*ParseNetPortName("RFC2217://Box:5")), "rfc2217://Box:5");
}

// The scheme must stand at the very start with its full "://", in either case, while what follows
// it may be nonsense.
TEST(NetPortName, TellsATextMeantAsANetworkPortEvenWhenMalformed) {
    EXPECT_TRUE(HasNetScheme("tcp://host:1"));
    EXPECT_TRUE(HasNetScheme("Rfc2217://no port"));
    EXPECT_FALSE(HasNetScheme("tcp:/host:1"));
    EXPECT_FALSE(HasNetScheme("COM1"));
    EXPECT_FALSE(HasNetScheme("/dev/tcp://x"));
}

} // namespace
