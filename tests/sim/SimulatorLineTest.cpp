// The simulator understands the program only on a line set as the sensor speaks it, and speaks
// like the sensor on a real line: paced at 19200 baud, "1t" acknowledged on request.
#include "sim/LineCheck.h"
#include "sim/LineWriter.h"
#include "tests/sim/SlaveLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <ostream>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace qysim;
using Clock = std::chrono::steady_clock;

namespace {

struct LineCase {
    const char* name;
    speed_t speed;
    tcflag_t cflags, iflags;
    const char* problem; // "" for a line the sensor understands
};

const LineCase LineCases[] = {
    {"Right", B19200, 0, 0, ""},
    {"Slow", B9600, 0, 0, "9600 baud, not 19200"},
    {"Fast", B38400, 0, 0, "38400 baud, not 19200"},
    {"TwoStopBits", B19200, CSTOPB, 0, "2 stop bits, not 1"},
    {"RtsCts", B19200, CRTSCTS, 0, "RTS/CTS flow control on"},
    {"XonOnly", B19200, 0, IXON, "XON/XOFF flow control on"},
    {"XoffOnly", B19200, 0, IXOFF, "XON/XOFF flow control on"},
    {"Everything", B9600, CSTOPB | CRTSCTS, IXON | IXOFF,
     "9600 baud, not 19200, 2 stop bits, not 1, RTS/CTS flow control on, XON/XOFF flow "
     "control on"},
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

termios Raw(speed_t speed, tcflag_t cflags, tcflag_t iflags) {
    termios tio{};
    cfmakeraw(&tio);
    tio.c_cflag |= CS8 | CREAD | cflags;
    tio.c_iflag |= iflags;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    return tio;
}

TEST(LineSettingsProblemTest, NamesEverySettingTheSensorWouldNotUnderstand) {
    for (const LineCase& c : LineCases)
        EXPECT_EQ(LineSettingsProblem(Raw(c.speed, c.cflags, c.iflags)), c.problem) << c.name;
    EXPECT_EQ(LineSettingsProblem(Raw(B4000000, 0, 0)), "an unusual speed, not 19200");
}

class SimulatorLineTest : public ::testing::TestWithParam<LineCase> {};

// Set by the test's end of a real pseudo-terminal, the settings reach the simulator through its
// master: a wrong line gets no answer, no data lines and no change to the settings, and the
// simulator says why; once the line is set right the sensor answers again.
TEST_P(SimulatorLineTest, AnswersOnlyALineSetAsTheSensorSpeaksIt) {
    const LineCase& c = GetParam();
    Options o;
    o.initial.interval = 3;
    TSimLine t(o);
    t.Line().SetLine(c.speed, c.cflags, c.iflags);
    t.Line().ReadFor(150); // data lines already on their way before the change
    t.Line().Send("25d\r");
    if (*c.problem == '\0') {
        EXPECT_EQ(t.Ask("d\r"), "d 25\r\n");
        EXPECT_EQ(t.Sim().FramesNotUnderstood(), 0u);
        EXPECT_EQ(t.Sim().LineProblem(), "");
        return;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (t.Sim().FramesNotUnderstood() < 1 && Clock::now() < deadline)
        t.Line().ReadFor(10);
    EXPECT_EQ(t.Sim().FramesNotUnderstood(), 1u);
    EXPECT_EQ(t.Line().ReadFor(400), "") << "no answer and no data lines";
    EXPECT_EQ(t.Sim().GetSettings().distance, 10);
    EXPECT_TRUE(t.Sim().Frames().empty());
    EXPECT_EQ(t.Sim().LineProblem(), c.problem);

    t.Line().SetLine(B19200);
    EXPECT_EQ(t.Ask("d\r"), "d 10\r\n");
    const auto data = t.Line().ReadLine(2000);
    ASSERT_TRUE(data) << "data lines resume";
    EXPECT_TRUE(IsDataLine(*data)) << EscapeBytes(*data);
}

INSTANTIATE_TEST_SUITE_P(Lines, SimulatorLineTest, ::testing::ValuesIn(LineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimulatorLineTest, ATerminalNobodyHasSetIsNotUnderstood) {
    Simulator sim(QuietOptions());
    sim.Start();
    // Opened as a careless program would, leaving the terminal's own settings.
    const int fd = open(sim.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "d\r", 2), 2);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (sim.FramesNotUnderstood() < 1 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(sim.FramesNotUnderstood(), 1u);
    EXPECT_NE(sim.LineProblem().find("not 19200"), std::string::npos) << sim.LineProblem();
    close(fd);
}

TEST(SimulatorPaceTest, PacedBytesGoAtTheWireRate) {
    Options o;
    o.flood = true;
    o.pace = true;
    TSimLine t(o);
    t.Line().ReadFor(200); // the line settles from its first bytes
    const auto start = Clock::now();
    const std::string bytes = t.Line().ReadFor(1000);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double perSecond = 1e9 / LineWriter::ByteTime.count(); // 1920
    // Never faster than the wire, a few bytes of slack for the clock's edges.
    EXPECT_LE(bytes.size(), perSecond * seconds + 8);
    // A loaded machine may fall behind, but not by this much.
    EXPECT_GE(bytes.size(), perSecond * seconds / 4);

    Options unpaced;
    unpaced.flood = true;
    TSimLine u(unpaced);
    EXPECT_GT(u.Line().ReadFor(300).size(), bytes.size()) << "without --pace it floods";
}

TEST(SimulatorPaceTest, PacedLinesArriveWhole) {
    Options o;
    o.pace = true;
    o.initial.dataOutput = 0;
    TSimLine t(o);
    EXPECT_EQ(t.Ask("d\r"), "d 10\r\n");
    EXPECT_EQ(t.Ask("-250b\r"), "b -250\r\n");
    t.Line().Send("1t\r");
    const auto first = t.Line().ReadLine();
    ASSERT_TRUE(first);
    EXPECT_TRUE(IsDataLine(*first))
        << "without --ack-t the answer is a data line, not " << EscapeBytes(*first);
}

TEST(SimulatorAckTest, StartIsAcknowledgedThenTheDataLinesFollow) {
    Options o = QuietOptions();
    o.ackT = true;
    o.initial.interval = 3;
    TSimLine t(o);
    t.Sim().SetReadings({"42"});
    t.Line().Send("1t\r");
    EXPECT_EQ(t.Line().ReadLine(), "t 1\r\n") << "the first line after 1t";
    EXPECT_EQ(t.Line().ReadLine(), "42\r\n");
    EXPECT_EQ(t.Line().ReadLine(), "42\r\n");
    EXPECT_EQ(t.Sim().GetSettings().dataOutput, 1);
    EXPECT_EQ(t.Ask("0t\r"), "t 0\r\n");
    t.Line().ReadFor(150);
    EXPECT_EQ(t.Line().ReadFor(400), "") << "data output off";
}

} // namespace
