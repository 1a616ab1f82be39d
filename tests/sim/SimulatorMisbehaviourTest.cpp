// The simulator's deliberate faults, seen from the program's end of the line.
#include "tests/sim/SlaveLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace qysim;
using Clock = std::chrono::steady_clock;

namespace {

// A fresh folder under the temp dir, removed with its files at the end.
class TTempFolder {
public:
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and FPath takes the finished name only after the call has succeeded.
    TTempFolder() {
        std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
        pattern += "/qysim-test-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    // Tests declare the folder before the simulator. Locals are destroyed in reverse order, so the
    // simulator has let go of its link and transcript before the folder is deleted.
    ~TTempFolder() { std::system(("rm -rf '" + FPath + "'").c_str()); }
    std::string File(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// string, not an error, so a comparison with the expected text is what exposes it.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SimulatorSilentTest, SilentHearsButChangesAndAnswersNothing) {
    Options o;
    o.initial.interval = 3;
    o.silent = true;
    TSimLine t(o);
    t.Line().Send("d\r");
    // Without this wait, the quiet that follows could simply mean that the frame had not arrived
    // yet.
    ASSERT_TRUE(t.Sim().WaitForFrames(1, 5000)); // it hears the frame...
    EXPECT_EQ(t.Line().ReadFor(500), "");        // ...but neither answers nor sends data
    EXPECT_EQ(t.Sim().DataLinesSent(), 0u);

    // Data output is still on, so data lines may come before the reply; Ask drops them, and the
    // ReadLine after it takes the next one.
    t.Sim().SetSilent(false);
    EXPECT_EQ(t.Ask("d\r"), "d 10\r\n");
    auto data = t.Line().ReadLine();
    ASSERT_TRUE(data);
    EXPECT_TRUE(IsDataLine(*data)) << EscapeBytes(*data);

    // Disconnected, the sensor keeps its settings whatever is sent: nothing is stored, data
    // output is neither stopped nor reset, nothing is calibrated.
    t.Sim().SetSilent(true);
    t.Line().ReadFor(100); // whatever was already on its way
    const Settings before = t.Sim().GetSettings();
    // Two d frames have been recorded by now. Left in the list they would count towards the four
    // awaited below, and the wait could end with two of the new frames still unhandled.
    t.Sim().ClearFrames();
    for (const char* frame : {"0t\r", "25d\r", "r\r", "-7b\r"})
        t.Line().Send(frame);
    ASSERT_TRUE(t.Sim().WaitForFrames(4, 5000));
    EXPECT_EQ(t.Line().ReadFor(300), "");
    EXPECT_EQ(t.Sim().GetSettings(), before);

    t.Sim().SetSilent(false);
    EXPECT_EQ(t.Ask("d\r"), "d 10\r\n");
    data = t.Line().ReadLine();
    ASSERT_TRUE(data) << "data output is still on";
    EXPECT_TRUE(IsDataLine(*data)) << EscapeBytes(*data);
}

TEST(SimulatorDelayTest, AnswersComeLateByTheDelay) {
    Options o = QuietOptions();
    o.replyDelayMs = 600;
    TSimLine t(o);
    // Taken before the frame is sent, so the measured time covers the whole delay. Only a lower
    // bound is checked, which a slow machine cannot break.
    const auto sent = Clock::now();
    EXPECT_EQ(t.Ask("a\r"), "a 300\r\n");
    EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(600));

    // Late answers still keep their order.
    t.Line().Send("d\r12d\rd\r");
    // The first reply must be 10 although 12d came in the same write: each query reports the
    // setting as it stood at its own turn, not as it is when the late reply goes out.
    EXPECT_EQ(t.Line().ReadLine(), "d 10\r\n");
    EXPECT_EQ(t.Line().ReadLine(), "d 12\r\n");
    EXPECT_EQ(t.Line().ReadLine(), "d 12\r\n");

    t.Sim().SetReplyDelayMs(0);
    EXPECT_EQ(t.Ask("e\r"), "e 1\r\n");
}

// Without ackT a start gets no "t 1" line, so its answer is the first data line. The delay must
// neither drop reading 1 nor let reading 2 overtake it.
TEST(SimulatorDelayTest, DelayedStartStillAnswersWithTheFirstDataLine) {
    Options o = QuietOptions();
    o.replyDelayMs = 300;
    TSimLine t(o);
    t.Sim().SetReadings({"1", "2", "3"});
    t.Line().Send("1t\r");
    EXPECT_EQ(t.Line().ReadLine(), "1\r\n");
    EXPECT_EQ(t.Line().ReadLine(), "2\r\n");
}

TEST(SimulatorSplitTest, PiecesReassembleToTheSameLines) {
    Options o = QuietOptions();
    o.splitChunks = true;
    TSimLine t(o);
    std::string expected;
    for (int i = 0; i < 10; ++i) {
        t.Line().Send("-125b\r");
        expected += "b -125\r\n";
    }
    int reads = 0;
    // Returns as soon as all 80 bytes are there; the 5000 ms are only the upper limit. Pieces of
    // at most four bytes make at least 20 of them, so asking for more than 10 reads leaves room
    // for some to be picked up together.
    const std::string got = t.Line().ReadFor(5000, expected.size(), &reads);
    EXPECT_EQ(got, expected);
    // Ten lines of eight bytes in pieces of at most four, with gaps: far more reads than lines.
    EXPECT_GT(reads, 10);
}

TEST(SimulatorSplitTest, SplitDataLinesStillParse) {
    Options o;
    o.initial.interval = 3;
    o.splitChunks = true;
    TSimLine t(o);
    // ReadLine gathers pieces until the LF, so IsDataLine sees a complete line however it was cut
    // up.
    for (int i = 0; i < 5; ++i) {
        auto line = t.Line().ReadLine();
        ASSERT_TRUE(line);
        EXPECT_TRUE(IsDataLine(*line)) << EscapeBytes(*line);
    }
}

TEST(SimulatorGarbageTest, GarbageLineAfterEveryNLines) {
    // Data output is off, so the four answers are the only regular lines and the count of two is
    // predictable.
    Options o = QuietOptions();
    o.garbageEvery = 2;
    TSimLine t(o);
    t.Line().Send("d\rv\ru\re\r");
    const std::vector<std::string> answers = {"d 10\r\n", "v 2\r\n", "u 0\r\n", "e 1\r\n"};
    for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(t.Line().ReadLine(), answers[i]);
        // With garbage after every second line it follows answers 1 and 3, counted from 0: d, v,
        // garbage, u, e, garbage.
        if (i % 2 == 1) {
            auto garbage = t.Line().ReadLine();
            ASSERT_TRUE(garbage);
            // At least three bytes of body plus CR LF. The body itself must hold neither CR nor
            // LF, or the reader would see two lines in place of one.
            EXPECT_GE(garbage->size(), 5u);
            EXPECT_EQ(garbage->substr(garbage->size() - 2), "\r\n");
            const std::string body = garbage->substr(0, garbage->size() - 2);
            EXPECT_EQ(body.find_first_of("\r\n"), std::string::npos) << EscapeBytes(*garbage);
            EXPECT_EQ(std::string("dvuteab").find(body[0]), std::string::npos)
                << "looks like a reply: " << EscapeBytes(*garbage);
        }
    }
}

TEST(SimulatorLongLineTest, EveryNthDataLineIsLongerThan127Bytes) {
    Options o;
    o.initial.interval = 3;
    o.longLineEvery = 3;
    TSimLine t(o);
    t.Sim().SetReadings({"-42"});
    for (int i = 1; i <= 9; ++i) {
        auto line = t.Line().ReadLine();
        ASSERT_TRUE(line);
        ASSERT_TRUE(IsDataLine(*line)) << EscapeBytes(*line);
        if (i % 3 == 0) {
            // The two bytes taken off are CR LF, so the number alone exceeds 127 characters. Since
            // it is all digits after the sign and still reads as -42, the filling can only be
            // zeros between the minus and the 42.
            EXPECT_GT(line->size() - 2, 127u);
            // Still the same reading for a reader that takes the whole line.
            EXPECT_EQ(std::stoi(*line), -42);
        } else {
            EXPECT_EQ(*line, "-42\r\n");
        }
    }
}

TEST(SimulatorFloodTest, DataLinesComeAsFastAsTheyAreRead) {
    Options o;
    o.initial.interval = 0; // 1000 ms: without the flood 300 lines would take minutes
    o.flood = true;
    TSimLine t(o);
    for (int i = 0; i < 300; ++i) {
        auto line = t.Line().ReadLine(5000);
        ASSERT_TRUE(line) << "line " << i;
        ASSERT_TRUE(IsDataLine(*line)) << EscapeBytes(*line);
    }
    // Queries are still answered between the data lines.
    EXPECT_EQ(t.Ask("d\r"), "d 10\r\n");
}

TEST(SimulatorFullLineTest, ReadingsMadeWhileNobodyReadsAreLostNotPiledUp) {
    TSimLine t(QuietOptions());
    std::vector<std::string> readings;
    for (int i = 0; i < 1000; ++i)
        readings.push_back(std::to_string(i));
    // The readings count up from 0, so the first one to arrive tells how many went before it: a 7
    // would mean that 0 to 6 were lost. They are set while data output is off, so that none is
    // used up early.
    t.Sim().SetReadings(readings);
    // Far more than the terminal buffers: the line stays full while the test does not read.
    const std::string blob(300000, 'x');
    // Must go in before data output is turned on, so that the line is already full when the first
    // reading falls due.
    t.Sim().Inject(blob + "\r\n");
    // SetSettings takes a complete set, so the current one is read and only two fields are
    // changed.
    Settings s = t.Sim().GetSettings();
    s.dataOutput = 1;
    s.interval = 3;
    t.Sim().SetSettings(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // A reading that could not be written must not be counted as sent.
    EXPECT_EQ(t.Sim().DataLinesSent(), 0u);

    auto line = t.Line().ReadLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, blob + "\r\n");
    auto first = t.Line().ReadLine();
    ASSERT_TRUE(first && IsDataLine(*first)) << (first ? EscapeBytes(*first) : "none");
    // About ten readings went by unheard; a queue would start again at 0.
    EXPECT_GE(std::stoi(*first), 3);
}

TEST(SimulatorHangupTest, LineIsClosedAfterTheTime) {
    Options o = QuietOptions();
    o.hangupAfterMs = 300;
    TSimLine t(o);
    // The query has to get through before the 300 ms are up; it shows that the line worked before
    // it was closed.
    EXPECT_EQ(t.Ask("d\r"), "d 10\r\n");
    EXPECT_TRUE(t.Line().WaitHangup(5000));
}

// Pulled and plugged in again: the link goes with the old terminal and comes back pointing at a
// new one, which answers with the settings the sensor had; with a hang-up time the cycle repeats.
TEST(SimulatorHangupTest, ReappearsUnderTheSameLinkKeepingTheSettings) {
    TTempFolder dir;
    Options o = QuietOptions();
    o.linkPath = dir.File("by-id-link");
    o.hangupAfterMs = 300;
    o.reappearAfterMs = 400;
    TSimLine t(o);
    // Kept only to show that the first terminal had a path. It is not compared with the second,
    // because the kernel may give out the same terminal number again.
    const std::string first = t.Sim().SlavePath();
    EXPECT_EQ(t.Ask("25d\r"), "d 25\r\n");
    ASSERT_TRUE(t.Line().WaitHangup(5000));
    struct stat st {};
    // lstat looks at the link itself. stat would follow it and also fail on a link left dangling,
    // which is just the case to be caught.
    EXPECT_NE(lstat(o.linkPath.c_str(), &st), 0) << "the link outlived its terminal";

    const auto back = Clock::now() + std::chrono::seconds(5);
    // Waits for the second appearance, the first being the start itself. From then on the checks
    // below have about 300 ms until the next hang-up.
    while (t.Sim().Appearances() < 2 && Clock::now() < back)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(t.Sim().Appearances(), 2u);
    const std::string second = t.Sim().SlavePath();
    ASSERT_FALSE(second.empty());
    char target[256] = {};
    // readlink does not terminate the string: the zeroed array and the one byte held back do.
    ASSERT_GT(readlink(o.linkPath.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), second);
    TSlaveLine again(o.linkPath);
    again.SetLine(B19200);
    // Asks without setting anything, so a 25 can only come from the value stored before the
    // hang-up; a sensor back at its defaults would say 10.
    again.Send("d\r");
    auto answer = again.ReadLine();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "d 25\r\n");
    EXPECT_TRUE(again.WaitHangup(5000));
    EXPECT_NE(first, "");
}

TEST(SimulatorHangupTest, HangUpOnRequestStaysDownWithoutAReappearTime) {
    Options o = QuietOptions();
    TSimLine t(o);
    t.Sim().HangUp();
    EXPECT_TRUE(t.Line().WaitHangup(5000));
    // Gives a simulator that wrongly comes back the time to do so before the count and the path
    // are checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(t.Sim().Appearances(), 1u);
    EXPECT_EQ(t.Sim().SlavePath(), "");
}

TEST(SimulatorTranscriptTest, HoldsEveryFrameByteForByte) {
    TTempFolder dir;
    Options o = QuietOptions();
    o.transcriptPath = dir.File("frames.txt");
    // The last frame holds a NUL, so its length of 6 is given: 01, ff, backslash, x, 00, CR.
    // Without it the string would end at the NUL. An LF after a CR belongs to the next frame, as
    // in the third one.
    const std::vector<std::string> frames = {"d\r", "2\n5d\r", "\n0t\r",
                                             std::string("\x01\xff\\x\0\r", 6)};
    {
        TSimLine t(o);
        std::string all;
        for (const auto& f : frames)
            all += f;
        t.Line().Send(all);
        // All four frames must be counted before Stop, which closes the line and could cut off
        // those still on their way.
        ASSERT_TRUE(t.Sim().WaitForFrames(frames.size(), 5000));
        t.Sim().Stop();
    }
    std::istringstream text(ReadFile(o.transcriptPath));
    std::string line;
    // Below any valid stamp, so a first frame at 0.000000 passes.
    double last = -1;
    for (const auto& f : frames) {
        ASSERT_TRUE(std::getline(text, line));
        // Only the first blank separates the stamp from the frame, so a blank within the frame
        // would do no harm.
        const size_t blank = line.find(' ');
        ASSERT_NE(blank, std::string::npos) << line;
        const std::string stamp = line.substr(0, blank);
        const size_t dot = stamp.find('.');
        ASSERT_NE(dot, std::string::npos) << line;
        // For "0.123456" that is 8 - 1 - 1 = 6 digits.
        EXPECT_EQ(stamp.size() - dot - 1, 6u) << "microseconds: " << line;
        const double seconds = std::stod(stamp);
        // Equal stamps are allowed, since frames sent in one write may be handled within the same
        // microsecond.
        EXPECT_GE(seconds, last);
        last = seconds;
        EXPECT_EQ(line.substr(blank + 1), EscapeBytes(f));
    }
    EXPECT_FALSE(std::getline(text, line)) << "extra: " << line;
}

TEST(SimulatorStartTest, UnwritableTranscriptFailsTheStart) {
    TTempFolder dir;
    Options o;
    // The folder "missing" does not exist, so the file cannot be created. The constructor stands
    // outside the check: the failure has to come from Start.
    o.transcriptPath = dir.File("missing/frames.txt");
    Simulator sim(o);
    EXPECT_THROW(sim.Start(), std::runtime_error);
}

TEST(SimulatorLinkTest, LinkIsMadeReplacedAndRemoved) {
    TTempFolder dir;
    const std::string link = dir.File("sensor");
    // A dangling link from an earlier run is in the way; Start has to replace it.
    ASSERT_EQ(symlink("/nonexistent/old", link.c_str()), 0);
    Options o = QuietOptions();
    o.linkPath = link;
    {
        Simulator sim(o);
        sim.Start();
        char target[256] = {};
        ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(std::string(target), sim.SlavePath());
        TSlaveLine line(link); // the program may open the link as its port
        line.Send("d\r");
        EXPECT_EQ(line.ReadLine(), "d 10\r\n");
    }
    // Stop was not called: leaving the block destroyed the simulator, and that alone must remove
    // the link.
    struct stat st {};
    EXPECT_NE(lstat(link.c_str(), &st), 0) << "link left behind";
}

TEST(SimulatorLinkTest, RegularFileIsNeverReplaced) {
    TTempFolder dir;
    const std::string path = dir.File("sensor");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // Start meets the file.
    std::ofstream(path) << "keep me";
    Options o;
    o.linkPath = path;
    Simulator sim(o);
    EXPECT_THROW(sim.Start(), std::runtime_error);
    // Stopping after a failed start must leave the file alone too, since the simulator never made
    // a link there.
    sim.Stop();
    EXPECT_EQ(ReadFile(path), "keep me");
}

TEST(SimulatorLinkTest, LinkRetargetedMeanwhileIsNotRemoved) {
    TTempFolder dir;
    const std::string link = dir.File("sensor");
    Options o = QuietOptions();
    o.linkPath = link;
    Simulator sim(o);
    sim.Start();
    // Another simulator took the name over; stopping this one must not take it away.
    ASSERT_EQ(unlink(link.c_str()), 0);
    // The name stays the same and only the target changes, so the target is all that tells the new
    // owner's link from the old one.
    ASSERT_EQ(symlink("/dev/null", link.c_str()), 0);
    sim.Stop();
    char target[256] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), "/dev/null");
}

} // namespace
