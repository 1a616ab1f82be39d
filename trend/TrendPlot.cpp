/*
 * Paints the ring's readings over a time window and turns mouse input into changes of that window.
 * View() gives the frozen window if there is one, else one that ends at the newest reading; Data()
 * decimates the ring over it and fits the value axis, and paintEvent draws from that. Zooming and
 * dragging end in Freeze, which pauses the plot, and ResetView leads back to following. Repaints
 * asked for here go through RequestRepaint and its single-shot timer, which emits Refreshing just
 * before update().
 */
#include "trend/TrendPlot.h"

#include "trend/TrendAxis.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
constexpr int64_t MinViewMs = 1000;
constexpr int LeftMargin = 64, TopMargin = 8, RightMargin = 12, BottomMargin = 26;

int64_t NowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// hh:mm or hh:mm:ss of a local time given as milliseconds.
QString TimeOfDay(int64_t localMs, bool seconds) {
    const int64_t day = 86400000;
    // The second modulo brings times before the epoch into the day: -1000 ms becomes 86399 s,
    // shown as 23:59:59.
    const int64_t s = (((localMs % day) + day) % day) / 1000;
    const auto two = [](int64_t n) {
        return QString::number(n).rightJustified(2, QLatin1Char('0'));
    };
    QString text = two(s / 3600) + QLatin1Char(':') + two(s / 60 % 60);
    if (seconds)
        text += QLatin1Char(':') + two(s % 60);
    return text;
}

QString ValueText(double v, TTrendUnit unit) {
    const QString number = QString::number(v, 'g', 6);
    return unit == TTrendUnit::Volts ? number + QLatin1Char('V') : number;
}
} // namespace

TTrendPlot::TTrendPlot(const TTrendRing& ring, QWidget* parent) : QWidget(parent), FRing(ring) {
    setMinimumSize(240, 140);
    // Qt no longer clears the background for this widget, so paintEvent has to fill every pixel
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
    FThrottle.setSingleShot(true);
    connect(&FThrottle, &QTimer::timeout, this, [this] {
        emit Refreshing();
        update();
    });
    // RequestRepaint reads the elapsed time even before the first paint, so the clock must already
    // run.
    FSinceRepaint.start();
}

void TTrendPlot::SetSpanMs(int64_t ms) {
    FSpanMs = std::max<int64_t>(ms, 0);
    if (FFrozen) {
        // Paused: the window keeps its end and takes the new length.
        const int64_t to = FFrozen->to;
        const TTimeView follow = FollowView();
        // A span of 0 has no length of its own, so the start comes from the following view, which
        // then begins at the oldest reading.
        FFrozen = FSpanMs ? TTimeView{to - FSpanMs, to} : TTimeView{follow.from, to};
    }
    RequestRepaint();
}

void TTrendPlot::SetPaused(bool paused) {
    if (paused == Paused())
        return;
    if (paused)
        Freeze(View());
    else
        ResetView();
}

void TTrendPlot::ResetView() {
    const bool was = Paused();
    // The state changes before the signal goes out, so a slot that asks Paused() gets the new
    // answer. Without a frozen window there is no signal, only a repaint.
    FFrozen.reset();
    RequestRepaint();
    if (was)
        emit PausedChanged(false);
}

void TTrendPlot::Freeze(TTimeView view) {
    const bool was = Paused();
    FFrozen = view;
    RequestRepaint();
    if (!was)
        emit PausedChanged(true);
}

void TTrendPlot::ZoomAt(double xFraction, double factor) {
    const TTimeView v = View();
    xFraction = std::clamp(xFraction, 0.0, 1.0);
    const auto length = std::max<int64_t>(MinViewMs, int64_t(double(v.Length()) * factor));
    // The anchor is the time under x, and the new window is laid so that it keeps its fraction.
    // For a view of 0 to 10000, x 0.25 and factor 0.8, the length is 8000 and the anchor 2500, so
    // the window becomes 500 to 8500 with 2500 still a quarter in.
    const int64_t anchor = v.from + int64_t(double(v.Length()) * xFraction);
    const int64_t from = anchor - int64_t(double(length) * xFraction);
    Freeze({from, from + length});
}

void TTrendPlot::PanBy(int64_t ms) {
    const TTimeView v = View();
    Freeze({v.from + ms, v.to + ms});
}

TTimeView TTrendPlot::FollowView() const {
    if (FRing.Size() == 0) {
        // With no readings the window ends at the present, and a span of 0 falls back to one
        // minute.
        const int64_t now = NowMs();
        return {now - (FSpanMs ? FSpanMs : 60000), now};
    }
    // The end of a view is exclusive, so one millisecond more takes the newest reading in.
    const int64_t to = FRing.Newest().ms + 1;
    if (FSpanMs)
        return {to - FSpanMs, to};
    // A single reading would otherwise give a window of 1 ms; MinViewMs keeps it at a second or
    // longer.
    return {std::min(FRing.At(0).ms, to - MinViewMs), to};
}

TTimeView TTrendPlot::View() const {
    return FFrozen ? *FFrozen : FollowView();
}

QRect TTrendPlot::PlotArea() const {
    return rect().adjusted(LeftMargin, TopMargin, -RightMargin, -BottomMargin);
}

const std::vector<TTrendColumn>& TTrendPlot::Columns(TTimeView view, TTrendUnit unit,
                                                     int width) const {
    // Pushed() is compared, not Size(), which stands still once the ring is full. The returned
    // reference holds only until the next call that decimates afresh; Data() copies it.
    if (!(FCache.view == view) || FCache.unit != unit || FCache.width != width ||
        FCache.pushed != FRing.Pushed()) {
        FCache.columns = Decimate(FRing, unit, view, width);
        FCache.view = view;
        FCache.unit = unit;
        FCache.width = width;
        FCache.pushed = FRing.Pushed();
    }
    return FCache.columns;
}

TTrendPlotData TTrendPlot::Data() const {
    TTrendPlotData d;
    d.view = View();
    d.unit = Unit ? Unit() : TTrendUnit::Volts;
    d.limits = Limits ? Limits() : std::nullopt;
    d.columns = Columns(d.view, d.unit, std::max(PlotArea().width(), 1));
    int32_t lo = 0, hi = 0;
    bool any = ValueRange(d.columns, lo, hi);
    if (d.limits) {
        // The limits stay in sight: the plot is there to show the readings against them.
        const int32_t a = std::min(d.limits->lower, d.limits->upper);
        const int32_t b = std::max(d.limits->lower, d.limits->upper);
        lo = any ? std::min(lo, a) : a;
        hi = any ? std::max(hi, b) : b;
        any = true;
    }
    if (!any) {
        lo = -1;
        hi = 1;
    }
    // Readings from 100 to 300 get a margin of 10 and an axis from 90 to 310. A flat line gets 1
    // on either side, so the axis never has zero height, by which paintEvent divides. The
    // difference is taken in double because it can exceed 32 bits.
    const double margin = hi > lo ? (double(hi) - lo) * 0.05 : 1.0;
    d.yLow = lo - margin;
    d.yHigh = hi + margin;
    return d;
}

void TTrendPlot::RequestRepaint(int intervalMs) {
    const qint64 since = FSinceRepaint.elapsed();
    // Counts from the last paint: 40 ms after it, a request at 100 ms waits another 60; after 250
    // ms the wait is 0 and the timer fires from the event loop.
    const int wait = int(std::max<qint64>(0, std::max(intervalMs, MinRepaintMs) - since));
    // A repaint already due sooner stands; one due later (a wide window's) is brought forward.
    if (FThrottle.isActive() && FThrottle.remainingTime() <= wait)
        return;
    FThrottle.start(wait);
}

void TTrendPlot::ReadingArrived() {
    // The time one pixel column stands for: 600000 ms over 1200 pixels is 500 ms, so repainting
    // sooner would hardly move the picture.
    const int64_t columnMs = View().Length() / std::max(PlotArea().width(), 1);
    RequestRepaint(int(std::clamp<int64_t>(columnMs, MinRepaintMs, MaxReadingRepaintMs)));
}

void TTrendPlot::paintEvent(QPaintEvent*) {
    ++FRepaints;
    // Restarted for every paint, those the window system causes included, so the throttle counts
    // from what was really drawn last.
    FSinceRepaint.restart();
    const TTrendPlotData d = Data();
    const QRect area = PlotArea();
    QPainter p(this);
    // Each pixel filled once: the margins, then the plot area.
    const QBrush margin = palette().window();
    p.fillRect(QRect(0, 0, width(), area.top()), margin);
    p.fillRect(QRect(0, area.bottom() + 1, width(), height() - area.bottom() - 1), margin);
    p.fillRect(QRect(0, area.top(), area.left(), area.height()), margin);
    p.fillRect(QRect(area.right() + 1, area.top(), width() - area.right() - 1, area.height()),
               margin);
    p.fillRect(area, Qt::white);
    const double yScale = area.height() / (d.yHigh - d.yLow);
    // Pixel rows grow downwards, so yLow lies on the bottom row and larger values move up.
    auto yOf = [&](double v) { return area.bottom() - (v - d.yLow) * yScale; };
    const QFontMetrics fm(font());

    // Grid and value labels.
    p.setPen(QColor(0xE4, 0xE4, 0xE4));
    const std::vector<double> values = ValueTicks(d.yLow, d.yHigh, std::max(2, area.height() / 40));
    for (double v : values) {
        const int y = int(std::lround(yOf(v)));
        p.setPen(QColor(0xE4, 0xE4, 0xE4));
        p.drawLine(area.left(), y, area.right(), y);
        p.setPen(Qt::black);
        p.drawText(QRect(0, y - fm.height() / 2, LeftMargin - 6, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, ValueText(v, d.unit));
    }
    int64_t step = 0;
    const std::vector<int64_t> times =
        TimeTicks(d.view.from, d.view.to, std::max(2, area.width() / 90), &step);
    // The zone's offset taken once: converting each label's time on its own costs more than
    // the rest of the repaint.
    const int64_t offset = QDateTime::fromMSecsSinceEpoch(d.view.from).offsetFromUtc() * 1000LL;
    const double xScale = double(area.width()) / double(d.view.Length());
    for (int64_t t : times) {
        const int x = area.left() + int(double(t - d.view.from) * xScale);
        p.setPen(QColor(0xE4, 0xE4, 0xE4));
        p.drawLine(x, area.top(), x, area.bottom());
        p.setPen(Qt::black);
        // Steps of a minute or more fall on whole minutes, so seconds are shown only below that.
        const QString label = TimeOfDay(t + offset, step < 60000);
        p.drawText(QRect(x - 40, area.bottom() + 4, 80, fm.height()), Qt::AlignHCenter, label);
    }

    // Gaps: a pale band where readings were over range, off or without connection.
    const QColor gapColour(0xF6, 0xD8, 0xD8);
    for (size_t c = 0; c < d.columns.size(); ++c)
        if (!d.columns[c].HasValue() && d.columns[c].HasGap())
            p.fillRect(area.left() + int(c), area.top(), 1, area.height(), gapColour);

    // The readings.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(0x10, 0x40, 0xC0), 1));
    QPolygonF line;
    for (const TTrendRun& run : ConnectedRuns(d.columns)) {
        line.clear();
        for (int c = run.firstColumn; c <= run.lastColumn; ++c) {
            const TTrendColumn& col = d.columns[size_t(c)];
            if (!col.HasValue())
                continue;
            const double x = area.left() + c + 0.5;
            // Entering at the first value and leaving at the last joins neighbouring columns in
            // time order, while the stroke through min and max shows the full spread inside the
            // pixel.
            line << QPointF(x, yOf(col.first));
            if (col.min != col.max)
                line << QPointF(x, yOf(col.min)) << QPointF(x, yOf(col.max));
            line << QPointF(x, yOf(col.last));
        }
        // A column with one reading adds the same point twice; when that is the whole run, a point
        // is drawn in place of a line without length.
        if (line.size() == 1 || (line.size() == 2 && line[0] == line[1]))
            p.drawPoint(line[0]);
        else
            p.drawPolyline(line);
    }

    // The limit lines.
    if (d.limits) {
        p.setPen(QPen(QColor(0xE0, 0, 0), 1, Qt::DashLine));
        for (int32_t limit : {d.limits->upper, d.limits->lower}) {
            const int y = int(std::lround(yOf(limit)));
            p.drawLine(area.left(), y, area.right(), y);
        }
    }
    p.setPen(Qt::gray);
    p.setBrush(Qt::NoBrush);
    // With a one-pixel pen drawRect reaches one pixel further right and down than the rectangle's
    // size, hence the shrinking.
    p.drawRect(area.adjusted(0, 0, -1, -1));
    if (FRing.Size() == 0) {
        p.setPen(Qt::gray);
        p.drawText(area, Qt::AlignCenter, tr("No readings yet"));
    }
}

void TTrendPlot::wheelEvent(QWheelEvent* event) {
    const QRect area = PlotArea();
    // A usual wheel notch is 120 units. Smaller deltas divide to 0 and are ignored here, which
    // leaves the event to the parent.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0 || area.width() <= 0) {
        event->ignore();
        return;
    }
    const double x = (event->position().x() - area.left()) / area.width();
    // One notch up shows 0.8 of the length, two 0.64, and one down 1.25 times as much.
    ZoomAt(x, std::pow(0.8, steps));
    event->accept();
}

void TTrendPlot::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    FDragFrom = event->position().toPoint();
    // Moves are measured from this window and the press position, not from the previous move, so
    // rounding does not add up. The press alone does not pause; the first move does.
    FDragView = View();
    setCursor(Qt::ClosedHandCursor);
}

void TTrendPlot::mouseMoveEvent(QMouseEvent* event) {
    if (!FDragFrom || PlotArea().width() <= 0)
        return QWidget::mouseMoveEvent(event);
    const int dx = event->position().toPoint().x() - FDragFrom->x();
    // Dragging right brings earlier times in: 30 pixels in a 600-pixel plot showing 600000 ms
    // shift the window by -30000 ms.
    const auto shift = int64_t(-double(dx) * double(FDragView.Length()) / PlotArea().width());
    Freeze({FDragView.from + shift, FDragView.to + shift});
}

void TTrendPlot::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && FDragFrom) {
        // Only the drag ends here; a window that was moved stays frozen until ResetView.
        FDragFrom.reset();
        setCursor(Qt::OpenHandCursor);
    }
    QWidget::mouseReleaseEvent(event);
}
