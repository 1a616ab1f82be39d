// The limit alarms as the main window holds them: they follow the reading stream from the
// start, keep this session's list, and tell the operator through the desktop's notifications,
// a sound and the integrator's hook. The list window and the settings dialog are made when
// first opened.
#pragma once

#include "alarm/AlarmDetector.h"
#include "alarm/AlarmRecord.h"
#include "alarm/AlarmSettings.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;
class TAlarmHook;
class TAlarmSetupDlg;
class TAlarmSound;
class TAlarmsWindow;
class TDesktopNotifier;
struct TNotice;
struct TReading;
class TReadingStream;

struct TAlarmSources {
    // The sensor's settings (limits, distance, mode); empty until the settings pass read them.
    std::function<std::optional<TSensorSettings>()> settings;
    std::function<bool()> rawForm;     // the display shows the sensor's numbers, not volts
    std::function<QString()> portName; // as texts show it
    std::string settingsFile;          // [ALARM]
};

class TAlarms {
public:
    TAlarms(QWidget* mainWindow, TReadingStream& readings, TAlarmSources sources);
    ~TAlarms();
    TAlarms(const TAlarms&) = delete;
    TAlarms& operator=(const TAlarms&) = delete;

    // Log → Alarms...: opens the list or raises it.
    void ShowList();
    // Setup → Alarms...: the dialog, without waiting for it; its OK applies and saves.
    void ShowSetup();
    // The dialog's OK: takes the settings and writes them to the settings file.
    void Apply(const TAlarmSettings& settings);
    // The main window closes: the list and the dialog go too.
    void Close();

    const std::vector<TAlarmRecord>& Records() const { return FRecords; }
    const TAlarmSettings& Settings() const { return FSettings; }
    const QStringList& Notices() const { return FNotices; }
    TAlarmsWindow* List() const;
    TAlarmSetupDlg* SetupDialog() const;
    TDesktopNotifier& Notifier();
    TAlarmHook& Hook();
    // Replaces the sound (tests).
    void SetSound(std::unique_ptr<TAlarmSound> sound);

private:
    void Take(const TReading& reading);
    void Handle(const TAlarmEvent& e, const TSensorSettings& s);
    void Notify(size_t index, bool ended);
    TNotice NoticeOf(size_t index, bool ended) const;
    void RunHook(size_t index, const char* event, const QString& value);
    void AddNotice(const QString& text);
    int32_t InShownUnit(int16_t data, const TSensorSettings& s) const;

    QPointer<QWidget> FMain;
    TAlarmSources FSources;
    TAlarmSettings FSettings;
    TAlarmDetector FDetector;
    std::vector<TAlarmRecord> FRecords;
    std::map<TAlarmLimit, size_t> FRunning; // the record of each running alarm
    QStringList FNotices;
    QPointer<TAlarmsWindow> FList;
    QPointer<TAlarmSetupDlg> FSetup;
    QPointer<TDesktopNotifier> FNotifier;
    QPointer<TAlarmHook> FHook;
    std::unique_ptr<TAlarmSound> FSound; // made at the first sound
    int64_t FLastMs = 0;
};
