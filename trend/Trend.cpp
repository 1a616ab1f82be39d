#include "trend/Trend.h"

#include "platform/Reading.h"
#include "trend/TrendWindow.h"

TTrend::TTrend(QWidget* mainWindow, TReadingStream& readings, TTrendSources sources,
               size_t capacity)
    : FMain(mainWindow), FSources(std::move(sources)), FRing(capacity) {
    readings.Listen([this](const TReading& r) { Take(r); });
}

TTrend::~TTrend() {
    // The window shows this ring: it must not outlive it, whatever its parent does.
    delete FWindow.data();
}

void TTrend::Take(const TReading& reading) {
    // Judged against the limits in force now, in the unit they come in: the same order as in
    // data units, since volts grow with the data.
    TLimitJudgement judged = TLimitJudgement::Unknown;
    if (reading.state == TReadingState::Value && FSources.unit && FSources.limits) {
        if (const std::optional<TTrendLimits> l = FSources.limits()) {
            const int32_t v = FSources.unit() == TTrendUnit::Raw ? reading.raw : reading.volts;
            judged =
                v > l->upper || v < l->lower ? TLimitJudgement::Beyond : TLimitJudgement::Within;
        }
    }
    FRing.Push(reading, judged);
    FStats.Take();
    if (FWindow && FWindow->isVisible() && !FWindow->Plot->Paused())
        FWindow->Plot->ReadingArrived();
}

void TTrend::Show() {
    if (!FWindow) {
        FWindow = new TTrendWindow(FRing, FMain);
        FWindow->SetStats(&FStats);
        FWindow->Plot->Unit = FSources.unit;
        FWindow->Plot->Limits = FSources.limits;
        FWindow->SettingsFile = FSources.settingsFile;
        if (!FSources.settingsFile.empty())
            FWindow->LoadPlacement(FSources.settingsFile);
    }
    FWindow->show();
    FWindow->raise();
    FWindow->activateWindow();
    FWindow->Plot->RequestRepaint();
}

void TTrend::LimitsChanged() {
    if (FWindow && FWindow->isVisible())
        FWindow->Plot->RequestRepaint();
}

void TTrend::Close() {
    if (FWindow && FWindow->isVisible())
        FWindow->close();
}
