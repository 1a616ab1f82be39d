#include "app/Program.h"

#include "app/Globals.h"
#include "app/MainForm.h"
#include "app/SignalShutdown.h"
#include "platform/CommHostQt.h"
#include "platform/Guard.h"
#include "platform/InstanceSlots.h"
#include "platform/MessageBox.h"
#include "platform/SignalPipe.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {
// The texts of this file, under the catalogues' context "Program".
struct TProgramTexts {
    Q_DECLARE_TR_FUNCTIONS(Program)
};
} // namespace

int RunProgram(QApplication& app, const std::string& lockDir,
               const std::function<void(TMainForm&)>& started, const TStartOptions& options) {
    InstanceSlots instanceSlots(lockDir);
    int slot = 0;
    try {
        slot = instanceSlots.Claim();
    } catch (const std::exception& e) {
        // A lock folder that is not ours or cannot be used: say so instead of starting blind.
        ReportException(e.what());
        return 1;
    }
    if (slot == 0) {
        // The application title is not set yet: the box carries the program file's name.
        ShowMessageBox({TProgramTexts::tr("You can execute 4 programs in same time. "),
                        QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(),
                        TMsgButtons::Ok, TMsgIcon::None});
        return 1;
    }
    WindowCaption = " QYX Control Ver 1.11 (" + std::to_string(slot) + ")";
    app.setApplicationName(AppTitle());
    app.setQuitOnLastWindowClosed(false);
    Guarded([&] {
        // Watched from before the window exists, so a signal during start-up is not fatal;
        // it is handled once the message loop runs. Without the pipe the program still runs.
        std::unique_ptr<TSignalPipe> signalPipe;
        try {
            signalPipe = std::make_unique<TSignalPipe>();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "qyxcnt: %s\n", e.what());
        }
        TCommHostQt host;
        TMainForm form(nullptr, options);
        TSignalShutdown signalShutdown(app, form, slot);
        if (signalPipe)
            QObject::connect(signalPipe.get(), &TSignalPipe::Received, &form,
                             [&](int signalNumber) { signalShutdown.Run(signalNumber); });
        QObject::connect(&form, &TMainForm::Closed, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        form.show();
        form.CreateDialogs();
        QTimer::singleShot(0, &form, [&] {
            if (!signalShutdown.Started())
                ShowRecoveryNotice(form);
        });
        if (started)
            QTimer::singleShot(0, &form, [&] { started(form); });
        app.exec();
    });
    instanceSlots.Release();
    return 0;
}
