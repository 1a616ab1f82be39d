#include "log/MeasurementLog.h"

#include "log/LogFile.h"
#include "platform/Guard.h"
#include "platform/MessageBox.h"
#include "platform/TimeText.h"
#include "platform/Timer.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QScreen>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace {
// The texts of this file, under the catalogues' context "MeasurementLog".
struct TLogTexts {
    Q_DECLARE_TR_FUNCTIONS(MeasurementLog)
};

// The environment that chooses the user's time format.
std::string TimeLocaleKey() {
    std::string key;
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        key += value ? value : "";
        key += '\n';
    }
    return key;
}

void SetEnabled(QAction* action, bool enabled) {
    if (action)
        action->setEnabled(enabled);
}

bool IsEnabled(const QAction* action) {
    return action && action->isEnabled();
}

} // namespace

TMeasurementLog::TMeasurementLog(QWidget* mainWindow, TTimer& logTimer, TLogMenu menu,
                                 QString shownText)
    : FMain(mainWindow), FLogTimer(logTimer), FMenu(menu), FShownText(std::move(shownText)) {
    FForm = new TLogForm(mainWindow);
    FForm->OnCloseQuery = [this](bool& canClose) { WindowCloseQuery(canClose); };
    FForm->SetShortcutActions(FMenu.CommSetup, FMenu.MonitorSetup, FMenu.DisplaySetup);
    QObject::connect(FForm->Memo1, &TLogMemo::textChanged, FForm,
                     [this] { FChangedSinceSave = true; });

    // The Log menu starts Idle.
    FLogTimer.SetEnabled(false);
    SetEnabled(FMenu.Start, true);
    SetEnabled(FMenu.Stop, false);
    SetEnabled(FMenu.Clear, false);
    SetEnabled(FMenu.Save, false);
    SetEnabled(FMenu.Close, false);
}

TMeasurementLog::~TMeasurementLog() {
    // The window belongs to the main window and may outlive this object by a moment.
    if (FForm) {
        FForm->OnCloseQuery = nullptr;
        QObject::disconnect(FForm->Memo1, nullptr, FForm, nullptr);
    }
}

TLogForm* TMeasurementLog::Form() const {
    return FForm;
}

void TMeasurementLog::TakeReading(const TReading& reading) {
    FShownText = reading.text;
}

QString TMeasurementLog::TimeOfDayText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The format is read from the locale again only when the environment names another one:
    // reading it costs more than the rest of a line.
    std::string key = TimeLocaleKey();
    if (!FTimeFormat || key != FTimeLocaleKey) {
        FTimeFormat = TimeFormatFromLocale("");
        FTimeLocaleKey = std::move(key);
    }
    return QString::fromStdString(
        FormatTimeText(*FTimeFormat, local.tm_hour, local.tm_min, local.tm_sec));
}

void TMeasurementLog::LogTick() {
    const QString line = TimeOfDayText() + QLatin1Char(' ') + FShownText + QLatin1Char('\n');
    FForm->Memo1->AppendLine(line);
}

void TMeasurementLog::Start() {
    if (!FForm->isVisible()) {
        PlaceBesideMainWindow();
        SetEnabled(FMenu.Close, true);
        SetEnabled(FMenu.Clear, true);
    }
    FLogTimer.SetEnabled(true);
    SetEnabled(FMenu.Start, false);
    SetEnabled(FMenu.Stop, true);
    SetEnabled(FMenu.Save, false);
    LogTick();
}

void TMeasurementLog::PlaceBesideMainWindow() {
    QRect main = FMain->frameGeometry();
    const QScreen* screen = FMain->screen();
    const int workWidth = screen ? screen->availableGeometry().width() : main.right() + 1;
    // The main window moves left when it and the log window beside it would end past the work
    // area's width (counted from x = 0); its new left edge may be negative.
    if (workWidth < main.left() + main.width() + TLogForm::OuterWidth) {
        FMain->move(workWidth - main.width() - TLogForm::OuterWidth, main.top());
        main = FMain->frameGeometry(); // where the platform really put it
    }
    FForm->move(main.left() + main.width(), main.top());
    FForm->show();
    if (!FOuterSizeApplied) {
        // The frame is known only once the window is shown; the operator's resizing later stays.
        FForm->ApplyOuterSize();
        FOuterSizeApplied = true;
    }
    FForm->raise();
    FForm->activateWindow();
}

void TMeasurementLog::Stop() {
    FLogTimer.SetEnabled(false);
    SetEnabled(FMenu.Stop, false);
    SetEnabled(FMenu.Start, true);
    SetEnabled(FMenu.Save, true);
}

void TMeasurementLog::Clear() {
    FForm->Memo1->ClearText();
    SetEnabled(FMenu.Save, false);
}

void TMeasurementLog::Save() {
    Guarded([this] { SaveLog(); });
}

QFileDialog* TMeasurementLog::SaveDialog() {
    // Made on the first Save: a file dialog starts a folder scanner and writes Qt's dialog
    // settings when it goes, which nobody needs unless the log is saved.
    if (FSaveDialog)
        return FSaveDialog;
    FSaveDialog = new QFileDialog(FForm);
    FSaveDialog->setObjectName(QStringLiteral("SaveDialog1"));
    FSaveDialog->setOption(QFileDialog::DontUseNativeDialog);
    FSaveDialog->setOption(QFileDialog::DontConfirmOverwrite);
    // The captions are "*.log" and "*.*"; "*.*" stands for every file, with or without a dot.
    FSaveDialog->setOption(QFileDialog::HideNameFilterDetails);
    FSaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    FSaveDialog->setFileMode(QFileDialog::AnyFile);
    FSaveDialog->setDefaultSuffix(QStringLiteral("log"));
    FSaveDialog->setNameFilters({QStringLiteral("*.log (*.log)"), QStringLiteral("*.* (*)")});
    FSaveDialog->selectNameFilter(QStringLiteral("*.log (*.log)"));
    return FSaveDialog;
}

bool TMeasurementLog::SaveLog() {
    QFileDialog* dialog = SaveDialog();
    if (!FLastFileName.isEmpty())
        dialog->selectFile(FLastFileName);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty())
        return false;
    FLastFileName = files.first();
    const QString text = FForm->Memo1->toPlainText();
    WriteLogFile(QFile::encodeName(FLastFileName).toStdString(), LogFileBytes(text));
    FChangedSinceSave = false;
    return true;
}

void TMeasurementLog::Close() {
    FForm->close();
}

void TMeasurementLog::WindowCloseQuery(bool& canClose) {
    if (IsEnabled(FMenu.Stop)) {
        const TMsgResult answer =
            ShowMessageBox({TLogTexts::tr("It is recording now. May it be stopped?    "),
                            TLogTexts::tr(" 停止確認"), TMsgButtons::YesNo, TMsgIcon::Information},
                           FForm);
        if (answer != TMsgResult::Yes) {
            canClose = false;
            return;
        }
        Stop();
        Clear();
    }
    SetEnabled(FMenu.Save, false);
    SetEnabled(FMenu.Close, false);
    SetEnabled(FMenu.Clear, false);
}

bool TMeasurementLog::HasUnsavedText() const {
    return FChangedSinceSave && !FForm->Memo1->IsEmpty();
}

bool TMeasurementLog::ConfirmExit() {
    if (!FForm || !HasUnsavedText())
        return true;
    const TMsgResult answer =
        ShowMessageBox({TLogTexts::tr("Save the log before exiting?"), TLogTexts::tr(" QYX Log"),
                        TMsgButtons::YesNoCancel, TMsgIcon::Question},
                       FMain);
    if (answer == TMsgResult::No)
        return true;
    if (answer != TMsgResult::Yes)
        return false;
    bool saved = false;
    Guarded([&] { saved = SaveLog(); });
    return saved;
}
