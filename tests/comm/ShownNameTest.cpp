// Port names in boxes and captions: short ones byte for byte, long ones cut in the middle.
#include "comm/ShownName.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string Times(std::size_t n, const std::string& piece) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += piece;
    return s;
}

const std::string Ellipsis = "\xE2\x80\xA6";

TEST(ShownPortName, ShortNamesStayAndLongOnesAreCutInTheMiddle) {
    const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    const std::string e = "\xC3\xA9"; // e acute, 2 bytes
    struct Case {
        std::string name, shown;
    } cases[] = {
        {"COM7", "COM7"},
        {"", ""},
        {byId, byId},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {Times(255, "a"), Times(255, "a")},
        {Times(256, "a"), Times(127, "a") + Ellipsis + Times(127, "a")},
        // Start and end kept, 127 characters each.
        {"/dev/" + Times(4096, "x") + "/ttyUSB0",
         "/dev/" + Times(122, "x") + Ellipsis + Times(119, "x") + "/ttyUSB0"},
        // Counted in characters, never cut inside one: 255 two-byte characters are 510 bytes.
        {Times(255, e), Times(255, e)},
        {Times(300, e), Times(127, e) + Ellipsis + Times(127, e)},
        {"a" + Times(300, e), "a" + Times(126, e) + Ellipsis + Times(127, e)},
        {Times(100, "\xF0\x9F\x98\x80") + Times(200, "b"),
         Times(100, "\xF0\x9F\x98\x80") + Times(27, "b") + Ellipsis + Times(127, "b")},
        // Bytes that start no character count one each, so such a name is cut all the same.
        {Times(4096, "\x80"), Times(127, "\x80") + Ellipsis + Times(127, "\x80")},
        {Times(300, "\xE2\x82"), // cut characters: two bytes, two characters
         Times(63, "\xE2\x82") + "\xE2" + Ellipsis + "\x82" + Times(63, "\xE2\x82")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40) + " (" + std::to_string(c.name.size()) + " bytes)");
        EXPECT_EQ(ShownPortName(c.name), c.shown);
    }
}

} // namespace
