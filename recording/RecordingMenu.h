// The window's side of a recording: the two Log menu items, the save dialog that picks the
// file, the folder remembered in the settings file, the caption part and the boxes.
#pragma once

#include "recording/Recorder.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QWidget;

// The box's text for a recording that failed, in the window's language (UTF-8).
std::string RecordFailureText(const TRecordFailure& failure);

class TRecordingMenu {
public:
    // parent: the window the dialog and the boxes belong to. settingsPath: the settings file
    // whose [RECORD] DIR keeps the folder. caption gets the caption part (empty when idle).
    TRecordingMenu(QWidget* parent, QAction* recordItem, QAction* stopItem, TReadingStream& stream,
                   std::string settingsPath, std::function<void(const QString&)> caption);

    // "Record to file...": asks for the file and starts recording into it.
    void RecordClick();
    // "Stop recording".
    void StopClick();
    // The window closes: the recording ends with it.
    void Finish();

    bool IsRecording() const { return FRecorder->IsRecording(); }

    // Asks for the file to record into, starting in folder; empty when cancelled. The save
    // dialog unless a test puts its own answer here.
    std::function<QString(QWidget* parent, const QString& folder)> AskFile;

private:
    QString StoredFolder() const;
    void StoreFolder(const QString& file) const;
    void ShowState();
    void Report(const std::string& message, bool later);

    QWidget* FParent;
    QPointer<QAction> FRecordItem, FStopItem;
    std::string FSettingsPath;
    std::function<void(const QString&)> FCaption;
    std::unique_ptr<TRecorder> FRecorder;
};
