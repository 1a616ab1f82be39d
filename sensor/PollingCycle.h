// The polling cycle: a settings pass until one succeeds, then one reading per tick, with the
// holds and the choice of what and how the main window shows. Each reading it takes goes out
// once, as a TReading, to the stream's listeners.
#pragma once

#include "platform/Reading.h"
#include "sensor/SensorSettings.h"

#include <QString>
#include <cstdint>
#include <functional>

class TSensorLink;
class TTimer;

class TPollingCycle {
public:
    // pollingTimer: the timer whose ticks run Tick (stopped during a tick, running after it);
    // settingsRead: told the settings once the settings pass has read them all.
    TPollingCycle(TSensorLink& link, TSensorSettings& settings, TTimer& pollingTimer,
                  TReadingStream& readings,
                  std::function<void(const TSensorSettings&)> settingsRead);

    // One tick: the settings pass until it succeeds, then a reading pass.
    void Tick();
    // "Clear Hold-data": both holds start again.
    void ClearHolds();
    // The settings pass has succeeded; from then on every tick is a reading pass.
    bool SettingsRead() const { return FSettingsRead; }
    // Forgets (false) or takes as done (true) the settings pass.
    void SetSettingsRead(bool read) { FSettingsRead = read; }
    // No port is open after a failed open (true) or one is open again (false). Meanwhile the
    // ticks ask and wait as they do on any port, but what they read is stale or nothing: the
    // one reading that goes out is "NO SENSOR", as for a port that is gone.
    void SetPortMissing(bool missing);
    bool PortMissing() const { return FPortMissing; }
    // "NO SENSOR" once to whoever follows the readings, until a port answers again: the next
    // tick on a port that is gone, or at once for a program that has no ticks meanwhile.
    void ShowNoConnection();
    // The text of that reading ("NO SENSOR" unless set).
    void SetNoConnectionText(QString text) { FNoConnectionText = std::move(text); }

    int16_t LastReading() const { return FReading; }
    int16_t MinHold() const { return FMinHold; }
    int16_t MaxHold() const { return FMaxHold; }
    // 0 the reading, 1 the max hold, 2 the min hold.
    uint8_t DisplayMode() const { return FDisplayMode; }
    void SetDisplayMode(uint8_t mode) { FDisplayMode = mode; }
    // 0 volts, 1 the sensor's raw value.
    uint8_t DisplayForm() const { return FDisplayForm; }
    void SetDisplayForm(uint8_t form) { FDisplayForm = form; }
    // Runs before each character of a data line is parsed: the window's message loop by
    // default, so that its menus answer; a program without a window can pass nothing.
    void SetBeforeEachChar(std::function<void()> run) { FBeforeEachChar = std::move(run); }

private:
    void SettingsPass();
    void ReadingPass();
    void FeedHolds(int16_t reading);
    // A reading the ticks took; none goes out while the port is missing.
    void EmitRead(const TReading& reading) const;
    // The reading with its time and the settings in force, once its text is known.
    TReading MakeReading(TReadingState state, int16_t shown, const QString& text) const;

    TSensorLink& FLink;
    TSensorSettings& FSettings;
    TTimer& FPollingTimer;
    TReadingStream& FReadings;
    std::function<void(const TSensorSettings&)> FSettingsReadDone;
    std::function<void()> FBeforeEachChar;
    bool FSettingsRead = false;
    bool FPortMissing = false;
    bool FNoConnectionShown = false; // the port is gone or missing, and its reading has gone out
    QString FNoConnectionText = QStringLiteral("NO SENSOR");
    int16_t FReading = 0;
    int16_t FMinHold = 1000;
    int16_t FMaxHold = -1000;
    uint8_t FDisplayMode = 0;
    uint8_t FDisplayForm = 0;
};
