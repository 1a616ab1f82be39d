/*
 * Ties the record and stop commands to a TRecorder that writes CSV. RecordClick asks for a file,
 * ends the running recording and starts the new one; StopClick and Finish end it. After each
 * change ShowState derives the stop item and the caption from the recorder itself, so no second
 * flag can drift from it. Failures arrive as values, are worded by RecordFailureText and shown by
 * Report, at once or from the event loop.
 */
#include "recording/RecordingMenu.h"

#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

namespace {
// The texts of this file, under the catalogues' context "TRecordingMenu".
struct TMenuTexts {
    // Gives a plain struct a static tr(), so the free functions here can translate too.
    Q_DECLARE_TR_FUNCTIONS(TRecordingMenu)
};

QString AskWithDialog(QWidget* parent, const QString& folder) {
    QFileDialog dialog(parent, TMenuTexts::tr("Record to file"), folder,
                       TMenuTexts::tr("CSV files (*.csv);;All files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // An empty result stands for a cancelled dialog, which RecordClick takes as nothing to do.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
} // namespace

TRecordingMenu::TRecordingMenu(QWidget* parent, QAction* recordItem, QAction* stopItem,
                               TReadingStream& stream, std::string settingsPath,
                               std::function<void(const QString&)> caption)
    : AskFile(AskWithDialog), FParent(parent), FRecordItem(recordItem), FStopItem(stopItem),
      FSettingsPath(std::move(settingsPath)), FCaption(std::move(caption)),
      FRecorder(std::make_unique<TRecorder>(stream, std::make_unique<TCsvFormat>())) {
    // The write failed inside the polling cycle: the box waits until that pass is done.
    FRecorder->OnStopped = [this](const TRecordFailure& failure) {
        // The file is closed by now, so this already shows the recording as ended before the box
        // appears.
        ShowState();
        Report(RecordFailureText(failure), true);
    };
    ShowState();
}

QString TRecordingMenu::StoredFolder() const {
    const std::string dir = TIniFile(FSettingsPath).ReadString("RECORD", "DIR", "");
    // A remembered folder that has since been removed gives way to the home directory.
    if (!dir.empty() && QDir(QString::fromStdString(dir)).exists())
        return QString::fromStdString(dir);
    return QDir::homePath();
}

void TRecordingMenu::StoreFolder(const QString& file) const {
    try {
        // The file name is dropped: /data/run/a.csv stores /data/run.
        TIniFile(FSettingsPath)
            .WriteString("RECORD", "DIR", QFileInfo(file).absolutePath().toStdString());
    } catch (const std::exception&) {
        // Only the folder offered next time is lost; the recording itself goes on.
    }
}

void TRecordingMenu::RecordClick() {
    // Nothing is stopped until a file is chosen, so cancelling leaves a running recording as it
    // was.
    const QString file = AskFile(FParent, StoredFolder());
    if (file.isEmpty())
        return;
    TRecordFailure failure;
    // The running recording ends before the new one starts; a close that failed is told.
    if (!FRecorder->Stop(&failure))
        Report(RecordFailureText(failure), false);
    if (!FRecorder->Start(file.toStdString(), &failure)) {
        // The earlier recording has ended by now, so the display must change even though the new
        // one did not start.
        ShowState();
        Report(RecordFailureText(failure), false);
        return;
    }
    // Reached only after a successful start, so a folder that could not be written to is not
    // remembered.
    StoreFolder(file);
    ShowState();
}

void TRecordingMenu::StopClick() {
    TRecordFailure failure;
    const bool ok = FRecorder->Stop(&failure);
    ShowState();
    if (!ok)
        Report(RecordFailureText(failure), false);
}

void TRecordingMenu::Finish() {
    // No failure is asked for, so unlike StopClick a close that goes wrong is not shown.
    FRecorder->Stop();
    ShowState();
}

void TRecordingMenu::ShowState() {
    const bool on = FRecorder->IsRecording();
    if (FStopItem)
        FStopItem->setEnabled(on);
    if (FCaption) {
        // The recorder keeps its last path after a stop; on, not the name, decides whether the
        // caption gets its addition or an empty string.
        const QString name = QFileInfo(QString::fromStdString(FRecorder->Path())).fileName();
        FCaption(on ? TMenuTexts::tr(" – recording %1").arg(name) : QString());
    }
}

std::string RecordFailureText(const TRecordFailure& failure) {
    const QString path = QString::fromStdString(failure.path);
    const QString reason = QString::fromStdString(failure.reason);
    QString text;
    switch (failure.kind) {
    case TRecordFailure::TKind::Start:
        // Both values go into one arg() call, which replaces the markers in a single pass: a path
        // that itself contains %2 stays intact, where chained calls would put the reason into it.
        text = TMenuTexts::tr("Cannot record to %1: %2").arg(path, reason);
        break;
    case TRecordFailure::TKind::Stop:
        text = TMenuTexts::tr("The recording %1 may be incomplete: %2").arg(path, reason);
        break;
    case TRecordFailure::TKind::Write:
        text = TMenuTexts::tr("Recording stopped: cannot write %1: %2").arg(path, reason);
        break;
    }
    return text.toStdString();
}

void TRecordingMenu::Report(const std::string& message, bool later) {
    const TMessageRequest box{QString::fromStdString(message), AppTitle(), TMsgButtons::Ok,
                              TMsgIcon::Error};
    if (!later) {
        ShowMessageBox(box, FParent);
        return;
    }
    QPointer<QWidget> parent = FParent;
    // A zero delay runs this once control is back in the event loop. The box is captured by copy
    // because this call has returned by then, and with FParent as context Qt drops the call if
    // that window is destroyed first.
    QTimer::singleShot(0, FParent, [box, parent] { ShowMessageBox(box, parent); });
}
