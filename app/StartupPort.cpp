#include "app/StartupPort.h"

#include "platform/PortNames.h"

#include <cerrno>

std::string DevicePathOrEmpty(const std::string& portName) {
    return PortDevicePath(portName).value_or(std::string());
}

std::string PermissionHint(const std::string& devicePath) {
    const std::string group = DeviceGroupName(devicePath);
    if (group.empty())
        return "Permission denied: this user needs an access rule for " + devicePath + ".";
    return "Permission denied: this user must be in the group \"" + group + "\" that owns " +
           devicePath + " (or have an access rule for it).";
}

std::string ProbeStartupPort(const std::string& portName) {
    int err = 0;
    if (ProbePort(portName, &err))
        return {};
    std::string text = "Cant open " + portName + "\n" + "Retry transfer setup.    ";
    if (err == EACCES || err == EPERM)
        text += "\n" + PermissionHint(DevicePathOrEmpty(portName));
    return text;
}
