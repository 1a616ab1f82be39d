#include "app/StartupPort.h"

#include "platform/PortNames.h"

#include <cerrno>

std::string DevicePathOrEmpty(const std::string& portName, const std::string& devDir) {
    return PortDevicePath(portName, devDir).value_or(std::string());
}

std::string ProbeStartupPort(const std::string& portName, const std::string& devDir,
                             const comm::TDeviceCheck& check) {
    comm::TOpenError error;
    if (ProbePort(portName, error, devDir, check))
        return {};
    std::string text = "Cant open " + portName + "\n" + "Retry transfer setup.    ";
    if (!error.detail.empty())
        text += "\n" + error.detail;
    const std::string path = DevicePathOrEmpty(portName, devDir);
    // Joining a group helps only with a real serial port; for anything else it would mislead.
    if ((error.err == EACCES || error.err == EPERM) && comm::IsSerialTty(path, check.sysRoot))
        text += "\n" + PermissionHint(path, portName);
    return text;
}
