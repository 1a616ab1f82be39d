// What the tests look at inside the main window. The window keeps its parts to itself; the
// tests reach its own through this friend, and the session's through what the session offers.
// Parts(form).N3->trigger(), Parts(form).Link->Waiting().
#pragma once

#include "app/MainForm.h"
#include "comm/Comm.h"
#include "connection/PortTransport.h"
#include "session/SensorSession.h"

class QAction;
class QMenu;
class TPollingCycle;
class TPortConnection;
class TPortWatch;
class TSensorLink;
struct TSensorSettings;

// The serial component under the window's session (beside its network port).
inline TComm* LocalComm(TByteTransport& transport) {
    if (auto* either = dynamic_cast<TPortTransport*>(&transport))
        return dynamic_cast<TComm*>(&either->Local());
    return dynamic_cast<TComm*>(&transport);
}

struct TMainFormParts {
    explicit TMainFormParts(TMainForm& f)
        : Timer1(f.Timer1), Timer2(&f.Session().PollingTimer()),
          Timer3(&f.Session().CountdownTimer()), Timer4(f.Session().HandOffTimer()),
          Comm1(LocalComm(f.Session().Transport())), Connection(&f.Session().Connection()),
          Watch(&f.Session().Watch()), Settings(f.Session().Settings()), Link(&f.Session().Link()),
          Polling(&f.Session().Polling()), Display(f.Display), Help(f.Help.get()), Q1(f.Q1),
          N1(f.N1), L1(f.L1), S1(f.S1), N12(f.N12), N2(f.N2), R1(f.R1), N3(f.N3), N8(f.N8),
          N10(f.N10), N9(f.N9), Save1(f.Save1), Close1(f.Close1), N5(f.N5), N6(f.N6),
          Show2(f.Show2), N4(f.N4), N7(f.N7), N11(f.N11), C1(f.C1), Help1(f.Help1),
          RecordFile1(f.RecordFile1), StopRecording1(f.StopRecording1), Trend1(f.Trend1),
          Alarms1(f.Alarms1), AlarmSetup1(f.AlarmSetup1), NetworkPort1(f.NetworkPort1),
          SetupGate(f.SetupGate), SetupDlg(f.SetupDlg), NetPortDlg(f.NetPortDlg),
          MsetupDlg(f.MsetupDlg), HsetupDlg(f.HsetupDlg), FntSetDlg(f.FntSetDlg),
          ColSetDlg(f.ColSetDlg), Log(f.Log.get()), Recording(f.Recording.get()),
          Trend(f.Trend.get()), Alarms(f.Alarms.get()) {}

    // The window's log timer and the session's polling, countdown and hand-off timers.
    TTimer *Timer1, *Timer2, *Timer3, *Timer4;
    TComm* Comm1; // the serial component the session talks through
    TPortConnection* Connection;
    TPortWatch* Watch;
    TSensorSettings& Settings;
    TSensorLink* Link;
    TPollingCycle* Polling;
    TMainDisplay* Display;
    THelp* Help;
    QAction* Q1;
    QMenu *N1, *L1, *S1, *N12;
    QAction *N2, *R1;
    QAction *N3, *N8, *N10, *N9, *Save1, *Close1;
    QAction *N5, *N6, *Show2, *N4, *N7;
    QAction *N11, *C1;
    QAction* Help1;
    QAction *RecordFile1, *StopRecording1, *Trend1;
    QAction *Alarms1, *AlarmSetup1;
    QAction* NetworkPort1;
    TSetupGate& SetupGate;
    TSetupDlg* SetupDlg;
    TNetPortDlg* NetPortDlg;
    TMsetupDlg* MsetupDlg;
    THsetupDlg* HsetupDlg;
    TFntSetDlg* FntSetDlg;
    TColSetDlg* ColSetDlg;
    TMeasurementLog* Log;
    TRecordingMenu* Recording;
    TTrend* Trend;
    TAlarms* Alarms;
};

inline TMainFormParts Parts(TMainForm& form) {
    return TMainFormParts(form);
}
// For a test that only looks.
inline TMainFormParts Parts(const TMainForm& form) {
    return TMainFormParts(const_cast<TMainForm&>(form));
}
