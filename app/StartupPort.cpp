#include "app/StartupPort.h"

#include "connection/PortNames.h"

std::string TransferErrorText(const std::string& portName, const TOpenFailure& failure) {
    std::string text = "Cant open " + portName + "\n" + "Retry transfer setup.    ";
    if (!failure.detail.empty())
        text += "\n" + failure.detail;
    if (failure.groupHelps)
        text += "\n" + PermissionHint(failure.devicePath, portName);
    return text;
}
