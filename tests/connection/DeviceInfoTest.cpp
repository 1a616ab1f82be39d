/*
 * Checks the text that describes a serial device, gathered from a sysfs tree and a folder of by-id
 * links. The fixture's constructor builds both trees and the device nodes in a scratch folder, and
 * Describe hands these folders to DeviceDescription in place of the system's. The tests compare
 * the whole text, so a missing line, an extra one or a changed order fails. The last test does
 * without the fixture, to leave the folders out altogether.
 */
#include "connection/DeviceInfo.h"

#include "tests/platform/ScratchDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A small sysfs tree, a device folder and a by-id folder, laid out as the kernel and udev do.
class FakeSysfs : public ::testing::Test {
protected:
    FakeSysfs() {
        fs::create_directories(Sys);
        fs::create_directories(Dev);
        fs::create_directories(ById);
        const fs::path bus = Sys / "bus";
        // The driver's name in the expected text is the last part of the folder the driver link
        // leads to, such as ftdi_sio.
        for (const char* drv :
             {"usb-serial/drivers/ftdi_sio", "usb/drivers/cdc_acm", "platform/drivers/serial8250"})
            fs::create_directories(bus / drv);

        const fs::path hub = Sys / "devices/pci0000:00/0000:00:14.0/usb1";
        // The hub above both adapters has names of its own. ttyACM0 has no manufacturer, and its
        // expected text has none either, so the search must stop at the nearest USB device and not
        // climb on to the hub.
        Attr(hub / "manufacturer", "Linux 6.1.0 xhci-hcd");
        Attr(hub / "product", "xHCI Host Controller");
        // An FTDI adapter: USB device 1-2, interface 1-2:1.0, port ttyUSB0.
        const fs::path ftdi = hub / "1-2";
        // The padding and the line end must go: the expected value is plain "FTDI".
        Attr(ftdi / "manufacturer", "  FTDI \n");
        Attr(ftdi / "product", "FT232R USB UART\nsecond line ignored\n");
        Attr(ftdi / "serial", "A9XK2L1\n");
        // This port has a folder of its own below the interface, while for ttyACM0 the interface
        // folder is the port. The USB device is thus two levels up here and one level up there.
        TtyPort("ttyUSB0", ftdi / "1-2:1.0/ttyUSB0", bus / "usb-serial/drivers/ftdi_sio");
        // A modem-class device that only names its product.
        const fs::path acm = hub / "1-3";
        Attr(acm / "product", "QY Bridge\n");
        TtyPort("ttyACM0", acm / "1-3:1.0", bus / "usb/drivers/cdc_acm");
        // A built-in port: no USB parent at all.
        TtyPort("ttyS0", Sys / "devices/platform/serial8250", bus / "platform/drivers/serial8250");

        // ttyUSB9 gets a node but no sysfs entry, to tell an unknown device from an absent node.
        for (const char* name : {"ttyUSB0", "ttyACM0", "ttyS0", "ttyUSB9"})
            ScratchDir::Write((Dev / name).string(), "");
        fs::create_symlink("../dev/ttyUSB0", ById / "usb-FTDI_FT232R_USB_UART_A9XK2L1-if00-port0");
        fs::create_symlink("../dev/ttyACM0", ById / "usb-QY_Bridge-if00");
        // A link that leads nowhere lies among the good ones and must not disturb the search for a
        // device's link.
        fs::create_symlink("../dev/gone", ById / "usb-Dangling-if00");
    }

    static void Attr(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        ScratchDir::Write(file.string(), text);
    }
    // The port's own folder with its driver link, and /sys/class/tty/<name> leading to it
    // through <port>/tty/<name>/device.
    void TtyPort(const std::string& name, const fs::path& port, const fs::path& driver) {
        // This comes first because it also makes the port's folder, which the driver link below
        // needs.
        fs::create_directories(port / "tty" / name);
        fs::create_symlink(driver, port / "driver");
        // A relative link is resolved from the folder it lies in: from <port>/tty/<name>, one step
        // up is <port>/tty and two are <port>.
        fs::create_symlink("../..", port / "tty" / name / "device");
        fs::create_directories(Sys / "class/tty");
        fs::create_symlink(port / "tty" / name, Sys / "class/tty" / name);
    }
    std::string Describe(const std::string& path) const {
        return DeviceDescription(path, Sys.string(), ById.string());
    }

    // Root must stay the first member: the three paths below are initialised from it in the order
    // of declaration, before the constructor's body uses them.
    ScratchDir Root;
    fs::path Sys = fs::path(Root.Path()) / "sys";
    fs::path Dev = fs::path(Root.Path()) / "dev";
    fs::path ById = fs::path(Root.Path()) / "by-id";
};

TEST_F(FakeSysfs, DescribesWhatTheSystemKnows) {
    struct Case {
        std::string path, text;
    } cases[] = {
        {(Dev / "ttyUSB0").string(),
         "Driver: ftdi_sio\nManufacturer: FTDI\nProduct: FT232R USB "
         "UART\nSerial: A9XK2L1\nLink: " +
             (ById / "usb-FTDI_FT232R_USB_UART_A9XK2L1-if00-port0").string()},
        {(Dev / "ttyACM0").string(),
         "Driver: cdc_acm\nProduct: QY Bridge\nLink: " + (ById / "usb-QY_Bridge-if00").string()},
        {(Dev / "ttyS0").string(), "Driver: serial8250"},
        {(Dev / "ttyUSB9").string(), ""}, // no sysfs entry, no link
        {(Dev / "absent").string(), ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Describe(c.path), c.text);
    }
}

// The texts must agree in the Link line too, so a by-id path has to be resolved to its device
// before the links are searched.
TEST_F(FakeSysfs, LinkToTheDeviceDescribesTheDevice) {
    const std::string viaLink = (ById / "usb-QY_Bridge-if00").string();
    EXPECT_EQ(Describe(viaLink), Describe((Dev / "ttyACM0").string()));
}

TEST_F(FakeSysfs, NothingIsReadFromOutsideTheSysfsTree) {
    const fs::path outside = fs::path(Root.Path()) / "outside";
    Attr(outside / "manufacturer", "Not from sysfs\n");
    fs::create_directories(outside / "port");
    // The entry leads to outside/port, whose device link leads back to the same folder. Its parent
    // holds a manufacturer file, so a search that followed the links without checking where they
    // end would report "Not from sysfs".
    fs::create_symlink(outside / "port", Sys / "class/tty/ttyUSB9");
    fs::create_symlink(outside / "port", outside / "port" / "device");
    EXPECT_EQ(Describe((Dev / "ttyUSB9").string()), "");
}

TEST(DeviceDescription, MissingSysfsAndLinkFolderGiveNothing) {
    ScratchDir dir;
    ScratchDir::Write(dir.File("ttyUSB0"), "");
    EXPECT_EQ(DeviceDescription(dir.File("ttyUSB0"), dir.File("nosys"), dir.File("noby-id")), "");
}

} // namespace
