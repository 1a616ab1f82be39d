// Communication setup: the operator chooses the serial port; the port is closed for the scan
// and opened again under the chosen name, which the connection keeps.
#pragma once

#include "connection/PortNames.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <string>
#include <vector>

class TPortConnection;
struct TOpenFailure;
class TSetupDlg;
class TTimersPaused;

class TCommSetup {
    Q_DECLARE_TR_FUNCTIONS(TCommSetup)

public:
    // scanNames and devDir: the names the scan tries and the folder their devices live in;
    // sysRoot and byIdDir: where the descriptions shown as tooltips come from, and sysRoot and
    // procRoot where the scan tells serial ports, the console and other programs' ports.
    // paused: the timers this setup stops while it runs and gives back when it ends.
    TCommSetup(TSetupDlg& dlg, TPortConnection& port, TTimersPaused& paused,
               std::vector<std::string> scanNames = DefaultScanNames(), std::string devDir = "/dev",
               std::string sysRoot = "/sys", std::string byIdDir = "/dev/serial/by-id",
               std::string procRoot = "/proc");
    void Run();

private:
    void FillList();
    void OpenChosenPort();

    TSetupDlg& FDlg;
    TPortConnection& FPort;
    TTimersPaused& FPaused;
    std::vector<std::string> FScanNames;
    std::string FDevDir;
    std::string FSysRoot;
    std::string FByIdDir;
    std::string FProcRoot;
};

// The text of the box for a port that cannot be opened: the port, the system's reason (its
// first line; the lines after it, such as the program that holds the port, follow on their own)
// and, for a missing permission, what the user needs.
std::string PortOpenFailureText(const std::string& portName, const std::string& devicePath,
                                const std::string& reason, bool permissionDenied);

// Shows the box about a failed open of port's port (at start-up or here). It closes by itself
// once the port opens meanwhile (found again by the watch), for then it is no longer true.
void ShowPortFailureBox(TPortConnection& port, TMessageRequest request);
// That box for a failed open here: the port's name, its reason in the window's words and what a
// missing permission needs.
void ShowOpenFailureBox(TPortConnection& port, const TOpenFailure& failure);
