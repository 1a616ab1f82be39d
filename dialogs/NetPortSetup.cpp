#include "dialogs/NetPortSetup.h"

#include "dialogs/CommSetup.h"
#include "dialogs/NetPortDlg.h"
#include "dialogs/PortTexts.h"
#include "platform/MessageBox.h"
#include "platform/TimersPaused.h"

#include <cerrno>

TNetPortSetup::TNetPortSetup(TNetPortDlg& dlg, TPortConnection& port, TTimersPaused& paused,
                             TPortPlaces places)
    : FDlg(dlg), FPort(port), FPaused(paused), FPlaces(std::move(places)) {}

void TNetPortSetup::Run() {
    // Inside a polling tick the polling timer is already stopped; the tick starts it again.
    FPaused.Pause();
    FPort.Close();
    // On OK the dialog's name is the port from now on; on Cancel the port stays what it was.
    if (const auto name = FDlg.ChoosePort(FPort.PortName()))
        FPort.SetPortName(*name);
    // A network port's open waits for the network with the timers still stopped: they come
    // back once the outcome is known.
    const auto failure = FPort.Open(FPlaces);
    // ECANCELED: the window closed while it waited; nothing is left to tell.
    if (failure && failure->err != ECANCELED)
        ShowOpenFailureBox(FPort, *failure);
    FPaused.GiveBack();
}
