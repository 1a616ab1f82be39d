/*
 * Runs the display setup once: it stops the timers, fills the dialog from the current state and
 * waits for OK or Cancel. OK stores the interval as confirmed, passes a shortened period to the
 * log timer and then hands both display choices to the polling cycle. Cancel changes none of
 * these.
 */
#include "dialogs/DisplaySetup.h"

#include "dialogs/HsetupDlg.h"
#include "dialogs/RadioGroup.h"
#include "platform/TimersPaused.h"
#include "sensor/PollingCycle.h"

#include <QComboBox>
#include <cstdint>
#include <utility>

TDisplaySetup::TDisplaySetup(THsetupDlg& dlg, TPollingCycle& polling, TTimersPaused& paused,
                             std::function<void(int)> setLogPeriod)
    : FDlg(dlg), FPolling(polling), FPaused(paused), FSetLogPeriod(std::move(setLogPeriod)) {}

void TDisplaySetup::Run() {
    FPaused.Pause();

    // The value last confirmed, not the period: confirming it unchanged keeps the period.
    FDlg.ComboBox1->setEditText(QString::number(FDlg.ConfirmedLogInterval));
    FDlg.RadioGroup1->SetItemIndex(FPolling.DisplayMode());
    FDlg.RadioGroup2->SetItemIndex(FPolling.DisplayForm());

    if (FDlg.exec() == QDialog::Accepted) {
        int32_t ms = 0;
        // The dialog accepts only an interval it can read.
        if (FDlg.ReadLogInterval(ms)) {
            FDlg.ConfirmedLogInterval = ms;
            // An interval of 1000 gives a period of 994 ms, and the smallest accepted, 100, gives
            // 94. An empty function is skipped.
            if (FSetLogPeriod)
                FSetLogPeriod(ms - LogPeriodAllowance);
            FPolling.SetDisplayMode(uint8_t(FDlg.RadioGroup1->ItemIndex()));
            FPolling.SetDisplayForm(uint8_t(FDlg.RadioGroup2->ItemIndex()));
        }
    }
    FPaused.GiveBack();
}
