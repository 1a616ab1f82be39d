/*
 * Lets the operator choose a port and reopens the connection under that name, with the timers
 * paused from the scan to the end of the open. Run sets the order: close, scan, choose, open, give
 * back. The free functions build the failure text and show it in a box that is tied to the port's
 * state, so it goes away once the port opens.
 */
#include "dialogs/CommSetup.h"

#include "comm/ShownName.h"
#include "comm/TextTrim.h"
#include "connection/DeviceInfo.h"
#include "connection/PortConnection.h"
#include "connection/PortNames.h"
#include "dialogs/PortTexts.h"
#include "dialogs/SetupDlg.h"
#include "platform/MessageBox.h"
#include "platform/TimersPaused.h"

#include <memory>
#include <utility>

void ShowPortFailureBox(TPortConnection& port, TMessageRequest request) {
    // Shared, because both the box's request and the signal handler below hold it.
    auto dismissal = std::make_shared<TBoxDismissal>();
    request.Dismissal = dismissal;
    // Opened before the box came up (a device that appeared at once): it is not shown.
    if (port.State() == TConnectionState::Open)
        dismissal->Dismiss();
    const QMetaObject::Connection opened =
        QObject::connect(&port, &TPortConnection::StateChanged, [dismissal](TConnectionState s) {
            if (s == TConnectionState::Open)
                dismissal->Dismiss();
        });
    ShowMessageBox(request);
    // The handler has no receiver object that would end it, so without this each box would leave
    // one connected for as long as the port lives.
    QObject::disconnect(opened);
}

void ShowOpenFailureBox(TPortConnection& port, const TOpenFailure& failure) {
    ShowPortFailureBox(port, {QString::fromStdString(PortOpenFailureText(
                                  port.PortName(), failure.devicePath,
                                  OpenReasonText(failure.why, failure.reason), failure.groupHelps)),
                              AppTitle(), TMsgButtons::Ok, TMsgIcon::Error});
}

std::string PortOpenFailureText(const std::string& portName, const std::string& devicePath,
                                const std::string& reason, bool permissionDenied) {
    QString port = QString::fromStdString(ShownPortName(portName));
    // The path is added only where it tells more than the name: "COM3 (/dev/ttyS2)", but
    // "/dev/ttyS2" just once.
    if (!devicePath.empty() && devicePath != portName)
        port += QStringLiteral(" (") + QString::fromStdString(ShownPortName(devicePath)) +
                QStringLiteral(")");
    const std::size_t lineEnd = reason.find('\n');
    // Trailing dots and blanks go because the sentence below ends with its own full stop. Without
    // a line break lineEnd is npos, and substr takes the whole reason.
    const std::string why(TrimRight(std::string_view(reason).substr(0, lineEnd), ". "));
    // Both values go in with one arg call, so a "%2" inside a port name is not taken for a place
    // to fill.
    std::string text = TCommSetup::tr("The port %1 cannot be opened: %2.")
                           .arg(port, QString::fromStdString(why))
                           .toStdString();
    // The rest begins with its line break, so "busy.\nheld by x" ends as "busy." with "held by x"
    // on the next line.
    if (lineEnd != std::string::npos)
        text += reason.substr(lineEnd);
    if (permissionDenied)
        text += "\n" + PermissionHintText(devicePath, portName);
    return text;
}

TCommSetup::TCommSetup(TSetupDlg& dlg, TPortConnection& port, TTimersPaused& paused,
                       std::vector<std::string> scanNames, std::string devDir, std::string sysRoot,
                       std::string byIdDir, std::string procRoot)
    : FDlg(dlg), FPort(port), FPaused(paused), FScanNames(std::move(scanNames)),
      FDevDir(std::move(devDir)), FSysRoot(std::move(sysRoot)), FByIdDir(std::move(byIdDir)),
      FProcRoot(std::move(procRoot)) {}

void TCommSetup::Run() {
    // Inside a polling tick the polling timer is already stopped; the tick starts it again.
    FPaused.Pause();

    // From here this copy's own port is free, so the scan finds it.
    FPort.Close();
    // The list must be filled before ChoosePort runs, as the dialog offers what the scan found.
    FillList();
    // The name the dialog ends with, on OK and on Cancel alike, is the port from now on.
    FPort.SetPortName(FDlg.ChoosePort(FPort.PortName()));
    OpenChosenPort();
    // Comes last, so the timers stay paused through the open and the call that shows a failure.
    FPaused.GiveBack();
}

void TCommSetup::FillList() {
    std::vector<std::pair<std::string, std::string>> entries;
    // The braces fill the device check by position, the sysfs root first and the proc root second,
    // as in OpenChosenPort.
    for (const std::string& name : ScanPorts(FScanNames, FDevDir, {FSysRoot, FProcRoot})) {
        const auto path = PortDevicePath(name, FDevDir);
        entries.emplace_back(name, path ? DeviceFactsText(DeviceFacts(*path, FSysRoot, FByIdDir))
                                        : std::string());
    }
    FDlg.SetPorts(entries);
}

void TCommSetup::OpenChosenPort() {
    const auto failure = FPort.Open({FDevDir, {FSysRoot, FProcRoot}});
    if (failure)
        ShowOpenFailureBox(FPort, *failure);
}
