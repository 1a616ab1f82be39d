// The main window as an operator starts it in a folder whose settings name a port that is not
// there: the start-up's box about it is recorded, not shown, and the dialogs are made.
#pragma once

#include "app/MainForm.h"
#include "tests/support/TestSupport.h"

// The scratch folder with its settings file, ready before the window reads it.
struct TAbsentPortFolder {
    TAbsentPortFolder() { WriteFileBytes(cwd.File("QyxCnt.ini"), "[RS]\nCH=ttyQYXNOPE\n"); }
    TTempDir cwd;
};

struct TAbsentPortWindow : TAbsentPortFolder {
    TAbsentPortWindow() {
        form.show();
        form.CreateDialogs();
    }
    TMessageBoxRecorder boxes;
    TMainForm form;
};
