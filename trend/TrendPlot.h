// The trend plot: the ring's readings over a time window, one column per pixel, with the limit
// lines. Follows the newest reading until paused, zoomed (wheel) or panned (drag); repaints
// at most 10 times a second however often it is asked.
#pragma once

#include "trend/Decimate.h"
#include "trend/TrendRing.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

struct TTrendLimits {
    int32_t upper = 0;
    int32_t lower = 0;
};

// What the plot shows, as it paints it.
struct TTrendPlotData {
    TTimeView view;
    TTrendUnit unit = TTrendUnit::Volts;
    std::vector<TTrendColumn> columns; // one per pixel of the plot area
    std::optional<TTrendLimits> limits;
    double yLow = -1, yHigh = 1; // the value axis
};

class TTrendPlot : public QWidget {
    Q_OBJECT
public:
    static constexpr int MinRepaintMs = 100;

    explicit TTrendPlot(const TTrendRing& ring, QWidget* parent = nullptr);

    // Where the unit and the limits (in that unit) come from; read at each repaint.
    std::function<TTrendUnit()> Unit;
    std::function<std::optional<TTrendLimits>()> Limits;

    // 0 shows everything kept.
    void SetSpanMs(int64_t ms);
    int64_t SpanMs() const { return FSpanMs; }
    void SetPaused(bool paused);
    bool Paused() const { return FFrozen.has_value(); }
    // Back to the chosen time window, following the newest reading.
    void ResetView();
    // factor < 1 zooms in, keeping the time under x (a fraction of the plot's width) in place.
    void ZoomAt(double xFraction, double factor);
    void PanBy(int64_t ms);

    TTimeView View() const;
    QRect PlotArea() const;
    TTrendPlotData Data() const;

    // Asks for a repaint, held back so that repaints come at most every MinRepaintMs, or
    // every intervalMs when that is longer.
    void RequestRepaint(int intervalMs = MinRepaintMs);
    // A new reading: repainted once the plot has moved by a pixel column, at most 10 times
    // and at least once a second. A wide window thus costs no more than a narrow one.
    void ReadingArrived();
    static constexpr int MaxReadingRepaintMs = 1000;
    int Repaints() const { return FRepaints; }

signals:
    // Before the throttled repaint: the window refreshes its texts with it.
    void Refreshing();
    void PausedChanged(bool paused);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TTimeView FollowView() const;
    void Freeze(TTimeView view);
    const std::vector<TTrendColumn>& Columns(TTimeView view, TTrendUnit unit, int width) const;

    const TTrendRing& FRing;
    int64_t FSpanMs = 600000;
    std::optional<TTimeView> FFrozen; // paused, zoomed or panned
    QTimer FThrottle;
    QElapsedTimer FSinceRepaint;
    int FRepaints = 0;
    std::optional<QPoint> FDragFrom;
    TTimeView FDragView;

    // The last decimation, kept while nothing it depends on changes.
    struct TCache {
        TTimeView view;
        TTrendUnit unit = TTrendUnit::Volts;
        int width = -1;
        uint64_t pushed = ~uint64_t(0);
        std::vector<TTrendColumn> columns;
    };
    mutable TCache FCache;
};
