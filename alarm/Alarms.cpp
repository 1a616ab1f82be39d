/*
 * Ties the limit alarms together: it feeds readings to the detector and carries the resulting
 * events to the records, the desktop notices, the sound, the hook and the list window. Take builds
 * the detector's input from a reading and the sensor's current settings, and Handle acts on each
 * event. An alarm is known everywhere by its index in FRecords, so records are appended and must
 * not be removed or reordered. FRunning maps a limit to the index of its running alarm. Apply puts
 * new settings in force and ends running alarms when they are switched off.
 */
#include "alarm/Alarms.h"

#include "alarm/AlarmHook.h"
#include "alarm/AlarmSetupDlg.h"
#include "alarm/AlarmSound.h"
#include "alarm/AlarmsWindow.h"
#include "alarm/DesktopNotifier.h"
#include "platform/Reading.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace {
// The texts of this file, under the catalogues' context "TAlarms".
struct TAlarmTexts {
    Q_DECLARE_TR_FUNCTIONS(TAlarms)
};

// The results are turned into dates as milliseconds since 1970, so the clock must count from
// there.
int64_t MsOf(TReading::Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

QString Clock(int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss"));
}

QString Iso(int64_t ms) {
    return QString::fromStdString(AlarmIsoTime(ms));
}

// The state is tested before the value, so without a connection the result is Pause whatever the
// reading shows.
TAlarmInput::TKind KindOf(const TReading& r) {
    // The lamps' rule: no port and data output off show no value; over range leaves them.
    if (r.state == TReadingState::NoConnection || r.state == TReadingState::NoDataOutput)
        return TAlarmInput::TKind::Pause;
    if (r.shown == OverRangeValue)
        return TAlarmInput::TKind::Unchanged;
    return TAlarmInput::TKind::Value;
}
} // namespace

// The settings file is taken from FSources because the parameter has been moved from by then;
// FSources must therefore be declared before the members that use it.
TAlarms::TAlarms(QWidget* mainWindow, TReadingStream& readings, TAlarmSources sources)
    : FMain(mainWindow), FSources(std::move(sources)),
      FSettings(LoadAlarmSettings(FSources.settingsFile)),
      FNotifier(new TDesktopNotifier(mainWindow)),
      FHook(new TAlarmHook(FSources.settingsFile, mainWindow)) {
    readings.Listen([this](const TReading& r) { Take(r); });
    QObject::connect(FHook, &TAlarmHook::Failed, FHook,
                     [this](const QString& text) { AddNotice(text); });
}

TAlarms::~TAlarms() {
    // The windows show this object's list: they go with it, whatever their parent does.
    delete FList.data();
    delete FSetup.data();
    delete FHook.data();
    delete FNotifier.data();
}

TAlarmsWindow* TAlarms::List() const {
    return FList;
}
TAlarmSetupDlg* TAlarms::SetupDialog() const {
    return FSetup;
}
TDesktopNotifier& TAlarms::Notifier() {
    return *FNotifier;
}
TAlarmHook& TAlarms::Hook() {
    return *FHook;
}

// A sound set before the first audible alarm keeps Handle from making the default one.
void TAlarms::SetSound(std::unique_ptr<TAlarmSound> sound) {
    FSound = std::move(sound);
}

// Without a rawForm callback the value is converted to volts.
int32_t TAlarms::InShownUnit(int16_t data, const TSensorSettings& s) const {
    if (FSources.rawForm && FSources.rawForm())
        return data;
    return ChgDataToV(data, s.FDistance, s.FOperationMode);
}

void TAlarms::Take(const TReading& reading) {
    if (!FSettings.enabled)
        return;
    const int64_t ms = MsOf(reading.time);
    // Kept so that Apply does not end an alarm before the last reading.
    FLastMs = ms;
    const std::optional<TSensorSettings> s = FSources.settings ? FSources.settings() : std::nullopt;
    TAlarmInput in;
    in.ms = ms;
    // Without the sensor's settings there are no limits to judge by, so the reading counts as a
    // pause.
    in.kind = s ? KindOf(reading) : TAlarmInput::TKind::Pause;
    in.shown = reading.shown;
    if (s) {
        in.upper = s->FUpperLimit;
        in.lower = s->FLowerLimit;
    }
    const TAlarmRule rule{FSettings.minDurationMs, s ? HysteresisData(FSettings, *s) : 0};
    // Feed returns events for the Value kind alone, and that kind is set only when s holds
    // settings, so s is not empty when it is dereferenced here.
    for (const TAlarmEvent& e : FDetector.Feed(in, rule))
        Handle(e, *s);
}

void TAlarms::Handle(const TAlarmEvent& e, const TSensorSettings& s) {
    const bool raw = FSources.rawForm && FSources.rawForm();
    // One past the last record until a case below sets the index it changed.
    size_t changed = FRecords.size();
    switch (e.kind) {
    case TAlarmEvent::TKind::Started: {
        TAlarmRecord r;
        r.limit = e.limit;
        // The alarm dates from when the value went beyond the limit, not from this event: beyond
        // at 1000 with a minimum of 500 ms, it is reported at 1500 or later with a start of 1000.
        r.startMs = e.sinceMs;
        r.limitValue =
            InShownUnit(e.limit == TAlarmLimit::Upper ? s.FUpperLimit : s.FLowerLimit, s);
        r.extremeValue = InShownUnit(e.extreme, s);
        r.extremeMs = e.extremeMs;
        r.unit = raw ? QString() : QStringLiteral("V");
        r.port = FSources.portName ? FSources.portName() : QString();
        // Stored before Notify and RunHook, which look the record up by index.
        FRecords.push_back(r);
        const size_t index = FRecords.size() - 1;
        FRunning[e.limit] = index;
        changed = index;
        const QString value = QString::number(InShownUnit(e.value, s)) + r.unit;
        Notify(index, false);
        // The default sound is made at first need, so its thread does not exist while sounds stay
        // off.
        if (FSettings.sound) {
            if (!FSound)
                FSound = std::make_unique<TCanberraSound>(AlarmSoundFile());
            FSound->Play();
        }
        RunHook(index, "start", value);
        break;
    }
    // Updates the record and the notice; the sound and the hook are kept for the start and the
    // end.
    case TAlarmEvent::TKind::Extreme: {
        const auto it = FRunning.find(e.limit);
        if (it == FRunning.end())
            return;
        changed = it->second;
        TAlarmRecord& r = FRecords[it->second];
        r.extremeValue = InShownUnit(e.extreme, s);
        r.extremeMs = e.extremeMs;
        Notify(it->second, false);
        break;
    }
    case TAlarmEvent::TKind::Ended: {
        const auto it = FRunning.find(e.limit);
        if (it == FRunning.end())
            return;
        // Copied out because erasing makes the iterator invalid.
        const size_t index = it->second;
        changed = index;
        FRunning.erase(it);
        // Must be set before Notify, since the text of an ended alarm reads endMs without testing
        // it.
        FRecords[index].endMs = e.ms;
        // Notify does nothing while notices are off, so the notifier is called directly here.
        if (FSettings.notify)
            Notify(index, true);
        else
            FNotifier->Forget(int(index));
        RunHook(index, "end", QString::number(InShownUnit(e.value, s)) + FRecords[index].unit);
        break;
    }
    }
    if (!FList)
        return;
    // A farther value comes with each reading while it climbs: the list follows a little later,
    // not at every one.
    if (e.kind == TAlarmEvent::TKind::Extreme)
        FList->RefreshSoon(changed);
    else
        FList->Refresh(changed);
}

// The source keeps the index rather than a reference to the record, which would dangle once
// FRecords grows.
void TAlarms::Notify(size_t index, bool ended) {
    if (!FSettings.notify)
        return;
    // The text is made when it goes out: the newest extreme then, and nothing for the updates
    // that wait their turn meanwhile.
    const TNoticeSource source = [this, index, ended] { return NoticeOf(index, ended); };
    if (ended)
        FNotifier->Finish(int(index), source);
    else
        FNotifier->Post(int(index), source);
}

// With ended true the record must already have its endMs. For an upper alarm the first summary
// reads, untranslated, like Upper limit exceeded: 120V (limit 100V), followed by the port if there
// is one.
TNotice TAlarms::NoticeOf(size_t index, bool ended) const {
    const TAlarmRecord& r = FRecords[index];
    const QString name = LimitName(r.limit);
    const QString port = r.port.isEmpty() ? QString() : QStringLiteral(" \u2014 ") + r.port;
    const QString farthest =
        r.limit == TAlarmLimit::Upper ? TAlarmTexts::tr("highest") : TAlarmTexts::tr("lowest");
    TNotice n;
    if (!ended) {
        // One arg call with several texts replaces them in a single pass, so a percent sign in a
        // port name is not taken for a placeholder.
        n.summary = TAlarmTexts::tr("%1 limit exceeded: %2 (limit %3)%4")
                        .arg(name, r.ExtremeText(), r.LimitText(), port);
        n.body = TAlarmTexts::tr("Since %1; %2 at %3")
                     .arg(Clock(r.startMs), farthest, Clock(r.extremeMs));
        n.critical = true;
        n.expireMs = 0; // stays until the alarm ends or the operator closes it
    } else {
        n.summary = TAlarmTexts::tr("%1 limit: back within limits%2").arg(name, port);
        n.body = TAlarmTexts::tr("From %1 to %2; %3 %4 at %5")
                     .arg(Clock(r.startMs), Clock(*r.endMs), farthest, r.ExtremeText(),
                          Clock(r.extremeMs));
    }
    return n;
}

// VALUE arrives with its unit attached, while LIMIT_VALUE and EXTREME are bare numbers with the
// unit in UNIT. END is empty for a start event.
void TAlarms::RunHook(size_t index, const char* event, const QString& value) {
    const TAlarmRecord& r = FRecords[index];
    FHook->Run({{QStringLiteral("EVENT"), QString::fromLatin1(event)},
                {QStringLiteral("LIMIT"), QString::fromLatin1(LimitKey(r.limit))},
                {QStringLiteral("LIMIT_VALUE"), QString::number(r.limitValue)},
                {QStringLiteral("VALUE"), value},
                {QStringLiteral("EXTREME"), QString::number(r.extremeValue)},
                {QStringLiteral("EXTREME_TIME"), Iso(r.extremeMs)},
                {QStringLiteral("UNIT"), r.unit},
                {QStringLiteral("START"), Iso(r.startMs)},
                {QStringLiteral("END"), r.endMs ? Iso(*r.endMs) : QString()},
                {QStringLiteral("PORT"), r.port}});
}

// Kept in FNotices as well, so that a list window opened later can still show it.
void TAlarms::AddNotice(const QString& text) {
    const QString line = Clock(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char(' ') + text;
    FNotices << line;
    std::fprintf(stderr, "qyxcnt: %s\n", text.toLocal8Bit().constData());
    if (FList)
        FList->AddNotice(line);
}

void TAlarms::ShowList() {
    // Earlier notices are handed over once, at creation; later ones reach the window through
    // AddNotice.
    if (!FList) {
        FList = new TAlarmsWindow(FRecords, FMain);
        for (const QString& n : FNotices)
            FList->AddNotice(n);
    }
    FList->show();
    FList->raise();
    FList->activateWindow();
}

void TAlarms::ShowSetup() {
    // Connected once, at creation: connecting at each opening would run Apply several times for
    // one confirmation.
    if (!FSetup) {
        FSetup = new TAlarmSetupDlg(FMain);
        QObject::connect(FSetup, &QDialog::accepted, FSetup, [this] { Apply(FSetup->Values()); });
    }
    const std::optional<TSensorSettings> s = FSources.settings ? FSources.settings() : std::nullopt;
    // Without the sensor's settings there is no converting: the value stays in its own unit.
    const bool raw = s ? FSources.rawForm && FSources.rawForm() : FSettings.hysteresisRaw;
    FSetup->Show(FSettings, s ? HysteresisShown(FSettings, *s, raw) : FSettings.hysteresis, raw);
    // Returns at once; the outcome arrives through the accepted signal.
    FSetup->open();
}

void TAlarms::Apply(const TAlarmSettings& settings) {
    const bool wasOn = FSettings.enabled, notified = FSettings.notify;
    // Replaced before the alarms are ended below, so Handle already follows the new notification
    // setting.
    FSettings = settings;
    // Notices of running alarms stay until their end: without notices that end never comes.
    if (notified && !settings.notify)
        for (const auto& [limit, index] : FRunning)
            FNotifier->Close(int(index));
    if (wasOn && !settings.enabled) {
        const std::optional<TSensorSettings> s =
            FSources.settings ? FSources.settings() : std::nullopt;
        const int64_t now = QDateTime::currentMSecsSinceEpoch();
        // The later of the two times is used in case the system clock was set back: with a last
        // reading at 5000 and a clock at 4800, the alarms end at 5000. Without the sensor's
        // settings, default ones serve to convert the last value.
        for (const TAlarmEvent& e : FDetector.EndAll(std::max(now, FLastMs)))
            Handle(e, s.value_or(TSensorSettings{}));
    }
    // Written last, so the new settings are in force even if the file cannot be written.
    SaveAlarmSettings(FSources.settingsFile, settings);
}

void TAlarms::Close() {
    // Rejecting discards unconfirmed entries, so Apply does not run on the way out.
    if (FSetup && FSetup->isVisible())
        FSetup->reject();
    if (FList && FList->isVisible())
        FList->close();
}
