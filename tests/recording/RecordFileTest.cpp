// The file under a recording: whole lines only, through a crash, a full disk and a sync pace
// the test's clock sets.
#include "recording/RecordFile.h"
#include "recording/Recorder.h"
#include "recording/RecordingMenu.h"
#include "tests/platform/ChildProcess.h"
#include "tests/recording/RecordingSupport.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char* const Header = "time,raw,volts,text,state,distance,mode";

// Every line of the file must be the header or the n-th reading's line, in order.
void ExpectPrefixOfRun(const std::vector<std::string>& lines) {
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], Header);
    const TCsvFormat csv;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string expected = csv.Line(NthReading(int(i - 1)));
        ASSERT_EQ(lines[i] + "\n", expected) << "line " << i;
    }
}
} // namespace

TEST(RecordFile, SyncsAtMostOnceASecondByItsClock) {
    TTempDir dir(false);
    std::chrono::steady_clock::time_point now{};
    TRecordFile file([&now] { return now; });
    ASSERT_TRUE(file.Open(dir.File("a.csv"), "h\n")) << file.Error();
    EXPECT_EQ(file.Syncs(), 0);
    // Ten lines a second for three seconds: one sync per second, not one per line.
    for (int i = 0; i < 30; ++i) {
        now += std::chrono::milliseconds(100);
        ASSERT_TRUE(file.Append("line " + std::to_string(i) + "\n"));
        EXPECT_LE(file.Syncs(), (i + 1) / 10) << i;
    }
    EXPECT_EQ(file.Syncs(), 3);
    // A line after a long pause syncs at once.
    now += std::chrono::seconds(5);
    ASSERT_TRUE(file.Append("late\n"));
    EXPECT_EQ(file.Syncs(), 4);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(file.Syncs(), 5); // the close flushes what is left
    std::string expected = "h\n";
    for (int i = 0; i < 30; ++i)
        expected += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(ReadFileBytes(dir.File("a.csv")), expected + "late\n");
}

TEST(RecordFile, FileThatCannotBeCreatedTellsWhy) {
    TTempDir dir(false);
    TReadingStream stream;
    TRecorder recorder(stream, std::make_unique<TCsvFormat>());
    TRecordFailure failure;
    const std::string path = dir.File("no such folder/run.csv");
    EXPECT_FALSE(recorder.Start(path, &failure));
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_EQ(RecordFailureText(failure),
              "Cannot record to " + path + ": No such file or directory");
    stream.Emit(NthReading(0)); // nothing to write to, and no failure to report
}

// A recording started on a named pipe must not freeze the window in open() when nobody reads
// it; with a reader, the lines reach it.
TEST(RecordFile, NamedPipeWithoutAReaderIsRefusedAtOnceAndWithOneIsWritten) {
    TTempDir dir(false);
    const std::string fifo = dir.File("pipe.csv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    for (const auto mode : {TRecordFile::TOpenMode::Empty, TRecordFile::TOpenMode::Append}) {
        TRecordFile file;
        EXPECT_FALSE(file.Open(fifo, "h\n", mode));
        EXPECT_EQ(file.Error(), std::strerror(ENXIO));
    }
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    TRecordFile file;
    ASSERT_TRUE(file.Open(fifo, "h\n")) << file.Error();
    ASSERT_TRUE(file.Append("line\n"));
    char buffer[32] = {};
    EXPECT_EQ(std::string(buffer, std::size_t(std::max<ssize_t>(0, ::read(reader, buffer, 31)))),
              "h\nline\n");
    file.Close();
    ::close(reader);
}

TEST(RecordFile, RecordingStartsAnewAndEmptiesTheFile) {
    TFixedZone zone("UTC0");
    TTempDir dir(false);
    WriteFileBytes(dir.File("run.csv"), "old contents that are much longer than a header\n");
    TReadingStream stream;
    TRecorder recorder(stream, std::make_unique<TCsvFormat>());
    TRecordFailure failure;
    ASSERT_TRUE(recorder.Start(dir.File("run.csv"), &failure)) << RecordFailureText(failure);
    stream.Emit(NthReading(0));
    ASSERT_TRUE(recorder.Stop(&failure)) << RecordFailureText(failure);
    stream.Emit(NthReading(1)); // after the stop: not written
    bool whole = false;
    const auto lines = FileLines(dir.File("run.csv"), &whole);
    EXPECT_TRUE(whole);
    EXPECT_EQ(lines.size(), 2u);
    ExpectPrefixOfRun(lines);
}

TEST(RecordFile, FullFileSystemStopsWithTheReasonAndOnlyWholeLines) {
    TFixedZone zone("UTC0");
    TTempDir dir(false);
    const std::string path = dir.File("full.csv");
    // The limit falls inside a line; the child runs as an ordinary user when the test is root.
    const std::string report = InChild(
        [&] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{1000, 1000};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return std::string("setrlimit failed");
            TReadingStream stream;
            TRecorder recorder(stream, std::make_unique<TCsvFormat>());
            std::string stopped;
            TRecordFailure failure;
            int calls = 0;
            recorder.OnStopped = [&](const TRecordFailure& f) {
                stopped = RecordFailureText(f);
                ++calls;
            };
            if (!recorder.Start(path, &failure))
                return RecordFailureText(failure);
            int n = 0;
            for (; n < 100 && recorder.IsRecording(); ++n)
                stream.Emit(NthReading(n));
            stream.Emit(NthReading(n)); // stopped: no second report
            return std::to_string(calls) + "|" + std::to_string(n) + "|" + stopped;
        },
        false);
    const std::size_t firstBar = report.find('|');
    const std::size_t secondBar = report.find('|', firstBar + 1);
    ASSERT_NE(secondBar, std::string::npos) << report;
    EXPECT_EQ(report.substr(0, firstBar), "1");
    const int emitted = std::stoi(report.substr(firstBar + 1));
    EXPECT_EQ(report.substr(secondBar + 1),
              "Recording stopped: cannot write " + path + ": File too large");
    bool whole = false;
    const auto lines = FileLines(path, &whole);
    EXPECT_TRUE(whole) << "a cut-off line at the end";
    EXPECT_LE(ReadFileBytes(path).size(), 1000u);
    // Every reading before the failing one is there.
    EXPECT_EQ(int(lines.size()), emitted); // header + emitted - 1 readings
    ExpectPrefixOfRun(lines);
}

TEST(RecordFile, KillNineKeepsEveryLineWrittenBeforeIt) {
    TFixedZone zone("UTC0");
    TTempDir dir(false);
    const std::string path = dir.File("killed.csv");
    int pipeFd[2];
    ASSERT_EQ(::pipe(pipeFd), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFd[0]);
        ::alarm(20);
        TReadingStream stream;
        TRecorder recorder(stream, std::make_unique<TCsvFormat>());
        TRecordFailure failure;
        if (!recorder.Start(path, &failure))
            ::_exit(1);
        // Tells the parent after each line how many readings are in the file.
        for (uint32_t n = 0;; ++n) {
            stream.Emit(NthReading(int(n)));
            const uint32_t done = n + 1;
            if (::write(pipeFd[1], &done, sizeof done) != sizeof done)
                ::_exit(2);
        }
    }
    ::close(pipeFd[1]);
    uint32_t seen = 0, done = 0;
    while (seen < 3000 && ::read(pipeFd[0], &done, sizeof done) == sizeof done)
        seen = done;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFd[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_GE(seen, 3000u);

    bool whole = false;
    const auto lines = FileLines(path, &whole);
    EXPECT_TRUE(whole) << "a cut-off line at the end";
    EXPECT_GE(lines.size(), std::size_t(seen) + 1);
    ExpectPrefixOfRun(lines);
}
