// The qysim program: its printed path, its link, its signals and its option errors.
#include "tests/sim/SlaveLine.h"
#include "tests/support/BuiltProgram.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::string ProgramPath() {
    return BuiltProgram("QYSIM", "qysim");
}

// qysim run as a child with its stdout and stderr on pipes.
class TProgram {
public:
    // Forks and executes qysim, leaving the parent with the read ends of both pipes. If the
    // program can't be executed, the constructor still succeeds and Wait later reports 127.
    explicit TProgram(std::vector<std::string> args) {
        int out[2], err[2];
        // The close-on-exec flag drops all four original descriptors in the child at execv. The
        // copies that dup2 makes on 1 and 2 don't inherit the flag, so they stay open as the
        // program's output.
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2");
        const std::string path = ProgramPath();
        std::vector<char*> argv;
        // argv holds pointers into path and args, not copies, so both must stay unchanged until
        // execv has run.
        argv.push_back(const_cast<char*>(path.c_str()));
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        FPid = fork();
        if (FPid == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            execv(path.c_str(), argv.data());
            // _exit, not exit: the child is a copy of the test process and must not run its exit
            // handlers or flush its buffered output a second time.
            _exit(127);
        }
        // The parent must give up its write ends, or the pipes would never report their end after
        // the program exits and AllOut and AllErr would run to their time limit.
        close(out[1]);
        close(err[1]);
        FOut = out[0];
        FErr = err[0];
    }
    ~TProgram() {
        // Wait sets FPid to -1 once it has collected the child, so only a child not yet collected
        // is killed here.
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
        close(FOut);
        close(FErr);
    }

    // Everything on fd until the first newline or its end, or until the deadline.
    static std::string ReadUntil(int fd, bool toEnd, int timeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        std::string text;
        while (Clock::now() < deadline) {
            // The newline may come in any chunk, so the whole text is searched. Bytes that arrived
            // in the same read after the newline are returned too.
            if (!toEnd && text.find('\n') != std::string::npos)
                break;
            pollfd p{fd, POLLIN, 0};
            // Short slices let the loop look at the deadline even when the program writes nothing.
            poll(&p, 1, 50);
            // When the writer is gone and the pipe is empty, poll can report POLLHUP without
            // POLLIN. The read must still happen then, since its result of 0 is what ends the
            // loop.
            if (!(p.revents & (POLLIN | POLLHUP)))
                continue;
            char buf[4096];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            text.append(buf, static_cast<size_t>(n));
        }
        return text;
    }
    // The newline is still on the returned text, so callers strip it before using the path. On a
    // timeout the text is empty or cut short.
    std::string FirstLine(int timeoutMs = 5000) { return ReadUntil(FOut, false, timeoutMs); }
    // Reads to the end of the pipe, so it returns early only once the program has closed its
    // output, normally by exiting.
    std::string AllOut() { return ReadUntil(FOut, true, 5000); }
    std::string AllErr() { return ReadUntil(FErr, true, 5000); }

    // Call this only before Wait has collected the program: afterwards FPid is -1, and kill takes
    // -1 as every process it may signal.
    void Signal(int sig) { kill(FPid, sig); }
    // Exit status, or -1 when the program has not ended within the time.
    int Wait(int timeoutMs = 5000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int status = 0;
            const pid_t r = waitpid(FPid, &status, WNOHANG);
            if (r == FPid) {
                FPid = -1;
                // A death by signal is reported as 128 plus its number, so SIGTERM without a
                // handler would give 143. The tests that expect 0 thereby prove that qysim caught
                // the signal and exited by itself.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            // Checked after waitpid, so even a time limit of 0 looks at the child once.
            if (Clock::now() >= deadline)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    pid_t FPid = -1;
    int FOut = -1, FErr = -1;
};

// Only makes up a name. The process id keeps test processes running side by side apart, and each
// test removes its own file.
std::string TempName(const std::string& stem) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/" + stem + "-" + std::to_string(getpid());
}

TEST(ProgramTest, PrintsItsPathAndAnswersThere) {
    // One option has its value as a separate argument and the other after an equals sign, so both
    // spellings are exercised.
    TProgram p({"--distance", "33", "--data-output=0"});
    std::string path = p.FirstLine();
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(path.back(), '\n');
    path.pop_back();
    TSlaveLine line(path);
    line.Send("d\r");
    EXPECT_EQ(line.ReadLine(), "d 33\r\n");
    p.Signal(SIGINT);
    EXPECT_EQ(p.Wait(), 0);
}

TEST(ProgramTest, MakesItsLinkAndRemovesItOnSigterm) {
    const std::string link = TempName("qysim-link");
    // A leftover of the same name would make the symlink call below fail.
    unlink(link.c_str());
    ASSERT_EQ(symlink("/nonexistent", link.c_str()), 0); // an old link is replaced
    TProgram p({"--link", link, "--interval-index", "3"});
    std::string path = p.FirstLine();
    ASSERT_FALSE(path.empty());
    path.pop_back();
    // readlink writes no terminator. The zeroed array and the size less one guarantee that the
    // text ends.
    char target[PATH_MAX] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), path);
    {
        TSlaveLine line(link);
        auto data = line.ReadLine();
        ASSERT_TRUE(data);
        EXPECT_TRUE(IsDataLine(*data)) << qysim::EscapeBytes(*data);
    }
    p.Signal(SIGTERM);
    EXPECT_EQ(p.Wait(), 0);
    struct stat st {};
    // lstat looks at the link itself. stat would follow it and also fail on a link left pointing
    // at a vanished terminal.
    EXPECT_NE(lstat(link.c_str(), &st), 0) << "link left behind";
    unlink(link.c_str());
}

// Pulled and plugged in again from the command line: the link leaves with the terminal and
// comes back pointing at a new one, which the sensor speaks on; then again, and on SIGTERM
// the link goes.
TEST(ProgramTest, HangsUpAndReappearsUnderItsLinkAgainAndAgain) {
    const std::string link = TempName("qysim-replug");
    unlink(link.c_str());
    TProgram p({"--link", link, "--interval-index", "3", "--hangup-after", "1.5",
                "--reappear-after", "0.3"});
    ASSERT_FALSE(p.FirstLine().empty());
    // The second round opens the link that came back in the first, which shows that the new
    // terminal sends data and hangs up in its turn.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TSlaveLine line(link);
        line.SetLine(B19200);
        auto data = line.ReadLine();
        ASSERT_TRUE(data);
        EXPECT_TRUE(IsDataLine(*data)) << qysim::EscapeBytes(*data);
        EXPECT_TRUE(line.WaitHangup(5000));
        // Back within the reappear time, give or take a loaded machine.
        struct stat st {};
        // At most 500 looks 10 ms apart, about 5 s, against the 0.3 s asked for.
        for (int i = 0; i < 500 && lstat(link.c_str(), &st) != 0; ++i)
            usleep(10000);
        ASSERT_EQ(lstat(link.c_str(), &st), 0) << "the link did not come back";
    }
    p.Signal(SIGTERM);
    EXPECT_EQ(p.Wait(), 0);
    struct stat st {};
    EXPECT_NE(lstat(link.c_str(), &st), 0) << "link left behind";
    unlink(link.c_str());
}

// A program that opens the port at 9600 baud gets nothing back, and qysim says why on stderr;
// the same frame at 19200 is answered, with the acknowledgement --ack-t asks for.
TEST(ProgramTest, APortAt9600GetsNoAnswerAndStderrSaysWhy) {
    // Data output starts off, so no data line can be taken for the acknowledgement read below.
    TProgram p({"--data-output=0", "--ack-t", "--pace"});
    std::string path = p.FirstLine();
    ASSERT_FALSE(path.empty());
    path.pop_back();
    {
        TSlaveLine line(path);
        line.SetLine(B9600);
        line.Send("1t\r");
        EXPECT_EQ(line.ReadFor(600), "");
        line.SetLine(B19200);
        line.Send("1t\r");
        EXPECT_EQ(line.ReadLine(), "t 1\r\n");
    }
    p.Signal(SIGTERM);
    EXPECT_EQ(p.Wait(), 0);
    const std::string err = p.AllErr();
    EXPECT_NE(err.find("9600 baud, not 19200"), std::string::npos) << err;
    EXPECT_NE(err.find("answers nothing"), std::string::npos) << err;
}

TEST(ProgramTest, WritesTheTranscript) {
    const std::string file = TempName("qysim-transcript");
    TProgram p({"--transcript", file, "--data-output", "0", "--delay", "0"});
    std::string path = p.FirstLine();
    ASSERT_FALSE(path.empty());
    path.pop_back();
    {
        TSlaveLine line(path);
        line.Send("-125b\r");
        EXPECT_EQ(line.ReadLine(), "b -125\r\n");
    }
    p.Signal(SIGTERM);
    EXPECT_EQ(p.Wait(), 0);
    std::ifstream in(file);
    // Extraction stops at white space, so the first word is the time stamp and the second the
    // escaped frame, where the carriage return stands as a backslash and an r.
    std::string stamp, bytes;
    in >> stamp >> bytes;
    EXPECT_EQ(bytes, "-125b\\r");
    EXPECT_NE(stamp.find('.'), std::string::npos);
    unlink(file.c_str());
}

TEST(ProgramTest, RefusesToReplaceARegularFile) {
    const std::string file = TempName("qysim-regular");
    // The temporary stream closes at the end of this statement, so the content is in the file
    // before qysim starts.
    std::ofstream(file) << "keep";
    TProgram p({"--link", file});
    // A link that can't be made ends with 1, whereas the bad options further down end with 2.
    EXPECT_EQ(p.Wait(), 1);
    EXPECT_NE(p.AllErr().find(file), std::string::npos);
    std::ifstream in(file);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "keep");
    unlink(file.c_str());
}

TEST(ProgramTest, HelpExplainsTheOptionsWithAnExample) {
    TProgram p({"--help"});
    // Read before waiting: a program blocked on a full pipe would never exit.
    const std::string help = p.AllOut();
    EXPECT_EQ(p.Wait(), 0);
    for (const char* option :
         {"--silent",         "--pace",    "--ack-t",       "19200 baud",    "--delay",
          "--split",          "--garbage", "--flood",       "--long",        "--hangup-after",
          "--reappear-after", "--seed",    "--transcript",  "--link",        "--distance",
          "--interval-index", "--mode",    "--data-output", "--range-check", "--upper",
          "--lower",          "Example"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

class ProgramBadOptionTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ProgramBadOptionTest, ExitsWithTwoAndSaysWhy) {
    TProgram p(GetParam());
    EXPECT_EQ(p.Wait(), 2);
    // What the program wrote stays in the pipe after its exit, so it can be read once Wait has
    // returned.
    const std::string err = p.AllErr();
    EXPECT_NE(err.find("qysim: "), std::string::npos) << err;
    EXPECT_EQ(p.AllOut(), ""); // no path printed: no pty was opened
}

// The cases cover unknown and stray arguments, missing, malformed and out-of-range values, and
// values given to options that take none. Some sit just past a limit: interval index 4, where the
// tests above run with 3, and 1000 for the upper limit. The seed 99999999999 doesn't fit in 32
// bits.
INSTANTIATE_TEST_SUITE_P(
    Options, ProgramBadOptionTest,
    ::testing::Values(
        std::vector<std::string>{"--bogus"}, std::vector<std::string>{"stray"},
        std::vector<std::string>{"--delay"}, std::vector<std::string>{"--delay", "soon"},
        std::vector<std::string>{"--delay", "-5"}, std::vector<std::string>{"--garbage", "0"},
        std::vector<std::string>{"--interval-index", "4"}, std::vector<std::string>{"--mode", "3"},
        std::vector<std::string>{"--upper", "1000"}, std::vector<std::string>{"--lower=-1000"},
        std::vector<std::string>{"--distance", "12x"},
        std::vector<std::string>{"--hangup-after", "-1"},
        std::vector<std::string>{"--reappear-after", "soon"},
        std::vector<std::string>{"--silent=1"}, std::vector<std::string>{"--pace=1"},
        std::vector<std::string>{"--ack-t=yes"}, std::vector<std::string>{"--link", ""},
        std::vector<std::string>{"--seed", "99999999999"}),
    [](const ::testing::TestParamInfo<std::vector<std::string>>& info) {
        // The arguments are joined without a separator, so "--delay" and "soon" become
        // "--delaysoon" before CaseName makes the test name from them.
        std::string all;
        for (const auto& a : info.param)
            all += a;
        return CaseName(all, info.index);
    });

} // namespace
