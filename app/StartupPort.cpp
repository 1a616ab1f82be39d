#include "app/StartupPort.h"

#include "comm/ShownName.h"
#include "connection/PortNames.h"

std::string TransferErrorText(const std::string& portName, const TOpenFailure& failure) {
    std::string text = "Cant open " + ShownPortName(portName) + "\n" + "Retry transfer setup.    ";
    if (!failure.detail.empty())
        text += "\n" + failure.detail;
    if (failure.groupHelps)
        text += "\n" + PermissionHint(failure.devicePath, portName);
    return text;
}
