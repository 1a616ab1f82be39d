// The terminal's exclusive flag: the simulator counts the other opens of its slave and clears
// the flag that a killed program left, never the flag of a program that still has the port.
#include "sim/Pty.h"
#include "sim/Simulator.h"
#include "tests/sim/SlaveLine.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace qysim;

namespace {

// Another program with the port open, exclusively or not, until it is killed.
class THolder {
public:
    THolder(const std::string& path, bool exclusive) {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        const char* const file = path.c_str();
        FPid = fork();
        if (FPid == 0) {
            // Plain system calls only: the parent has threads. None of the parent's
            // descriptors stay (the simulator's own slave would look like this holder's).
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != ready[1])
                    close(fd);
            const int fd = open(file, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            const char ok = fd >= 0 && (!exclusive || ioctl(fd, TIOCEXCL) == 0) ? 1 : 0;
            (void)!write(ready[1], &ok, 1);
            for (;;)
                pause();
        }
        close(ready[1]);
        char ok = 0;
        const bool told = read(ready[0], &ok, 1) == 1;
        close(ready[0]);
        if (!told || !ok) {
            Kill();
            throw std::runtime_error("the holder could not open " + path);
        }
    }
    ~THolder() { Kill(); }
    THolder(const THolder&) = delete;
    THolder& operator=(const THolder&) = delete;

    // As `kill -9` does: the port is never given back by the program.
    void Kill() {
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
        FPid = -1;
    }

private:
    pid_t FPid = -1;
};

enum class TFlag { Set, Clear, Unknown };

// The flag as the next opener meets it: an ordinary user is refused with EBUSY, root opens
// past it and reads it.
TFlag FlagMet(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY ? TFlag::Set : TFlag::Unknown;
    int exclusive = 0;
    const bool read = ioctl(fd, TIOCGEXCL, &exclusive) == 0;
    close(fd);
    return !read ? TFlag::Unknown : exclusive ? TFlag::Set : TFlag::Clear;
}

// Looks now and then only: root's look is an open and a close, which sends the simulator to
// look at the processes again, and an open while it looks makes it keep the flag.
bool WaitForFlag(const std::string& path, TFlag flag, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (FlagMet(path) != flag) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

TEST(SlaveUsers, TellsOpensAndLastClosesAndWhoElseHoldsTheSlave) {
    Pty pty = OpenPty();
    SlaveUsers& users = pty.users;
    const int own = pty.slave.Get();
    ASSERT_TRUE(users.Watching()) << "no inotify here";
    SlaveUsers::Seen seen = users.Take();
    EXPECT_FALSE(seen.opened || seen.closed) << "the simulator's own open was told";
    EXPECT_FALSE(OthersHoldSlave(own));

    const int fd = open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    seen = users.Take();
    EXPECT_TRUE(seen.opened);
    EXPECT_FALSE(seen.closed);
    EXPECT_TRUE(OthersHoldSlave(own)) << "another descriptor of this process";
    const int copy = dup(fd);
    close(fd);
    EXPECT_FALSE(users.Take().closed) << "the copy still holds the open file";
    EXPECT_TRUE(OthersHoldSlave(own));
    close(copy);
    EXPECT_TRUE(users.Take().closed);
    EXPECT_FALSE(OthersHoldSlave(own));

    THolder killed(pty.slavePath, true);
    EXPECT_TRUE(users.Take().opened);
    EXPECT_TRUE(OthersHoldSlave(own)) << "another process";
    killed.Kill();
    EXPECT_TRUE(users.Take().closed) << "a killed holder's open is closed by the kernel";
    EXPECT_FALSE(OthersHoldSlave(own));
}

TEST(SimulatorExclusive, AKilledProgramsFlagIsClearedOnceNobodyHasTheTerminal) {
    Simulator sim(QuietOptions());
    sim.Start();
    const std::string path = sim.SlavePath();
    THolder program(path, true);
    ASSERT_EQ(FlagMet(path), TFlag::Set);
    program.Kill();
    EXPECT_TRUE(WaitForFlag(path, TFlag::Clear, 10000)) << "the flag outlived its program";
    // And the port is the program's again: it opens and is answered.
    TSlaveLine line(path);
    line.Send("d\r");
    EXPECT_EQ(line.ReadLine(), std::optional<std::string>("d 10\r\n"));
}

TEST(SimulatorExclusive, ALiveHoldersFlagStaysWhileOthersComeAndGo) {
    Simulator sim(QuietOptions());
    sim.Start();
    const std::string path = sim.SlavePath();
    {
        // One that shares the port without the flag, gone before the exclusive one comes.
        THolder plain(path, false);
    }
    THolder program(path, true);
    // Others try the port (root gets in, closes again; anyone else is refused): each time
    // the program is still there, and so is its flag.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(FlagMet(path), TFlag::Set) << "try " << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    program.Kill();
    EXPECT_TRUE(WaitForFlag(path, TFlag::Clear, 10000));
}

TEST(SimulatorExclusive, EachNewTerminalIsWatchedAfterAReplug) {
    Options o = QuietOptions();
    o.reappearAfterMs = 50;
    Simulator sim(o);
    sim.Start();
    sim.HangUp();
    std::string path;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sim.Appearances() < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(sim.Appearances(), 2u);
    path = sim.SlavePath();
    ASSERT_FALSE(path.empty());
    THolder program(path, true);
    ASSERT_EQ(FlagMet(path), TFlag::Set);
    program.Kill();
    EXPECT_TRUE(WaitForFlag(path, TFlag::Clear, 10000));
}

} // namespace
