#include "log/MeasurementLog.h"

#include "log/LogFile.h"
#include "platform/Guard.h"
#include "platform/MessageBox.h"
#include "platform/TimeText.h"
#include "platform/Timer.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <ctime>

namespace {

// The local time of day in the user's long time format.
QString TimeOfDayText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const TimeFormat format = TimeFormatFromLocale("");
    return QString::fromStdString(
        FormatTimeText(format, local.tm_hour, local.tm_min, local.tm_sec));
}

void SetEnabled(QAction* action, bool enabled) {
    if (action)
        action->setEnabled(enabled);
}

bool IsEnabled(const QAction* action) {
    return action && action->isEnabled();
}

} // namespace

TMeasurementLog::TMeasurementLog(QWidget* mainWindow, TTimer& timer1, TLogMenu menu,
                                 std::function<QString()> readingText)
    : FMain(mainWindow), FTimer1(timer1), FMenu(menu), FReadingText(std::move(readingText)) {
    FForm = new TLogForm(mainWindow);
    FForm->OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    FForm->SetShortcutActions(FMenu.N5, FMenu.N6, FMenu.Show2);
    QObject::connect(FForm->Memo1->document(), &QTextDocument::contentsChange, FForm,
                     [this](int, int removed, int added) {
                         if (removed != 0 || added != 0)
                             FChangedSinceSave = true;
                     });

    // The Log menu starts Idle.
    FTimer1.SetEnabled(false);
    SetEnabled(FMenu.N3, true);
    SetEnabled(FMenu.N8, false);
    SetEnabled(FMenu.N10, false);
    SetEnabled(FMenu.Save1, false);
    SetEnabled(FMenu.Close1, false);
}

TMeasurementLog::~TMeasurementLog() {
    // The window belongs to the main window and may outlive this object by a moment.
    if (FForm) {
        FForm->OnCloseQuery = nullptr;
        QObject::disconnect(FForm->Memo1->document(), nullptr, FForm, nullptr);
    }
}

TLogForm* TMeasurementLog::Form() const {
    return FForm;
}

void TMeasurementLog::Timer1Timer() {
    const QString line = TimeOfDayText() + QLatin1Char(' ') +
                         (FReadingText ? FReadingText() : QString()) + QLatin1Char('\n');
    FForm->Memo1->AppendLine(line);
}

void TMeasurementLog::N3Click() {
    if (!FForm->isVisible()) {
        PlaceBesideMainWindow();
        SetEnabled(FMenu.Close1, true);
        SetEnabled(FMenu.N10, true);
    }
    FTimer1.SetEnabled(true);
    SetEnabled(FMenu.N3, false);
    SetEnabled(FMenu.N8, true);
    SetEnabled(FMenu.Save1, false);
    Timer1Timer();
}

void TMeasurementLog::PlaceBesideMainWindow() {
    QRect main = FMain->frameGeometry();
    const QScreen* screen = FMain->screen();
    const int workWidth = screen ? screen->availableGeometry().width() : main.right() + 1;
    // Width against right edge as the original work-area rule has it; the new left edge may
    // be negative.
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

void TMeasurementLog::N8Click() {
    FTimer1.SetEnabled(false);
    SetEnabled(FMenu.N8, false);
    SetEnabled(FMenu.N3, true);
    SetEnabled(FMenu.Save1, true);
}

void TMeasurementLog::N10Click() {
    FForm->Memo1->ClearText();
    SetEnabled(FMenu.Save1, false);
}

void TMeasurementLog::Save1Click() {
    Guarded([this] { SaveLog(); });
}

QFileDialog* TMeasurementLog::SaveDialog() {
    // Made on the first Save: a file dialog starts a folder scanner and writes Qt's dialog
    // settings when it goes, which nobody needs unless the log is saved.
    if (SaveDialog1)
        return SaveDialog1;
    SaveDialog1 = new QFileDialog(FForm);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
    // The captions are "*.log" and "*.*"; "*.*" stands for every file, with or without a dot.
    SaveDialog1->setOption(QFileDialog::HideNameFilterDetails);
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    SaveDialog1->setDefaultSuffix(QStringLiteral("log"));
    SaveDialog1->setNameFilters({QStringLiteral("*.log (*.log)"), QStringLiteral("*.* (*)")});
    SaveDialog1->selectNameFilter(QStringLiteral("*.log (*.log)"));
    return SaveDialog1;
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
    const QString text = FForm->Memo1->document()->toRawText();
    WriteLogFile(QFile::encodeName(FLastFileName).toStdString(), LogFileBytes(text));
    FChangedSinceSave = false;
    return true;
}

void TMeasurementLog::Close1Click() {
    FForm->close();
}

void TMeasurementLog::FormCloseQuery(bool& CanClose) {
    if (IsEnabled(FMenu.N8)) {
        const TMsgResult answer =
            ShowMessageBox({QStringLiteral("It is recording now. May it be stopped?    "),
                            QStringLiteral(" 停止確認"), TMsgButtons::YesNo, TMsgIcon::Information},
                           FForm);
        if (answer != TMsgResult::Yes) {
            CanClose = false;
            return;
        }
        N8Click();
        N10Click();
    }
    SetEnabled(FMenu.Save1, false);
    SetEnabled(FMenu.Close1, false);
    SetEnabled(FMenu.N10, false);
}

bool TMeasurementLog::HasUnsavedText() const {
    return FChangedSinceSave && !FForm->Memo1->document()->isEmpty();
}

bool TMeasurementLog::ConfirmExit() {
    if (!FForm || !HasUnsavedText())
        return true;
    const TMsgResult answer =
        ShowMessageBox({QStringLiteral("Save the log before exiting?"), QStringLiteral(" QYX Log"),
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
