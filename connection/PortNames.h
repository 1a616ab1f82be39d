// Port names as the operator sees them and the settings file stores them, and the device nodes
// they stand for: "COMn" is /dev/ttyS<n-1>, a bare name such as "ttyUSB0" is /dev/<name>, an
// absolute path (a pseudo-terminal, a /dev/serial/by-id link) is itself. "tcp://HOST:PORT" and
// "rfc2217://HOST:PORT" name a port on the network (net/NetPortName.h) and stand for no device.
#pragma once

#include "comm/DeviceOpen.h"

#include <optional>
#include <string>
#include <vector>

// The device path for a port name, or nullopt when the text is not a port name (empty, a
// relative path with "/", a "." or ".." component, control characters): such a name must fail
// to open and never lead to another file.
std::optional<std::string> PortDevicePath(const std::string& portName,
                                          const std::string& devDir = "/dev");

// Whether the port's device can be opened exclusively right now. error gets the errno of the
// failure (ENOENT for a text that is not a port name, ENOTTY for a node that is no serial port)
// and the line that names its cause (the console, another program holding it).
bool ProbePort(const std::string& portName, comm::TOpenError& error,
               const std::string& devDir = "/dev", const comm::TDeviceCheck& check = {});
bool ProbePort(const std::string& portName, int* err, const std::string& devDir = "/dev");

// COM1..COM19, ttyUSB0..ttyUSB15, ttyACM0..ttyACM15, in this order.
std::vector<std::string> DefaultScanNames();

// The names whose device ProbePort can open at this moment, in the given order. The other
// processes' open files are looked at once for the whole scan.
std::vector<std::string> ScanPorts(const std::vector<std::string>& names,
                                   const std::string& devDir = "/dev",
                                   const comm::TDeviceCheck& check = {});

// Whether the name is a network port name, "tcp://HOST:PORT" or "rfc2217://HOST:PORT".
bool IsNetworkPortName(const std::string& name);

// Exactly "COM1".."COM16", "ttyUSB0".."ttyUSB15" or "ttyACM0".."ttyACM15", byte for byte.
bool IsAcceptedPortName(const std::string& name);

// The name of the group that owns the device node (links followed), empty when unknown.
std::string DeviceGroupName(const std::string& devicePath);

// What a user refused access to a device must do, as one sentence naming the group that owns
// it (or "the group that owns the device" when that is unknown). name is what the sentence
// calls the device when devicePath is empty.
std::string PermissionHint(const std::string& devicePath, const std::string& name = {});
