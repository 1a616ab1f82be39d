#include "dialogs/CommSetup.h"

#include "app/Globals.h"
#include "comm/Comm.h"
#include "comm/CommError.h"
#include "comm/DeviceOpen.h"
#include "dialogs/SetupDlg.h"
#include "platform/DeviceInfo.h"
#include "platform/MessageBox.h"
#include "platform/PortNames.h"
#include "platform/TimersPaused.h"

#include <cerrno>
#include <utility>

namespace {

bool IsPermissionReason(const std::string& reason) {
    const std::string first = reason.substr(0, reason.find('\n'));
    return first == SystemErrorText(EACCES) || first == SystemErrorText(EPERM);
}

void ShowOpenFailure(const std::string& text) {
    ShowMessageBox({QString::fromStdString(text), QStringLiteral("QYX Control"), TMsgButtons::Ok,
                    TMsgIcon::Error});
}

} // namespace

std::string PortOpenFailureText(const std::string& portName, const std::string& devicePath,
                                const std::string& reason, bool permissionDenied) {
    std::string text = "The port " + portName;
    if (!devicePath.empty() && devicePath != portName)
        text += " (" + devicePath + ")";
    const std::size_t lineEnd = reason.find('\n');
    std::string why = reason.substr(0, lineEnd);
    while (!why.empty() && (why.back() == '.' || why.back() == ' '))
        why.pop_back();
    text += " cannot be opened: " + why + ".";
    if (lineEnd != std::string::npos)
        text += reason.substr(lineEnd);
    if (permissionDenied)
        text += "\n" + PermissionHint(devicePath, portName);
    return text;
}

TCommSetup::TCommSetup(TSetupDlg& dlg, TComm& comm, TTimersPaused& paused,
                       std::vector<std::string> scanNames, std::string devDir, std::string sysRoot,
                       std::string byIdDir, std::string procRoot)
    : FDlg(dlg), FComm(comm), FPaused(paused), FScanNames(std::move(scanNames)),
      FDevDir(std::move(devDir)), FSysRoot(std::move(sysRoot)), FByIdDir(std::move(byIdDir)),
      FProcRoot(std::move(procRoot)) {}

void TCommSetup::Run() {
    // Inside a polling tick the polling timer is already stopped; the tick starts it again.
    FPaused.Pause();

    // From here this copy's own port is free, so the scan finds it.
    FComm.Close();
    FillList();
    FDlg.SetPortText(PortName);

    if (FDlg.exec() == QDialog::Accepted)
        PortName = FDlg.PortText();
    OpenChosenPort();
    FPaused.GiveBack();
}

void TCommSetup::FillList() {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string& name : ScanPorts(FScanNames, FDevDir, {FSysRoot, FProcRoot})) {
        const auto path = PortDevicePath(name, FDevDir);
        entries.emplace_back(name,
                             path ? DeviceDescription(*path, FSysRoot, FByIdDir) : std::string());
    }
    FDlg.SetPorts(entries);
}

void TCommSetup::OpenChosenPort() {
    const auto path = PortDevicePath(PortName, FDevDir);
    if (!path) {
        // Never hand the component a path that is not a port: it would open something else.
        ShowOpenFailure(PortOpenFailureText(PortName, "", "this is not a port name", false));
        return;
    }
    FComm.CommName = *path;
    try {
        FComm.Open();
    } catch (const ECommError& e) {
        const std::string reason = e.what();
        // Joining a group helps only with a real serial port; for anything else it would mislead.
        const bool hint = IsPermissionReason(reason) && comm::IsSerialTty(*path, FSysRoot);
        ShowOpenFailure(PortOpenFailureText(PortName, *path, reason, hint));
    }
}
