#include "dialogs/DisplaySetup.h"

#include "dialogs/HsetupDlg.h"
#include "dialogs/RadioGroup.h"
#include "dialogs/ScopeExit.h"
#include "platform/Timer.h"
#include "sensor/PollingCycle.h"
#include "sensor/SensorLink.h"

#include <QComboBox>
#include <cstdint>

TDisplaySetup::TDisplaySetup(THsetupDlg& dlg, TSensorLink& link, TPollingCycle& polling,
                             TTimer& timer1, TTimer& timer2, TTimer& timer3, TTimer& timer4)
    : FDlg(dlg), FLink(link), FPolling(polling), FTimer1(timer1), FTimer2(timer2), FTimer3(timer3),
      FTimer4(timer4) {}

void TDisplaySetup::Run() {
    const bool logRunning = FTimer1.Enabled();
    const bool pollingRunning = FTimer2.Enabled();
    FTimer2.SetEnabled(false);
    FTimer3.SetEnabled(false);
    FTimer4.SetEnabled(false);
    FTimer1.SetEnabled(false);
    TScopeExit restore([&] {
        // Received text not yet read is dropped in every case.
        FLink.ClearReceived();
        FTimer2.SetEnabled(pollingRunning);
        FTimer4.SetEnabled(true);
        FTimer1.SetEnabled(logRunning);
        // Timer3 stays stopped; a reply wait this setup interrupted gets its limit back.
        FLink.ResumeWaitTimeout();
    });

    // The value last confirmed, not the period: confirming it unchanged keeps the period.
    FDlg.ComboBox1->setEditText(QString::number(FDlg.ConfirmedLogInterval));
    FDlg.RadioGroup1->SetItemIndex(FPolling.FDisplayMode);
    FDlg.RadioGroup2->SetItemIndex(FPolling.FDisplayForm);

    if (FDlg.exec() != QDialog::Accepted)
        return;
    int32_t ms = 0;
    if (!FDlg.ReadLogInterval(ms))
        return; // the dialog accepts only an interval it can read
    FDlg.ConfirmedLogInterval = ms;
    FTimer1.SetInterval(ms - LogPeriodAllowance);
    FPolling.FDisplayMode = uint8_t(FDlg.RadioGroup1->ItemIndex());
    FPolling.FDisplayForm = uint8_t(FDlg.RadioGroup2->ItemIndex());
}
