#include "recording/RecordingMenu.h"

#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

namespace {
QString AskWithDialog(QWidget* parent, const QString& folder) {
    QFileDialog dialog(parent, QStringLiteral("Record to file"), folder,
                       QStringLiteral("CSV files (*.csv);;All files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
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
    FRecorder->OnStopped = [this](const std::string& message) {
        ShowState();
        Report(message, true);
    };
    ShowState();
}

QString TRecordingMenu::StoredFolder() const {
    const std::string dir = TIniFile(FSettingsPath).ReadString("RECORD", "DIR", "");
    if (!dir.empty() && QDir(QString::fromStdString(dir)).exists())
        return QString::fromStdString(dir);
    return QDir::homePath();
}

void TRecordingMenu::StoreFolder(const QString& file) const {
    try {
        TIniFile(FSettingsPath)
            .WriteString("RECORD", "DIR", QFileInfo(file).absolutePath().toStdString());
    } catch (const std::exception&) {
        // Only the folder offered next time is lost; the recording itself goes on.
    }
}

void TRecordingMenu::RecordClick() {
    const QString file = AskFile(FParent, StoredFolder());
    if (file.isEmpty())
        return;
    std::string message;
    // The running recording ends before the new one starts; a close that failed is told.
    if (!FRecorder->Stop(&message))
        Report(message, false);
    if (!FRecorder->Start(file.toStdString(), &message)) {
        ShowState();
        Report(message, false);
        return;
    }
    StoreFolder(file);
    ShowState();
}

void TRecordingMenu::StopClick() {
    std::string message;
    const bool ok = FRecorder->Stop(&message);
    ShowState();
    if (!ok)
        Report(message, false);
}

void TRecordingMenu::Finish() {
    FRecorder->Stop();
    ShowState();
}

void TRecordingMenu::ShowState() {
    const bool on = FRecorder->IsRecording();
    if (FStopItem)
        FStopItem->setEnabled(on);
    if (FCaption) {
        const QString name = QFileInfo(QString::fromStdString(FRecorder->Path())).fileName();
        FCaption(on ? QStringLiteral(" \u2013 recording ") + name : QString());
    }
}

void TRecordingMenu::Report(const std::string& message, bool later) {
    const TMessageRequest box{QString::fromStdString(message), AppTitle(), TMsgButtons::Ok,
                              TMsgIcon::Error};
    if (!later) {
        ShowMessageBox(box, FParent);
        return;
    }
    QPointer<QWidget> parent = FParent;
    QTimer::singleShot(0, FParent, [box, parent] { ShowMessageBox(box, parent); });
}
