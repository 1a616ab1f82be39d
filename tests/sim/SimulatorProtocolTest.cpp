// The simulator answering frames through a real pseudo-terminal, as the program's port sees it.
#include "tests/sim/SlaveLine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <ostream>
#include <thread>

using namespace qysim;
using Clock = std::chrono::steady_clock;

namespace {

// The values are positional: distance, interval, mode, data output, range check, upper and lower,
// as the replies d 25, v 3, u 2, t 0, e 0, a -125 and b -400 show. Reordering the fields of
// Settings would silently change these tests.
Options NonDefaultQuiet() {
    Options o = QuietOptions();
    o.initial = Settings{25, 3, 2, 0, 0, -125, -400};
    return o;
}

TEST(SimulatorQueryTest, EachQueryRepliesWithItsSetting) {
    TSimLine t(NonDefaultQuiet());
    EXPECT_EQ(t.Ask("d\r"), "d 25\r\n");
    EXPECT_EQ(t.Ask("v\r"), "v 3\r\n");
    EXPECT_EQ(t.Ask("u\r"), "u 2\r\n");
    EXPECT_EQ(t.Ask("t\r"), "t 0\r\n");
    EXPECT_EQ(t.Ask("e\r"), "e 0\r\n");
    EXPECT_EQ(t.Ask("a\r"), "a -125\r\n");
    EXPECT_EQ(t.Ask("b\r"), "b -400\r\n");
    // LF is ignored wherever it stands, so CR LF frames are answered alike.
    EXPECT_EQ(t.Ask("\nd\r\n"), "d 25\r\n");
}

TEST(SimulatorQueryTest, SeveralFramesInOneWriteAreAnsweredInOrder) {
    TSimLine t(QuietOptions());
    // Sent in one write and read line by line, not through Ask, so that the order of the replies
    // is checked as well.
    t.Line().Send("d\rv\ra\r");
    EXPECT_EQ(t.Line().ReadLine(), "d 10\r\n");
    EXPECT_EQ(t.Line().ReadLine(), "v 2\r\n");
    EXPECT_EQ(t.Line().ReadLine(), "a 300\r\n");
}

struct StoreCase {
    std::string frame;
    std::string ack;
    // A pointer to member lets one test body check whichever setting the case is about.
    int Settings::*field;
    int value;
};

// How a failing case and the test list show it: "\"25d\\r\" -> \"d 25\\r\\n\", stores 25".
void PrintTo(const StoreCase& c, std::ostream* out) {
    *out << '"' << EscapeBytes(c.frame) << "\" -> \"" << EscapeBytes(c.ack) << "\", stores "
         << c.value;
}

class SimulatorStoreTest : public ::testing::TestWithParam<StoreCase> {};

TEST_P(SimulatorStoreTest, StoresAndAcknowledgesWithExactlyOneLine) {
    const StoreCase& c = GetParam();
    TSimLine t(QuietOptions());
    t.Line().Send(c.frame);
    // The query sent right after must be answered by the very next line after the ack.
    t.Line().Send(std::string(1, c.ack[0]) + "\r");
    // The query letter is the first letter of the ack. For "25d\r" the query is "d\r" and both
    // lines read "d 25": the first acknowledges the store, the second reads the setting back.
    EXPECT_EQ(t.Line().ReadLine(), c.ack);
    EXPECT_EQ(t.Line().ReadLine(), c.ack);
    EXPECT_EQ(t.Sim().GetSettings().*(c.field), c.value);
}

INSTANTIATE_TEST_SUITE_P(Settings, SimulatorStoreTest,
                         ::testing::Values(StoreCase{"2u\r", "u 2\r\n", &Settings::mode, 2},
                                           StoreCase{"25d\r", "d 25\r\n", &Settings::distance, 25},
                                           StoreCase{"5d\r", "d 5\r\n", &Settings::distance, 5},
                                           StoreCase{"3v\r", "v 3\r\n", &Settings::interval, 3},
                                           StoreCase{"-125b\r", "b -125\r\n", &Settings::lower,
                                                     -125},
                                           StoreCase{"123a\r", "a 123\r\n", &Settings::upper, 123},
                                           StoreCase{"000a\r", "a 0\r\n", &Settings::upper, 0},
                                           StoreCase{"0e\r", "e 0\r\n", &Settings::rangeCheck, 0},
                                           StoreCase{"1e\r", "e 1\r\n", &Settings::rangeCheck, 1}),
                         [](const ::testing::TestParamInfo<StoreCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // frame is spelled out: "-125b\r" at index 4 becomes m125bCR_4.
                             return CaseName(info.param.frame, info.index);
                         });

TEST(SimulatorDataTest, StopEndsDataLinesAndAnswersTAfterThem) {
    Options o;
    o.initial.interval = 3;
    TSimLine t(o);
    auto first = t.Line().ReadLine();
    ASSERT_TRUE(first && IsDataLine(*first));

    t.Line().Send("0t\r");
    std::optional<std::string> line;
    // Data lines already on their way when the stop arrives are passed over. The loop also ends
    // when no line comes in time, which the assertion after it catches.
    while ((line = t.Line().ReadLine()) && IsDataLine(*line)) {
    }
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "t 0\r\n");
    EXPECT_EQ(t.Sim().GetSettings().dataOutput, 0);
    // Nothing more between the stop's answer and the next query's reply.
    t.Line().Send("v\r");
    EXPECT_EQ(t.Line().ReadLine(), "v 3\r\n");
    // Noted after the stop's answer. At interval 3 several lines would fall due within the 300 ms
    // below, so an unchanged count means that output has really stopped.
    const uint64_t sent = t.Sim().DataLinesSent();
    EXPECT_EQ(t.Line().ReadFor(300), "");
    EXPECT_EQ(t.Sim().DataLinesSent(), sent);
}

TEST(SimulatorDataTest, StartAnswersWithADataLineThenLinesFollowAtTheInterval) {
    Options o = QuietOptions();
    o.initial.interval = 2; // 200 ms
    // The mutex and the list are declared before the simulator, so they outlive it and its
    // callback.
    std::mutex mutex;
    std::vector<Clock::time_point> times;
    Simulator* simPtr = nullptr;
    // TSimLine would start the simulator in its constructor; here the callback has to be in place
    // before Start.
    auto sim = std::make_unique<Simulator>(o);
    simPtr = sim.get();
    // Runs while the test is waiting on the line, outside the test's own flow, so the list is
    // touched only under the mutex.
    sim->OnDataLine = [&](const std::string&, Clock::time_point at) {
        std::lock_guard<std::mutex> lock(mutex);
        times.push_back(at);
    };
    sim->Start();
    TSlaveLine line(simPtr->SlavePath());
    // 300 ms is longer than the 200 ms interval, so a line sent by itself would show up.
    EXPECT_EQ(line.ReadFor(300), ""); // data output off: nothing comes by itself

    line.Send("1t\r");
    auto answer = line.ReadLine();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(IsDataLine(*answer)) << EscapeBytes(*answer);
    EXPECT_EQ(sim->GetSettings().dataOutput, 1);
    // Five more lines after the answer make six times, and so five gaps to measure.
    for (int i = 0; i < 5; ++i) {
        auto next = line.ReadLine();
        ASSERT_TRUE(next) << "data line " << i;
        EXPECT_TRUE(IsDataLine(*next)) << EscapeBytes(*next);
    }
    // The simulator counts and reports a line just after writing it: the reader may be ahead.
    const auto noted = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return times.size() >= 6u;
    };
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (!noted() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(sim->DataLinesSent(), 6u);
    // noted takes this mutex itself, so it must not be called from here on. The lock is the last
    // local and is released before the simulator is destroyed, so a callback still waiting for it
    // can finish.
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_GE(times.size(), 6u);
    // Roughly the interval: five gaps of 200 ms cannot be squeezed below a third of that.
    EXPECT_GE(times[5] - times[0], std::chrono::milliseconds(5 * 200 / 3));
}

TEST(SimulatorDataTest, ScriptedReadingsCycleAndEmptyRestoresTheWave) {
    TSimLine t(QuietOptions());
    t.Sim().SetReadings({"12", "-999", "-5"});
    t.Line().Send("1t\r");
    EXPECT_EQ(t.Line().ReadLine(), "12\r\n");
    EXPECT_EQ(t.Line().ReadLine(), "-999\r\n");
    EXPECT_EQ(t.Line().ReadLine(), "-5\r\n");
    // The fourth reading is the first one again: the script starts over at its end.
    EXPECT_EQ(t.Line().ReadLine(), "12\r\n");
    t.Sim().SetReadings({});
    // The wave never repeats a fixed script of four; a data line of its own comes within a few.
    bool waveLine = false;
    // Several tries are needed, since a scripted line may still be on its way and the wave may
    // itself pass through one of the three values.
    for (int i = 0; i < 8 && !waveLine; ++i) {
        auto l = t.Line().ReadLine();
        ASSERT_TRUE(l && IsDataLine(*l));
        waveLine = *l != "12\r\n" && *l != "-999\r\n" && *l != "-5\r\n";
    }
    EXPECT_TRUE(waveLine);
}

TEST(SimulatorControlTest, CalibrateAndResetGiveNoAnswerAndResetRestoresDefaults) {
    TSimLine t(NonDefaultQuiet());
    t.Line().Send("z\r");
    // The query serves as a marker. With data output off, its reply being the very next line
    // proves that the calibration sent nothing.
    t.Line().Send("u\r");
    EXPECT_EQ(t.Line().ReadLine(), "u 2\r\n"); // nothing came for the calibration
    EXPECT_EQ(t.Sim().GetSettings(), NonDefaultQuiet().initial);

    t.Line().Send("r\r");
    t.Line().Send("d\r");
    // The defaults turn data output on, so data lines may come; nothing else may.
    std::optional<std::string> line;
    while ((line = t.Line().ReadLine()) && IsDataLine(*line)) {
    }
    // A missing line compares unequal as well, so a timeout fails here. The reply to a query sent
    // after the reset also shows that the reset has been handled before the settings are read.
    EXPECT_EQ(line, "d 10\r\n");
    EXPECT_EQ(t.Sim().GetSettings(), Settings{});
    auto data = t.Line().ReadLine();
    ASSERT_TRUE(data);
    EXPECT_TRUE(IsDataLine(*data)) << EscapeBytes(*data);
}

TEST(SimulatorControlTest, UnknownFramesGetNoAnswerAndChangeNothing) {
    TSimLine t(NonDefaultQuiet());
    // The last literal is written in two parts because a hex escape takes in every hex digit after
    // it: "\x03d" would be a single character.
    for (const char* frame : {"x\r", "D\r", "\r", "5z\r", "1r\r", "2t\r", "1-2d\r", "99999d\r",
                              "\x03"
                              "d\r"})
        t.Line().Send(frame);
    // Its reply must be the first line to come, which shows that none of the nine frames before it
    // was answered.
    t.Line().Send("b\r");
    EXPECT_EQ(t.Line().ReadLine(), "b -400\r\n");
    EXPECT_EQ(t.Sim().GetSettings(), NonDefaultQuiet().initial);
    // Nine unknown frames and the query: even a lone CR is recorded as a frame, understood or not.
    EXPECT_EQ(t.Sim().Frames().size(), 10u);
}

TEST(SimulatorControlTest, SettersTakeEffectAtOnce) {
    TSimLine t(QuietOptions());
    Settings s;
    s.distance = 42;
    s.dataOutput = 0;
    // Replaces all the settings at once, so s carries dataOutput 0 to keep the line quiet for the
    // query.
    t.Sim().SetSettings(s);
    EXPECT_EQ(t.Ask("d\r"), "d 42\r\n");

    t.Sim().SetReadings({"7"});
    s.dataOutput = 1;
    s.interval = 3;
    t.Sim().SetSettings(s);
    EXPECT_EQ(t.Line().ReadLine(), "7\r\n");

    t.Sim().Inject("xyz\r\n");
    std::optional<std::string> line;
    // Readings sent before the injected text are skipped; the text must then arrive as a line of
    // its own, not mixed into a reading.
    while ((line = t.Line().ReadLine()) && *line == "7\r\n") {
    }
    EXPECT_EQ(line, "xyz\r\n");
}

TEST(SimulatorControlTest, PortCanBeClosedAndReopened) {
    Simulator sim(QuietOptions());
    sim.Start();
    // Each round's line is closed at the end of the loop body, so the simulator has to get through
    // the times when nobody holds the terminal open and still answer the next opener.
    for (int round = 0; round < 3; ++round) {
        TSlaveLine line(sim.SlavePath());
        line.Send("25d\r");
        EXPECT_EQ(line.ReadLine(), "d 25\r\n") << "round " << round;
    }
    EXPECT_EQ(sim.Frames().size(), 3u);
}

TEST(SimulatorControlTest, FramesAreRecordedWithTimesAndCanBeCleared) {
    TSimLine t(QuietOptions());
    // A CR ends a frame, so this makes "d\r" and "2\n5d\r" and leaves "\n0t" waiting. The LF stays
    // in the record but is ignored when the frame is read, so the second one stores 25.
    t.Line().Send("d\r2\n5d\r\n0t");
    ASSERT_TRUE(t.Sim().WaitForFrames(2, 5000));
    EXPECT_FALSE(t.Sim().WaitForFrames(3, 200)); // "0t" has no CR yet
    t.Line().Send("\r");
    ASSERT_TRUE(t.Sim().WaitForFrames(3, 5000));
    const auto frames = t.Sim().Frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].bytes, "d\r");
    EXPECT_EQ(frames[1].bytes, "2\n5d\r");
    EXPECT_EQ(frames[2].bytes, "\n0t\r");
    EXPECT_GE(frames[0].seconds, 0);
    // The first two frames came in one write and may share a time. The third was sent only after
    // the failed 200 ms wait, so its time must be strictly later.
    EXPECT_LE(frames[0].seconds, frames[1].seconds);
    EXPECT_LT(frames[1].seconds, frames[2].seconds);
    // The settings of a counted frame are already stored.
    EXPECT_EQ(t.Sim().GetSettings().distance, 25);

    t.Sim().ClearFrames();
    EXPECT_TRUE(t.Sim().Frames().empty());
    t.Line().Send("v\r");
    ASSERT_TRUE(t.Sim().WaitForFrames(1, 5000));
    EXPECT_EQ(t.Sim().Frames()[0].bytes, "v\r");
}

TEST(SimulatorLifeTest, StopClosesTheLineAndIsSafeTwice) {
    Simulator sim(QuietOptions());
    EXPECT_NO_THROW(sim.Stop()); // never started
    sim.Start();
    // A second Start is refused, and the running simulator must stay usable: the line is opened
    // right after it.
    EXPECT_THROW(sim.Start(), std::logic_error);
    TSlaveLine line(sim.SlavePath());
    sim.Stop();
    EXPECT_TRUE(line.WaitHangup(5000));
    sim.Stop();
}

} // namespace
