// Which hot-plug events tell the port watch that a serial device node has appeared: the filter
// of the system's device monitor, on the event's fields alone.
#pragma once

#include <optional>
#include <string>

// One event as the device monitor receives it.
struct TDeviceEvent {
    std::string action;    // "add", "remove", "change", "bind", "move", ...
    std::string subsystem; // "tty", "usb-serial", "usb", ...
    std::string devNode;   // "/dev/ttyUSB0"; empty for a device without a node
};

// The node that appeared: for the "add" of a tty that has a node; nothing for any other event
// (a removal, a change of its attributes, the adapter's own USB device).
std::optional<std::string> AppearedNode(const TDeviceEvent& event);
