#include "app/SignalShutdown.h"

#include "app/Globals.h"
#include "app/MainForm.h"
#include "app/RecoveryFile.h"
#include "log/LogFile.h"
#include "log/LogForm.h"
#include "log/MeasurementLog.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {
void ToStderr(const QString& text) {
    std::fprintf(stderr, "qyxcnt: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Every box raised while the program ends this way: its text goes to standard error and it is
// answered as its close button would answer it.
TMsgResult BoxToStderr(const TMessageRequest& request) {
    ToStderr(request.Caption.trimmed() + QStringLiteral(": ") + request.Text.trimmed());
    return CloseButtonAnswer(request.Buttons);
}
} // namespace

TSignalShutdown::TSignalShutdown(QApplication& app, TMainForm& form, int slot)
    : FApp(app), FForm(form), FSlot(slot) {}

TSignalShutdown::~TSignalShutdown() {
    if (FHookReplaced)
        SetMessageBoxHook(std::move(FSavedHook));
}

void TSignalShutdown::Run(int signalNumber) {
    if (FStarted)
        return;
    FStarted = true;
    FSavedHook = CurrentMessageBoxHook();
    SetMessageBoxHook(BoxToStderr);
    FHookReplaced = true;
    ToStderr(QStringLiteral("closing on signal %1 (%2)")
                 .arg(signalNumber)
                 .arg(QString::fromLocal8Bit(strsignal(signalNumber))));
    bool canClose = true;
    FForm.FormCloseQuery(canClose);
    // Writes the settings file; a failure reaches the box handler above, so standard error.
    FForm.FormClose();
    KeepLogText();
    if (FForm.MeasurementLog())
        FForm.MeasurementLog()->Form()->hide();
    FForm.hide();
    // Ends every event loop of this thread, those of open modal boxes and dialogs included;
    // loops started after this return at once.
    FApp.exit(0);
}

void TSignalShutdown::KeepLogText() {
    if (!FForm.MeasurementLog() || !FForm.MeasurementLog()->HasUnsavedText())
        return;
    try {
        const std::string path =
            WriteRecoveryFile(StartDir, FSlot, QDateTime::currentDateTime(),
                              LogFileBytes(FForm.MeasurementLog()->Form()->Memo1->toPlainText()));
        ToStderr(QStringLiteral("the unsaved log text is in ") + QString::fromStdString(path));
    } catch (const std::exception& e) {
        ToStderr(QString::fromLocal8Bit(e.what()));
    }
}

void ShowRecoveryNotice(TMainForm& form) {
    const QStringList names = RecoveryFiles(StartDir);
    if (names.isEmpty())
        return;
    ShowMessageBox(
        {RecoveryNotice(StartDir, names), AppTitle(), TMsgButtons::Ok, TMsgIcon::Information},
        &form);
}
