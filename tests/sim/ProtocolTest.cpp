// Frame reading and the answer each frame gets, without a terminal.
#include "sim/Protocol.h"
#include "tests/sim/SlaveLine.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace qysim;

namespace {

// One frame and the command it must parse to. For Unknown the letter and value are mere fillers
// that the test doesn't compare.
struct FrameCase {
    std::string frame;
    CommandKind kind;
    char letter;
    // Nonzero only for stores. The digit of "0t\r" and "1t\r" goes into the kind, StopData or
    // StartData, and the value stays 0.
    int value;
};

// How a failing case and the test list show it: "\"25d\\r\" -> Store d 25".
void PrintTo(const FrameCase& c, std::ostream* out) {
    // Indexed by the numeric value of the kind, so the names must stand in the order of
    // CommandKind's enumerators, and a new kind needs its name here too.
    static const char* const kinds[] = {"Query",     "Store", "StartData", "StopData",
                                        "Calibrate", "Reset", "Unknown"};
    *out << '"' << EscapeBytes(c.frame) << "\" -> " << kinds[static_cast<int>(c.kind)];
    if (c.kind != CommandKind::Unknown)
        *out << ' ' << c.letter;
    if (c.kind == CommandKind::Store)
        *out << ' ' << c.value;
}

class ParseFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ParseFrameTest, ReadsLetterAndValue) {
    const FrameCase& c = GetParam();
    const Command command = ParseFrame(c.frame);
    EXPECT_EQ(command.kind, c.kind) << EscapeBytes(c.frame);
    if (c.kind != CommandKind::Unknown) {
        EXPECT_EQ(command.letter, c.letter) << EscapeBytes(c.frame);
        EXPECT_EQ(command.value, c.value) << EscapeBytes(c.frame);
    }
}

// Line feeds are ignored wherever they stand, so "2\n5d\r" stores 25. The value must fit in 16
// bits: -32768 is taken, while 32768 makes the frame Unknown and isn't wrapped. z and r accept no
// digits, and t only 0 or 1. The literal with \x03 is split in two because a hex escape takes in
// every hex digit that follows, and the letter d is one.
INSTANTIATE_TEST_SUITE_P(Frames, ParseFrameTest,
                         ::testing::Values(FrameCase{"d\r", CommandKind::Query, 'd', 0},
                                           FrameCase{"b\r", CommandKind::Query, 'b', 0},
                                           FrameCase{"\nt\r", CommandKind::Query, 't', 0},
                                           FrameCase{"25d\r", CommandKind::Store, 'd', 25},
                                           FrameCase{"2\n5d\r", CommandKind::Store, 'd', 25},
                                           FrameCase{"-125b\r", CommandKind::Store, 'b', -125},
                                           FrameCase{"000a\r", CommandKind::Store, 'a', 0},
                                           FrameCase{"-32768a\r", CommandKind::Store, 'a', -32768},
                                           FrameCase{"0t\r", CommandKind::StopData, 't', 0},
                                           FrameCase{"1t\r", CommandKind::StartData, 't', 0},
                                           FrameCase{"z\r", CommandKind::Calibrate, 'z', 0},
                                           FrameCase{"r\r", CommandKind::Reset, 'r', 0},
                                           // No answer for anything else.
                                           FrameCase{"\r", CommandKind::Unknown, 0, 0},
                                           FrameCase{"d", CommandKind::Unknown, 0, 0},
                                           FrameCase{"x\r", CommandKind::Unknown, 0, 0},
                                           FrameCase{"D\r", CommandKind::Unknown, 0, 0},
                                           FrameCase{"5z\r", CommandKind::Unknown, 0, 0},
                                           FrameCase{"1r\r", CommandKind::Unknown, 0, 0},
                                           FrameCase{"2t\r", CommandKind::Unknown, 0, 0},
                                           FrameCase{"-d\r", CommandKind::Unknown, 0, 0},
                                           FrameCase{"1-2d\r", CommandKind::Unknown, 0, 0},
                                           FrameCase{"Ad\r", CommandKind::Unknown, 0, 0},
                                           FrameCase{"32768a\r", CommandKind::Unknown, 0, 0},
                                           FrameCase{"d \r", CommandKind::Unknown, 0, 0},
                                           FrameCase{"\x03"
                                                     "d\r",
                                                     CommandKind::Unknown, 0, 0}),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                             // The index goes along with the frame because test names within a
                             // suite must be unique.
                             return CaseName(info.param.frame, info.index);
                         });

TEST(FrameSplitterTest, CutsAtCrAndKeepsEveryByte) {
    FrameSplitter splitter;
    // No CR yet, so the byte is held back and opens the first frame of the next call.
    EXPECT_TRUE(splitter.Feed("2", 1).empty());
    const std::string rest = "5d\r\nd\r0t";
    const auto frames = splitter.Feed(rest.data(), rest.size());
    // The chunk completes two frames. The line feed after the first CR isn't dropped but leads the
    // second frame, and "0t" waits for the CR fed below.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], "25d\r");
    EXPECT_EQ(frames[1], "\nd\r");
    const auto last = splitter.Feed("\r", 1);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0], "0t\r");
}

TEST(FrameSplitterTest, EndlessRunWithoutCrIsCutOff) {
    FrameSplitter splitter;
    // Ten bytes over the limit: the first MaxFrameBytes come out as a frame without a CR, and the
    // other ten stay in the splitter.
    const std::string run(FrameSplitter::MaxFrameBytes + 10, 'x');
    const auto frames = splitter.Feed(run.data(), run.size());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), FrameSplitter::MaxFrameBytes);
    const auto next = splitter.Feed("d\r", 2);
    ASSERT_EQ(next.size(), 1u);
    // The ten held bytes are not thrown away, so the query behind them arrives as part of a
    // 12-byte frame.
    EXPECT_EQ(next[0], std::string(10, 'x') + "d\r");
}

TEST(RespondTest, QueriesReportAndStoresAcknowledge) {
    Settings s;
    // Set directly, not through a store frame, so the reply to "a\r" must come from the settings
    // themselves.
    s.upper = -125;
    EXPECT_EQ(Respond(s, ParseFrame("a\r")).line, "a -125\r\n");
    EXPECT_EQ(Respond(s, ParseFrame("d\r")).line, "d 10\r\n");

    const Response stored = Respond(s, ParseFrame("25d\r"));
    EXPECT_EQ(stored.kind, Response::Kind::Answer);
    EXPECT_EQ(stored.line, "d 25\r\n");
    // Respond changes the settings passed to it, which is why the query that follows reports 25
    // and no longer 10.
    EXPECT_EQ(s.distance, 25);
    EXPECT_EQ(Respond(s, ParseFrame("d\r")).line, "d 25\r\n");
}

TEST(RespondTest, DataOutputFramesSwitchAndResetRestoresDefaults) {
    Settings s;
    const Response stop = Respond(s, ParseFrame("0t\r"));
    EXPECT_EQ(stop.line, "t 0\r\n");
    EXPECT_EQ(s.dataOutput, 0);
    // Starting data output has a kind of its own, while the plain stores above get Answer.
    EXPECT_EQ(Respond(s, ParseFrame("1t\r")).kind, Response::Kind::AnswerWithData);
    EXPECT_EQ(s.dataOutput, 1);

    // Settings unlike the defaults, for instance distance 5 against 10, so that calibrating can be
    // seen to keep them and the reset to replace them.
    s = Settings{5, 3, 2, 0, 0, 12, -12};
    EXPECT_EQ(Respond(s, ParseFrame("z\r")).kind, Response::Kind::Calibrate);
    EXPECT_EQ(s, (Settings{5, 3, 2, 0, 0, 12, -12}));
    // A reset gets no answer, just like the unknown "q\r" below. Only the changed settings show
    // that it was carried out.
    EXPECT_EQ(Respond(s, ParseFrame("r\r")).kind, Response::Kind::None);
    EXPECT_EQ(s, Settings{});
    EXPECT_EQ(Respond(s, ParseFrame("q\r")).kind, Response::Kind::None);
}

TEST(IntervalMsTest, TableAndOffTable) {
    EXPECT_EQ(IntervalMs(0), 1000);
    EXPECT_EQ(IntervalMs(1), 500);
    EXPECT_EQ(IntervalMs(2), 200);
    EXPECT_EQ(IntervalMs(3), 100);
    // Indexes on either side of the table's 0 to 3 fall back to 1000 ms, the same as index 0.
    EXPECT_EQ(IntervalMs(4), 1000);
    EXPECT_EQ(IntervalMs(-1), 1000);
}

TEST(EscapeBytesTest, PrintableStaysAndTheRestIsEscaped) {
    EXPECT_EQ(EscapeBytes("0t\r"), "0t\\r");
    EXPECT_EQ(EscapeBytes("\nd\r"), "\\nd\\r");
    // The length is given because the leading zero byte would otherwise end the string at once.
    // Each escaped byte takes exactly two upper-case hex digits, even 0xFF, which is negative
    // where char is signed.
    EXPECT_EQ(EscapeBytes(std::string("\x00\x7f\xff", 3)), "\\x00\\x7F\\xFF");
    // A backslash is doubled, so an escaped text never reads as another byte sequence.
    EXPECT_EQ(EscapeBytes("a\\r"), "a\\\\r");
    // Space and tilde are the two ends of the printable ASCII range, and 0x7F above is the first
    // byte past it.
    EXPECT_EQ(EscapeBytes(" -~"), " -~");
}

} // namespace
