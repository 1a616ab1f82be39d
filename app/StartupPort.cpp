#include "app/StartupPort.h"

#include "platform/PortNames.h"

#include <cerrno>

std::string DevicePathOrEmpty(const std::string& portName) {
    return PortDevicePath(portName).value_or(std::string());
}

std::string ProbeStartupPort(const std::string& portName) {
    int err = 0;
    if (ProbePort(portName, &err))
        return {};
    std::string text = "Cant open " + portName + "\n" + "Retry transfer setup.    ";
    if (err == EACCES || err == EPERM)
        text += "\n" + PermissionHint(DevicePathOrEmpty(portName), portName);
    return text;
}
