// What the system knows of a tty device, for a tooltip beside its port name.
#pragma once

#include <string>

// What is known of the device, each empty where unknown: the driver, the USB device's maker,
// product and serial number, and the /dev/serial/by-id link that leads to it. devicePath may
// itself be a link.
struct TDeviceFacts {
    std::string driver, manufacturer, product, serial, link;
};
TDeviceFacts DeviceFacts(const std::string& devicePath, const std::string& sysRoot = "/sys",
                         const std::string& byIdDir = "/dev/serial/by-id");

// The facts as lines "Driver: ...", "Manufacturer: ...", "Product: ...", "Serial: ..." and "Link:
// ..." (the /dev/serial/by-id link that leads to the device), as far as they are known, joined with
// "\n"; empty when nothing is known. devicePath may itself be a link.
std::string DeviceDescription(const std::string& devicePath, const std::string& sysRoot = "/sys",
                              const std::string& byIdDir = "/dev/serial/by-id");
