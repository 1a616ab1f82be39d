// The trend as the main window holds it: the ring fills from the reading stream from the
// start, whether or not the window is open; the window is made when first opened.
#pragma once

#include "trend/TrendPlot.h"
#include "trend/TrendRing.h"
#include "trend/TrendStats.h"
#include "trend/TrendWindow.h"

#include <QPointer>
#include <functional>
#include <optional>
#include <string>

class QWidget;
class TReadingStream;

struct TTrendSources {
    std::function<TTrendUnit()> unit;
    // The limits in that unit; empty until the sensor's settings are known.
    std::function<std::optional<TTrendLimits>()> limits;
    std::string settingsFile; // holds the window's [TREND] section
};

class TTrend {
public:
    TTrend(QWidget* mainWindow, TReadingStream& readings, TTrendSources sources,
           size_t capacity = TTrendRing::DefaultCapacity);
    ~TTrend();
    TTrend(const TTrend&) = delete;
    TTrend& operator=(const TTrend&) = delete;

    // "Trend": opens the window (in its remembered place the first time) or raises it.
    void Show();
    // The sensor's settings were shown afresh: the limit lines may have moved.
    void LimitsChanged();
    // The main window closes: the window's place is stored and it goes.
    void Close();

    const TTrendRing& Ring() const { return FRing; }
    const TTrendStats& Stats() const { return FStats; }
    TTrendWindow* Window() const { return FWindow; }

private:
    void Take(const TReading& reading);

    QPointer<QWidget> FMain;
    TTrendSources FSources;
    TTrendRing FRing;
    TTrendStats FStats{FRing};
    QPointer<TTrendWindow> FWindow;
};
