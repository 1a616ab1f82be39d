/*
 * Checks how port names are turned into device paths, accepted, listed, scanned and probed, and
 * what a user is told about the group owning a device. The name rules are checked from tables of
 * text alone. Scanning and probing run against links in a scratch folder, passed in place of /dev,
 * that lead to pseudo-terminals, so short names do not reach the machine's own ports. An exclusive
 * open of one terminal plays the program that already holds a port. The group tests change the
 * group of a scratch file and skip when the system refuses that.
 */
#include "connection/PortNames.h"

#include "comm/DeviceOpen.h"
#include "tests/platform/ScratchDir.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

namespace {

// COMn counts from 1 and ttyS from 0, so COM10 becomes ttyS9. The 21-digit row is beyond a 64-bit
// integer, so the subtraction must also hold for numbers of that length. Slashes are accepted only
// in absolute paths without "." or ".." parts, and control characters are refused everywhere.
TEST(PortDevicePath, MapsPortNamesToDeviceNodes) {
    struct Case {
        const char* name;
        const char* path; // nullptr: not a port name
    } cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"COM2", "/dev/ttyS1"},
        {"COM10", "/dev/ttyS9"},
        {"COM19", "/dev/ttyS18"},
        {"COM100", "/dev/ttyS99"},
        {"COM123456789012345678901", "/dev/ttyS123456789012345678900"},
        {"ttyUSB0", "/dev/ttyUSB0"},
        {"ttyACM3", "/dev/ttyACM3"},
        {"COM0", "/dev/COM0"},   // not COMn: a plain name
        {"COM01", "/dev/COM01"}, // leading zero: a plain name
        {"com1", "/dev/com1"},
        {"COM", "/dev/COM"},
        {"COM1x", "/dev/COM1x"},
        {"/dev/pts/3", "/dev/pts/3"},
        {"/dev/serial/by-id/usb-FTDI_X-if00-port0", "/dev/serial/by-id/usb-FTDI_X-if00-port0"},
        {"", nullptr},
        {".", nullptr},
        {"..", nullptr},
        {"pts/3", nullptr},
        {"../etc/passwd", nullptr},
        {"/dev/../etc/passwd", nullptr},
        {"/dev/./ttyS0", nullptr},
        {"/dev/ttyS0/..", nullptr},
        {"ttyS0\n", nullptr},
        {"tty\tS0", nullptr},
        {"/dev/tty\x7f", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = PortDevicePath(c.name);
        if (c.path) {
            ASSERT_TRUE(path.has_value());
            EXPECT_EQ(*path, c.path);
        } else {
            // The streamed *path is evaluated only when the expectation fails, which is when a
            // value exists.
            EXPECT_FALSE(path.has_value()) << *path;
        }
    }
    // The second argument replaces /dev for short names only: COM3 gives 3 - 1 = 2, hence
    // /tmp/fake/ttyS2, while an absolute path ignores the folder.
    EXPECT_EQ(PortDevicePath("COM3", "/tmp/fake").value_or(""), "/tmp/fake/ttyS2");
    EXPECT_EQ(PortDevicePath("ttyUSB1", "/tmp/fake").value_or(""), "/tmp/fake/ttyUSB1");
    EXPECT_EQ(PortDevicePath("/dev/pts/1", "/tmp/fake").value_or(""), "/dev/pts/1");
}

// This list is narrower than what PortDevicePath maps: COM stops at 16 and the ttyUSB and ttyACM
// numbers at 15. Matching is on exact spelling, so COM0016 is refused although its number is in
// range.
TEST(IsAcceptedPortName, AcceptsExactlyTheListedNames) {
    const char* accepted[] = {"COM1",    "COM9",     "COM10",   "COM16",   "ttyUSB0",
                              "ttyUSB9", "ttyUSB15", "ttyACM0", "ttyACM15"};
    const char* refused[] = {"",         "COM",        "COM0",     "COM17",    "COM19",
                             "COM01",    "com1",       "Com1",     " COM1",    "COM1 ",
                             "COM1\n",   "COM+1",      "COM-1",    "COM1a",    "ttyUSB",
                             "ttyUSB16", "ttyUSB00",   "ttyUSB01", "ttyACM16", "ttyacm0",
                             "ttyS0",    "/dev/ttyS0", "COM0016",  "ttyUSB-0", "COM1000"};
    for (const char* name : accepted)
        EXPECT_TRUE(IsAcceptedPortName(name)) << name;
    for (const char* name : refused)
        EXPECT_FALSE(IsAcceptedPortName(name)) << name;
}

// A network port is a port name of its own kind: no device stands behind it, and the
// Communication setup's box does not take it (it has a dialog of its own).
TEST(IsNetworkPortName, TellsNetworkPortsFromDevices) {
    for (const char* name : {"tcp://box:7000", "rfc2217://10.0.0.7:2217", "tcp://[::1]:7000"}) {
        EXPECT_TRUE(IsNetworkPortName(name)) << name;
        EXPECT_FALSE(PortDevicePath(name).has_value()) << name;
        EXPECT_FALSE(IsAcceptedPortName(name)) << name;
    }
    // The last rows show that a host without a port number, or a single slash after the scheme, is
    // not enough.
    for (const char* name : {"COM1", "ttyUSB0", "/dev/pts/3", "tcp://box", "tcp:/box:1", ""})
        EXPECT_FALSE(IsNetworkPortName(name)) << name;
}

TEST(DefaultScanNames, ComThenUsbThenAcmInAscendingOrder) {
    const std::vector<std::string> names = DefaultScanNames();
    // The indexes below rely on this size, so a mismatch ends the test here. COM1 to COM19 fill 0
    // to 18, ttyUSB0 to ttyUSB15 fill 19 to 34, and ttyACM0 starts at 19 + 16 = 35.
    ASSERT_EQ(names.size(), 19u + 16u + 16u);
    EXPECT_EQ(names.front(), "COM1");
    EXPECT_EQ(names[9], "COM10");
    EXPECT_EQ(names[18], "COM19");
    EXPECT_EQ(names[19], "ttyUSB0");
    EXPECT_EQ(names[34], "ttyUSB15");
    EXPECT_EQ(names[35], "ttyACM0");
    EXPECT_EQ(names.back(), "ttyACM15");
}

// Pseudo-terminals that stand for serial ports under names in a fake device folder.
class FakePorts : public ::testing::Test {
protected:
    ~FakePorts() override {
        for (int fd : Fds)
            ::close(fd);
    }
    // Links devDir/name to the slave of a new pseudo-terminal; returns the slave's path.
    std::string AddPort(const std::string& name) {
        int master = -1, slave = -1;
        char slaveName[128];
        if (::openpty(&master, &slave, slaveName, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        // The master stays open until the fixture is destroyed, because the slave's node
        // disappears with it. It is recorded before the link is made, so it is still closed if
        // that step throws. The slave is closed at once so that the fixture itself does not occupy
        // the port.
        Fds.push_back(master);
        ::close(slave);
        std::filesystem::create_symlink(slaveName, Dir.File(name));
        return slaveName;
    }
    ScratchDir Dir;
    std::vector<int> Fds;
};

TEST_F(FakePorts, ScanListsTheOpenablePortsInTheGivenOrder) {
    AddPort("ttyS0");  // COM1
    AddPort("ttyS2");  // COM3
    AddPort("ttyS11"); // COM12
    AddPort("ttyS18"); // COM19
    AddPort("ttyUSB1");
    AddPort("ttyACM15");
    const std::string held = AddPort("ttyUSB4");
    ScratchDir::Write(Dir.File("ttyACM0"), "not a device"); // a plain file is no port

    int err = 0;
    // The hold is taken through the terminal's own path, while the scan meets the same device
    // through the ttyUSB4 link. That name must therefore be missing from the first result and
    // appear in the second.
    const int holder = comm::OpenDeviceExclusive(held, &err);
    ASSERT_GE(holder, 0) << err;
    const std::vector<std::string> expected = {"COM1",  "COM3",    "COM12",
                                               "COM19", "ttyUSB1", "ttyACM15"};
    EXPECT_EQ(ScanPorts(DefaultScanNames(), Dir.Path()), expected);

    comm::CloseDeviceExclusive(holder); // as the program lets go of a port
    const std::vector<std::string> afterRelease = {"COM1",    "COM3",    "COM12",   "COM19",
                                                   "ttyUSB1", "ttyUSB4", "ttyACM15"};
    EXPECT_EQ(ScanPorts(DefaultScanNames(), Dir.Path()), afterRelease);

    // The result follows the caller's order, not a sorted one, and COM2 drops out because no ttyS1
    // link was made.
    const std::vector<std::string> reversed = {"ttyACM15", "COM3", "COM2", "COM1"};
    const std::vector<std::string> reversedFound = {"ttyACM15", "COM3", "COM1"};
    EXPECT_EQ(ScanPorts(reversed, Dir.Path()), reversedFound);
}

TEST_F(FakePorts, ProbeReportsWhyAPortCannotBeOpened) {
    const std::string slave = AddPort("ttyUSB0");
    ScratchDir::Write(Dir.File("ttyUSB1"), "plain file");

    int err = -1;
    EXPECT_TRUE(ProbePort("ttyUSB0", &err, Dir.Path()));
    EXPECT_TRUE(ProbePort(slave, &err, Dir.Path())) << "an absolute path stands for itself";
    // The error pointer is optional.
    EXPECT_TRUE(ProbePort("ttyUSB0", nullptr, Dir.Path()));

    struct Case {
        const char* name;
        int err;
    } cases[] = {
        {"ttyUSB7", ENOENT}, // absent
        {"COM5", ENOENT},    // absent ttyS4
        {"", ENOENT},        // not a port name
        {"../ttyUSB0", ENOENT}, {"sub/ttyUSB0", ENOENT},
        {"ttyUSB1", ENOTTY}, // a plain file is no serial port
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, since neighbouring rows expect the same code and a value left
        // from the row before would hide a probe that sets nothing.
        err = 0;
        EXPECT_FALSE(ProbePort(c.name, &err, Dir.Path()));
        EXPECT_EQ(err, c.err);
    }

    const int holder = comm::OpenDeviceExclusive(slave, &err);
    ASSERT_GE(holder, 0);
    err = 0;
    // The holder opened the slave's path, yet the probe through the link must report EBUSY: the
    // hold belongs to the device, not to the name used.
    EXPECT_FALSE(ProbePort("ttyUSB0", &err, Dir.Path()));
    EXPECT_EQ(err, EBUSY);
    comm::CloseDeviceExclusive(holder);
}

TEST(DeviceGroupName, NamesTheOwningGroup) {
    ScratchDir dir;
    const std::string file = dir.File("node");
    ScratchDir::Write(file, "");
    const struct group* tty = ::getgrnam("tty");
    ASSERT_NE(tty, nullptr) << "the system has a tty group";
    // The id is copied out because getgrnam returns storage that later group lookups may
    // overwrite.
    const gid_t ttyGid = tty->gr_gid;
    if (::chown(file.c_str(), ::getuid(), ttyGid) != 0)
        GTEST_SKIP() << "cannot give a file to another group: " << std::strerror(errno);
    EXPECT_EQ(DeviceGroupName(file), "tty");

    // Links are followed: a by-id link tells the group of the device.
    std::filesystem::create_symlink(file, dir.File("link"));
    EXPECT_EQ(DeviceGroupName(dir.File("link")), "tty");

    // Searches upwards for an id without a group entry: if 54321 is taken, 54322 is tried next. A
    // file with such a group has an owner but no name to show, and gives the same empty text as a
    // missing file or an empty path.
    gid_t unknown = 54321;
    while (::getgrgid(unknown))
        ++unknown;
    ASSERT_EQ(::chown(file.c_str(), ::getuid(), unknown), 0) << std::strerror(errno);
    EXPECT_EQ(DeviceGroupName(file), "");
    EXPECT_EQ(DeviceGroupName(dir.File("absent")), "");
    EXPECT_EQ(DeviceGroupName(""), "");
}

TEST(PortNamesTest, PermissionHintNamesTheGroupThatOwnsTheDevice) {
    ScratchDir dir;
    const std::string dev = dir.File("ttyFAKE");
    std::FILE* f = std::fopen(dev.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    if (chown(dev.c_str(), getuid(), 0) != 0)
        GTEST_SKIP() << "cannot give a file to root's group: " << std::strerror(errno);
    // The expected name is looked up from id 0 instead of being written as "root", so the test
    // follows the system's own group table.
    group* g = getgrgid(0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(PermissionHint(dev), "To use this port, your user must be a member of the group \"" +
                                       std::string(g->gr_name) +
                                       "\" (log in again after joining it) or have an access "
                                       "rule for " +
                                       dev + ".");
    // Without a device path there is no group to look up, so the hint speaks of the owning group
    // in general and puts the port name where the path would stand.
    EXPECT_EQ(PermissionHint("", "COM2"),
              "To use this port, your user must be a member of the group that owns the device "
              "(log in again after joining it) or have an access rule for COM2.");
}

} // namespace
