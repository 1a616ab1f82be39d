// Which nodes may be opened as the sensor's port: real pseudo-terminals and device nodes,
// processes that hold a port, and fixture sysfs and /proc folders for the console and for
// holders a test cannot start.
#include "app/StartupPort.h"
#include "comm/Comm.h"
#include "comm/CommError.h"
#include "comm/DeviceOpen.h"
#include "comm/DeviceOpenHolders.h"
#include "connection/PortNames.h"
#include "tests/platform/ScratchDir.h"
#include "tests/support/FakeDevices.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What the operator is told at start-up about a port: empty when it can be opened now, else its
// "Transfer error" text, from the probe the start-up runs.
std::string ProbeStartupPort(const std::string& portName, const std::string& devDir = "/dev",
                             const comm::TDeviceCheck& check = {}) {
    // The probe returns a value only when it refuses the port, so an empty text means that the
    // port can be opened.
    const auto refused = TPortConnection::Probe(portName, {devDir, check});
    return refused ? TransferErrorText(portName, *refused) : std::string();
}

// A pseudo-terminal whose master this test keeps; the slave is free for the probes.
class TPty {
public:
    // The slave's descriptor is closed at once, so that this process does not hold the port it is
    // about to probe. The open master keeps the slave's node alive.
    TPty() {
        int slave = -1;
        char name[128] = {};
        if (::openpty(&FMaster, &slave, name, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        ::close(slave);
        FSlave = name;
    }
    ~TPty() { ::close(FMaster); }
    const std::string& Slave() const { return FSlave; }
    // st_rdev is the number of the terminal itself, where st_dev would be that of the file system
    // the node lies on. The result is 0 when the node cannot be read.
    dev_t Device() const {
        struct stat st;
        return ::stat(FSlave.c_str(), &st) == 0 ? st.st_rdev : 0;
    }
    // For /dev/pts/3 this is "3", which serves both as the name of a sysfs entry and as the
    // tty-index of the master.
    std::string KernelName() const { return fs::path(FSlave).filename().string(); }
    // Dropping the five characters of "/dev/" gives the name as the refusal texts show it:
    // "/dev/pts/3" becomes "pts/3".
    std::string Shown() const { return FSlave.substr(5); } // "pts/N"
    // Written as major:minor, the form of a sysfs dev file, so that a fixture entry can be given
    // this terminal's number.
    std::string Number() const {
        return std::to_string(::major(Device())) + ":" + std::to_string(::minor(Device()));
    }

private:
    int FMaster = -1;
    std::string FSlave;
};

// A sysfs tree with class/tty entries: name -> device number, with or without a driver entry.
class TFakeSys {
public:
    // The device folder is the driver entry that marks a serial port. Passing false leaves it out,
    // as for a virtual console.
    void AddTty(const std::string& name, const std::string& number, bool device = true) {
        const fs::path dir = fs::path(FDir.Path()) / "class/tty" / name;
        fs::create_directories(dir);
        ScratchDir::Write((dir / "dev").string(), number + "\n");
        if (device)
            fs::create_directories(dir / "device");
    }
    // active is a list of names parted by spaces, such as "tty0 ttyFAKE". A second call moves the
    // console, as the folders may already exist by then.
    void SetConsole(const std::string& active) {
        AddTty("console", "5:1", false);
        ScratchDir::Write(FDir.File("class/tty/console/active"), active + "\n");
    }
    const std::string& Root() const { return FDir.Path(); }

private:
    ScratchDir FDir;
};

// A /proc tree: processes with a command name and descriptors that are links to files.
class TFakeProc {
public:
    // Calls with the same pid add descriptors to one process, but a number used twice throws,
    // since the link exists. Without a comm text no comm file is written, which gives a process
    // whose name cannot be read.
    void AddFd(long pid, int fd, const std::string& target, const std::string& comm = "") {
        const fs::path dir = fs::path(FDir.Path()) / std::to_string(pid);
        fs::create_directories(dir / "fd");
        fs::create_directories(dir / "fdinfo");
        if (!comm.empty())
            ScratchDir::Write((dir / "comm").string(), comm + "\n");
        fs::create_symlink(target, dir / "fd" / std::to_string(fd));
    }
    // The descriptors of all masters lead to the same /dev/ptmx, so the link cannot tell which
    // terminal is meant; the tty-index line in fdinfo does. AddFd has to run first because it
    // makes the fdinfo folder.
    void AddMaster(long pid, int fd, const std::string& ttyIndex, const std::string& comm = "") {
        AddFd(pid, fd, "/dev/ptmx", comm);
        ScratchDir::Write(FDir.File(std::to_string(pid) + "/fdinfo/" + std::to_string(fd)),
                          "pos:\t0\nflags:\t02\ntty-index:\t" + ttyIndex + "\n");
    }
    const std::string& Root() const { return FDir.Path(); }

private:
    ScratchDir FDir;
};

// Gives the text of the error that opening the component throws. "<opened>" equals none of the
// expected texts, so an open that succeeds by mistake fails the comparison.
std::string CommOpenError(const std::string& path) {
    TComm comm;
    comm.CommName = path;
    try {
        comm.Open();
    } catch (const ECommError& e) {
        EXPECT_FALSE(comm.IsOpen());
        return e.what();
    }
    return "<opened>";
}

// For paths that must be refused: an accepted one fails the test here, and the caller goes on with
// an error that was not filled in.
comm::TOpenError Probe(const std::string& path, const comm::TDeviceCheck& check = {}) {
    comm::TOpenError error;
    EXPECT_FALSE(comm::ProbeDevice(path, error, check)) << path;
    return error;
}

} // namespace

TEST(PortCheck, NodesThatAreNoSerialPortAreRefusedWithoutBeingOpened) {
    ScratchDir dir;
    const std::string file = dir.File("passwd");
    const std::string fifo = dir.File("fifo");
    ScratchDir::Write(file, "root:x:0:0::/root:/bin/sh\n");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/ptmx", dir.File("ptmx-link"));
    fs::create_symlink("/dev/tty", dir.File("tty-link"));
    // The watches are set before the first probe, so an open of either file leaves an event in the
    // queue. Non-blocking mode lets the read at the end return when there is none.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, file.c_str(), IN_OPEN), 0);
    ASSERT_GE(::inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);

    // The two links lead to nodes that are also listed directly, so the check must judge the node
    // a link leads to and not the link's name.
    std::vector<std::string> paths = {"/dev/tty",  "/dev/console",        "/dev/ptmx",
                                      "/dev/null", "/dev/zero",           file,
                                      fifo,        dir.File("ptmx-link"), dir.File("tty-link")};
    // A virtual console: a tty, but with no driver entry.
    if (::access("/dev/tty1", F_OK) == 0)
        paths.push_back("/dev/tty1");
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Probe(path).err, ENOTTY);
        // The component has to refuse the same nodes as the probe, with the path at the head of
        // its text.
        EXPECT_EQ(CommOpenError(path), path + kNotCommDeviceText);
    }
    char events[256];
    // A failed read with EAGAIN means an empty queue: neither the file nor the fifo was opened by
    // the probe or by the component.
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "a refused file was opened";
    EXPECT_EQ(errno, EAGAIN);
    ::close(watch);

    // The errors of names that lead to nothing stay the system's.
    EXPECT_EQ(Probe(dir.File("absent")).err, ENOENT);
    // An empty name is reported like an absent one, and a folder as a folder; neither turns into
    // ENOTTY.
    EXPECT_EQ(Probe("").err, ENOENT);
    EXPECT_EQ(Probe(dir.Path()).err, EISDIR);
}

TEST(PortCheck, APtySlaveIsAPortUnlessItIsThisProgramsOwnTerminal) {
    TPty own, other;
    EXPECT_TRUE(comm::ProbeDevice(own.Slave(), nullptr)) << "the simulator's kind of port";
    // A child in a session of its own whose controlling terminal is own's slave.
    const std::string ownSlave = own.Slave(), otherSlave = other.Slave();
    // The controlling terminal belongs to a session, so the check needs a process that can leave
    // this one's session without changing the test's own terminal.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A new session has no controlling terminal yet. setsid fails for the leader of a process
        // group, which a child just forked is not.
        if (::setsid() < 0)
            ::_exit(10);
        // O_NOCTTY is left out on purpose: on Linux the first terminal that a session leader opens
        // without it becomes the controlling one. tcgetsid then confirms that it did.
        const int ctty = ::open(ownSlave.c_str(), O_RDWR); // becomes the controlling terminal
        if (ctty < 0 || ::tcgetsid(ctty) != ::getsid(0))
            ::_exit(11);
        // Each check has a bit of its own, so one status can tell of several failures: 5 means
        // that the own terminal was accepted and the other pty refused. The sum is at most 7 and
        // cannot be mistaken for 10 or 11. The child reports only through its exit status, as
        // failures recorded in its copy of the test would be lost.
        int result = 0;
        comm::TOpenError error;
        if (comm::ProbeDevice(ownSlave, error, {}) || error.err != ENOTTY)
            result |= 1;
        if (comm::ProbeDevice("/dev/tty", error, {}) || error.err != ENOTTY)
            result |= 2;
        if (!comm::ProbeDevice(otherSlave, error, {}))
            result |= 4;
        ::_exit(result);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: own terminal accepted, 2: /dev/tty accepted, 4: another pty refused, "
           "10/11: no controlling terminal could be made";
}

TEST(PortCheck, TheActiveConsoleIsRefusedWithALineThatSaysSo) {
    TPty console, other;
    TFakeSys sys;
    // No node is called ttyFAKE. The entry has the number of the pty's slave, so the console must
    // be recognised by its device number and not by its name.
    sys.AddTty("ttyFAKE", console.Number());
    sys.SetConsole("tty0 ttyFAKE");
    // Only the sysfs folder is replaced; the folder for processes keeps its default.
    const comm::TDeviceCheck check{sys.Root()};
    const std::string line =
        console.Shown() + " is the system console; it is not used for the sensor";

    const comm::TOpenError error = Probe(console.Slave(), check);
    EXPECT_EQ(error.err, EBUSY);
    EXPECT_EQ(error.detail, line);
    // The system's text for the error comes first and the detail follows on a line of its own.
    EXPECT_EQ(comm::OpenErrorText(console.Slave(), error), "Device or resource busy\n" + line);
    EXPECT_TRUE(comm::ProbeDevice(other.Slave(), nullptr));
    comm::TOpenError none;
    // The other pty is free under the fixture as well, so having a console listed does not refuse
    // ports in general.
    EXPECT_TRUE(comm::ProbeDevice(other.Slave(), none, check));

    TFakeDevices dev;
    dev.AddLink("ttyS0", console.Slave());
    dev.AddLink("ttyS1", other.Slave());
    // COM1 and COM2 lead to ttyS0 and ttyS1 in the fixture's device folder. The list for the
    // operator leaves out the console, while the start-up probe below explains why COM1 is
    // refused.
    EXPECT_EQ(ScanPorts({"COM1", "COM2"}, dev.Dir(), check), std::vector<std::string>{"COM2"});
    EXPECT_EQ(ProbeStartupPort("COM1", dev.Dir(), check),
              "Cant open COM1\nRetry transfer setup.    \n" + line);
    EXPECT_EQ(ProbeStartupPort("COM2", dev.Dir(), check), "");

    // Once the console is elsewhere, the port is free again.
    sys.SetConsole("tty0");
    EXPECT_TRUE(comm::ProbeDevice(console.Slave(), none, check));
}

TEST(PortCheck, TheRealConsoleIsRefusedForEveryUser) {
    std::ifstream in("/sys/class/tty/console/active");
    std::string name, serial;
    // Names that are no serial port are passed over and the last serial one is kept: "tty0 ttyS0"
    // gives ttyS0. Without one the test is skipped, as the result depends on the machine.
    while (in >> name)
        if (comm::IsSerialTty("/dev/" + name))
            serial = name;
    if (serial.empty())
        GTEST_SKIP() << "the kernel console is not a serial port here";
    const comm::TOpenError error = Probe("/dev/" + serial);
    // An ordinary user may lack the right to open this node and must still get EBUSY, not a
    // permission error. The console therefore has to be recognised before the node is opened.
    EXPECT_EQ(error.err, EBUSY);
    EXPECT_EQ(error.detail, serial + " is the system console; it is not used for the sensor");
}

TEST(PortCheck, ASerialTtyHasADriverEntryWithItsOwnNumber) {
    TPty pty;
    ScratchDir dir;
    ScratchDir::Write(dir.File("file"), "");
    // /dev/null serves as the node because it exists on every Linux system with the fixed number
    // 1:3. The fixture's entry, named "null" after it, then decides alone whether it counts as a
    // serial port.
    struct Case {
        const char* what;
        std::string path;
        std::string number; // of the fixture's entry for the node's name; empty: no entry
        bool device;
        bool serial;
    } cases[] = {
        {"driver entry, same number", "/dev/null", "1:3", true, true},
        {"driver entry, another number", "/dev/null", "1:4", true, false},
        {"no driver entry", "/dev/null", "1:3", false, false},
        {"no entry at all", "/dev/null", "", false, false},
        {"a pty", pty.Slave(), "", false, false},
        {"a regular file", dir.File("file"), "", false, false},
        {"nothing", dir.File("absent"), "", false, false},
        {"no name", "", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFakeSys sys;
        // A fresh tree for each case keeps the entry of one from answering for the next.
        if (!c.number.empty())
            sys.AddTty(fs::path(c.path).filename().string(), c.number, c.device);
        EXPECT_EQ(comm::IsSerialTty(c.path, sys.Root()), c.serial);
    }
    if (::access("/dev/tty1", F_OK) == 0) {
        EXPECT_FALSE(comm::IsSerialTty("/dev/tty1")) << "a virtual console has no driver entry";
    }

    // Taken for a serial port, /dev/null is opened but still refused: it is no terminal. (Every
    // process holds /dev/null, so the fixture /proc has none.)
    TFakeSys sys;
    sys.AddTty("null", "1:3");
    TFakeProc noProcesses;
    // With both folders replaced, the ENOTTY can come neither from a missing driver entry nor from
    // a holder; it is the opened node that turns out to be no terminal.
    EXPECT_EQ(Probe("/dev/null", {sys.Root(), noProcesses.Root()}).err, ENOTTY);
}

TEST(PortCheck, ProcessesThatHoldThePortAreNamed) {
    TPty pty, another;
    const std::string index = pty.KernelName();
    const std::string busy = pty.Shown() + " is in use by ";
    // Each case fills an empty /proc tree and gives the detail expected for pty. An empty detail
    // means that the port must be found free.
    struct Case {
        const char* what;
        std::function<void(TFakeProc&)> make;
        std::string detail; // empty: free
    } cases[] = {
        {"a terminal program", [&](TFakeProc& p) { p.AddFd(812, 3, pty.Slave(), "minicom"); },
         busy + "minicom (pid 812)"},
        {"through a link",
         [&](TFakeProc& p) {
             // The descriptor leads to a link and not to the slave's own path, so holders must be
             // matched by the device reached and not by comparing path texts.
             fs::create_symlink(pty.Slave(), p.Root() + "/link");
             p.AddFd(812, 5, p.Root() + "/link", "cat");
         },
         busy + "cat (pid 812)"},
        {"without a readable name", [&](TFakeProc& p) { p.AddFd(77, 0, pty.Slave()); },
         busy + "another program (pid 77)"},
        {"the simulator: it has the master too",
         [&](TFakeProc& p) {
             // A process with both ends of the pair provides the port and does not compete for it,
             // so it is not counted as a holder. The next case has the same descriptors but a
             // master of another pty, and there the process is named.
             p.AddFd(900, 3, pty.Slave(), "qysim");
             p.AddMaster(900, 4, index);
         },
         ""},
        {"the master of another pty does not count",
         [&](TFakeProc& p) {
             p.AddFd(901, 3, pty.Slave(), "qysim");
             p.AddMaster(901, 4, another.KernelName());
         },
         busy + "qysim (pid 901)"},
        {"this process", [&](TFakeProc& p) { p.AddFd(::getpid(), 3, pty.Slave(), "me"); }, ""},
        {"another device", [&](TFakeProc& p) { p.AddFd(812, 3, another.Slave(), "minicom"); }, ""},
        {"a plain file", [&](TFakeProc& p) { p.AddFd(812, 3, "/etc/hostname", "minicom"); }, ""},
        {"a folder that is no process",
         [&](TFakeProc& p) {
             // AddFd takes numbers only, so the folder is made as 0 and then renamed. Like
             // /proc/self, it must be passed over because its name is no process number.
             p.AddFd(0, 3, pty.Slave(), "x");
             fs::rename(p.Root() + "/0", p.Root() + "/self");
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFakeProc proc;
        c.make(proc);
        comm::TOpenError error;
        // The real sysfs goes with the fixture's processes, so the real holders on this machine do
        // not affect the result.
        const bool free = comm::ProbeDevice(pty.Slave(), error, {"/sys", proc.Root()});
        EXPECT_EQ(free, c.detail.empty());
        EXPECT_EQ(error.detail, c.detail);
        if (!free) {
            EXPECT_EQ(error.err, EBUSY);
        }
        // The scan of a setup looks once and tells the same.
        const comm::TDeviceHolders holders = comm::TDeviceHolders::Scan(proc.Root());
        // The scan reads the tree once and is then asked by device number. It must find a holder
        // in just the cases where the probe refuses the port.
        EXPECT_EQ(holders.Find(pty.Device()).has_value(), !c.detail.empty());
    }
}

TEST(PortCheck, APortAnotherProgramOpenedPlainlyIsInUse) {
    TPty pty, other;
    TFakeDevices dev;
    dev.AddLink("ttyACM0", pty.Slave());
    dev.AddLink("ttyACM1", other.Slave());
    {
        // The holder lasts until the end of this block, and the last check of the test expects the
        // port to be free after it.
        TPlainHolder minicom(pty.Slave(), "minicom");
        const std::string line =
            pty.Shown() + " is in use by minicom (pid " + std::to_string(minicom.Pid()) + ")";
        // No folders are given, so this probe has to find a real process in the system's own list.
        const comm::TOpenError error = Probe(pty.Slave());
        EXPECT_EQ(error.err, EBUSY);
        EXPECT_EQ(error.detail, line);
        EXPECT_EQ(CommOpenError(pty.Slave()), "Device or resource busy\n" + line);
        EXPECT_EQ(ProbeStartupPort("ttyACM0", dev.Dir()),
                  "Cant open ttyACM0\nRetry transfer setup.    \n" + line);
        // The scan drops the port in use and still offers the other one.
        EXPECT_EQ(ScanPorts({"ttyACM0", "ttyACM1"}, dev.Dir()),
                  std::vector<std::string>{"ttyACM1"});
    }
    EXPECT_EQ(ProbeStartupPort("ttyACM0", dev.Dir()), "");
}

TEST(PortCheck, ProbingKeepsAnotherHoldersExclusiveFlag) {
    TPty pty;
    // The last argument asks for the exclusive flag, which the ioctl below reads back as 1.
    TPlainHolder holder(pty.Slave(), "holder", true);
    TFakeProc noProcesses; // so that only the device itself can tell
    // The first check can name the holder from the real /proc. The second sees no processes, so
    // its EBUSY has to come from the terminal's flag. Both must leave the flag as it was.
    for (const comm::TDeviceCheck& check :
         {comm::TDeviceCheck{}, comm::TDeviceCheck{"/sys", noProcesses.Root()}}) {
        SCOPED_TRACE(check.procRoot);
        EXPECT_EQ(Probe(pty.Slave(), check).err, EBUSY);
        // Root opens past the flag and reads it; anyone else is still refused by it.
        const int fd = ::open(pty.Slave().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        // On Linux the flag makes a further open fail with EBUSY unless the caller is privileged,
        // so for an ordinary user the failed open is itself the proof that the flag is still set.
        if (fd < 0) {
            EXPECT_EQ(errno, EBUSY);
        } else {
            int exclusive = 0;
            EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
            EXPECT_EQ(exclusive, 1) << "the probe cleared the holder's flag";
            ::close(fd);
        }
    }
}

TEST(PortCheck, AnExclusiveFlagLeftByAProgramThatEndedSaysSoAndHowToClearIt) {
    // The flag belongs to the terminal and not to the program that set it. While this object keeps
    // the master open, the terminal lives on and the flag outlasts its setter.
    TPty pty;
    TFakeDevices dev;
    dev.AddLink("ttyUSB0", pty.Slave());
    {
        // Ends without clearing the flag, as a killed program does; this test keeps the master.
        TPlainHolder killed(pty.Slave(), "qyxrec", true);
    }
    const std::string ended =
        pty.Shown() + " is still marked for exclusive use by a program that has ended; ";
    // The master is held by this very process, and the expected text names no program to restart,
    // only the terminal's other end.
    const std::string line =
        ended + "restart the program that holds the terminal's other end to clear the mark";
    const comm::TOpenError error = Probe(pty.Slave());
    EXPECT_EQ(error.err, EBUSY);
    EXPECT_EQ(error.detail, line);
    EXPECT_EQ(CommOpenError(pty.Slave()), "Device or resource busy\n" + line);
    EXPECT_EQ(ProbeStartupPort("ttyUSB0", dev.Dir()),
              "Cant open ttyUSB0\nRetry transfer setup.    \n" + line);

    // Where another process holds the master, it is the one to restart.
    TFakeProc proc;
    // The process has the master but not the slave. Its tty-index equals the slave's number, which
    // ties it to this terminal, so the advice can name it.
    proc.AddMaster(4242, 5, pty.KernelName(), "qysim");
    EXPECT_EQ(Probe(pty.Slave(), {"/sys", proc.Root()}).detail,
              ended + "restart qysim (pid 4242), which holds the terminal's other end, to clear "
                      "the mark");

    // Once the flag is cleared the port is free again; only root opens past it to clear it.
    const int fd = ::open(pty.Slave().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // An ordinary user cannot clear the flag, so the test ends here for one, once the error is
    // known to be the flag's.
    if (fd < 0) {
        EXPECT_EQ(errno, EBUSY);
        return;
    }
    ASSERT_EQ(::ioctl(fd, TIOCNXCL), 0);
    ::close(fd);
    comm::TOpenError free;
    // A free port here shows that the refusals came from the flag alone, and that the probes above
    // left nothing behind that blocks it.
    EXPECT_TRUE(comm::ProbeDevice(pty.Slave(), free, {})) << free.detail;
}

TEST(PortCheck, ThePermissionHintIsOnlyForSerialPorts) {
    TPty pty;
    ScratchDir dir;
    const std::string file = dir.File("passwd");
    ScratchDir::Write(file, "root:x:0:0::/root:/bin/sh\n");
    // Mode 0 takes the right to open from the owner too, so both paths fail for an ordinary user
    // whoever made them.
    ASSERT_EQ(::chmod(pty.Slave().c_str(), 0), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    TFakeDevices dev;
    dev.AddLink("ttyS0", pty.Slave());
    TFakeSys serial; // the kernel's entry as a real adapter would have it
    // The pty now has a driver entry with its own number, which makes it count as a serial port
    // under this tree.
    serial.AddTty(pty.KernelName(), pty.Number());
    // The text has no line end of its own, so a hint can follow after one and its absence shows as
    // an exact match.
    const std::string box = "Cant open COM1\nRetry transfer setup.    ";

    // Root may open files whatever their mode, so the refusals need an ordinary user. It is
    // declared last and thus ends first, before the pty and the folders above are destroyed.
    TFilePermissionsApply asUser;
    if (!asUser.Ok())
        GTEST_SKIP() << "cannot open files as an ordinary user here";
    // The hint gets the node's path in the device folder as well as the name the operator chose.
    EXPECT_EQ(ProbeStartupPort("COM1", dev.Dir(), {serial.Root()}),
              box + "\n" + PermissionHint(dev.Path("ttyS0"), "COM1"));
    EXPECT_EQ(ProbeStartupPort("COM1", dev.Dir()), box) << "a pty has no group to join";
    // The same tree has no entry for a plain file, so the box comes without a hint even though the
    // mode forbids opening it.
    EXPECT_EQ(ProbeStartupPort(file, dev.Dir(), {serial.Root()}),
              "Cant open " + file + "\nRetry transfer setup.    ");
}
