/*
 * Turns two sets of trend figures, those of the visible time window and those since the start or
 * last clear, into rows of text shown as a grid of labels. Refresh pulls both sets from the shared
 * TTrendStats, has them formatted row by row and keeps the rows, which the copy button later puts
 * on the clipboard. Clearing resets the statistics and emits a signal but leaves the labels as
 * they are, so the owner has to answer it with another Refresh.
 */
#include "trend/TrendStatsPanel.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The texts of this file, under the catalogues' context "TTrendStatsPanel".
struct TStatsTexts {
    // Supplies a static tr(), so the free functions below can translate without being QObjects.
    Q_DECLARE_TR_FUNCTIONS(TTrendStatsPanel)
};

// Only volts carry a suffix: 12.5 with two decimals gives "12.50 V" for volts and "12.50" for raw
// readings.
QString Number(double v, TTrendUnit unit, int decimals) {
    return QString::number(v, 'f', decimals) +
           (unit == TTrendUnit::Volts ? QStringLiteral(" V") : QString());
}

// Local time of day without the date, so equal clock times on different days read the same.
QString Clock(int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss"));
}

QString YieldText(const TTrendStatsFigures& f) {
    // Yield() is -1 when nothing was judged, which would otherwise print as -100.0 %.
    if (f.judged == 0)
        return QStringLiteral("-");
    // 3 within of 4 judged gives "75.0 % (3/4)". The total is judged, not the number of readings,
    // as values read without known limits don't count.
    return QStringLiteral("%1 % (%2/%3)")
        .arg(QString::number(100.0 * f.Yield(), 'f', 1))
        .arg(f.within)
        .arg(f.judged);
}

// The texts must stand in the order of RowNames and match it in number, since StatsRows pairs the
// two by index without a check.
std::vector<QString> Column(const TTrendStatsFigures& f, TTrendUnit unit) {
    const TMoments& m = f.Values(unit);
    // With no values, min, max and their times still hold their initial zeros, so a dash is shown
    // instead. The deviation needs two values, hence its own test.
    const bool some = m.n > 0;
    return {QString::number(m.n),
            some ? Number(m.Mean(), unit, 2) : QStringLiteral("-"),
            m.n > 1 ? Number(m.StdDev(), unit, 2) : QStringLiteral("-"),
            some ? Number(m.min, unit, 0) : QStringLiteral("-"),
            some ? Clock(m.minMs) : QStringLiteral("-"),
            some ? Number(m.max, unit, 0) : QStringLiteral("-"),
            some ? Clock(m.maxMs) : QStringLiteral("-"),
            YieldText(f),
            QString::number(f.overRange),
            QString::number(f.noDataOutput),
            QString::number(f.noConnection)};
}

// Translated where they are shown: the table is made before any catalogue is installed.
const char* const RowNames[] = {QT_TRANSLATE_NOOP("TTrendStatsPanel", "Readings"),
                                QT_TRANSLATE_NOOP("TTrendStatsPanel", "Mean"),
                                QT_TRANSLATE_NOOP("TTrendStatsPanel", "Std deviation"),
                                QT_TRANSLATE_NOOP("TTrendStatsPanel", "Minimum"),
                                QT_TRANSLATE_NOOP("TTrendStatsPanel", "  at"),
                                QT_TRANSLATE_NOOP("TTrendStatsPanel", "Maximum"),
                                QT_TRANSLATE_NOOP("TTrendStatsPanel", "  at"),
                                QT_TRANSLATE_NOOP("TTrendStatsPanel", "Within limits"),
                                QT_TRANSLATE_NOOP("TTrendStatsPanel", "Over range"),
                                QT_TRANSLATE_NOOP("TTrendStatsPanel", "No data output"),
                                QT_TRANSLATE_NOOP("TTrendStatsPanel", "No connection")};
constexpr size_t RowCount = sizeof RowNames / sizeof RowNames[0];
} // namespace

std::vector<TStatsRow> StatsRows(const TTrendStatsFigures& window, const TTrendStatsFigures& since,
                                 TTrendUnit unit) {
    const std::vector<QString> w = Column(window, unit), s = Column(since, unit);
    std::vector<TStatsRow> rows;
    for (size_t i = 0; i < RowCount; ++i)
        rows.push_back({TStatsTexts::tr(RowNames[i]), w[i], s[i]});
    return rows;
}

// The header starts with a tab because the column of names has no title. A translation of it must
// keep both tabs, or the pasted columns shift.
QString StatsText(const std::vector<TStatsRow>& rows, const QString& sinceHeader) {
    QString text = TStatsTexts::tr("\tWindow\t") + sinceHeader + QLatin1Char('\n');
    for (const TStatsRow& r : rows)
        text +=
            r.name + QLatin1Char('\t') + r.window + QLatin1Char('\t') + r.since + QLatin1Char('\n');
    return text;
}

// Only a reference to stats is kept, so it must outlive the panel. The labels show dashes and
// FRows stays empty until the first Refresh.
TTrendStatsPanel::TTrendStatsPanel(TTrendStats& stats, QWidget* parent)
    : QWidget(parent), FStats(stats) {
    setObjectName(QStringLiteral("TrendStats"));
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    auto bold = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    grid->addWidget(bold(TStatsTexts::tr("Statistics")), 0, 0);
    grid->addWidget(bold(TStatsTexts::tr("Window")), 0, 1);
    SinceHeader = bold(TStatsTexts::tr("Since start"));
    grid->addWidget(SinceHeader, 0, 2);
    // Wide enough for the longest texts, so that a new figure repaints its label alone.
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("100.0 % (9999/9999)"));
    // Grid row 0 holds the headers, so figure i sits in row i + 1. Both label vectors grow
    // together here, which lets Refresh check the size of just one of them.
    for (size_t i = 0; i < RowCount; ++i) {
        grid->addWidget(new QLabel(RowNames[i], this), int(i) + 1, 0);
        for (auto* texts : {&WindowTexts, &SinceTexts}) {
            auto* l = new QLabel(QStringLiteral("-"), this);
            l->setMinimumWidth(width);
            l->setTextInteractionFlags(Qt::TextSelectableByMouse);
            grid->addWidget(l, int(i) + 1, texts == &WindowTexts ? 1 : 2);
            texts->push_back(l);
        }
    }
    ClearBtn = new QPushButton(TStatsTexts::tr("Clear statistics"), this);
    CopyBtn = new QPushButton(TStatsTexts::tr("Copy statistics"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ClearBtn);
    buttons->addWidget(CopyBtn);
    buttons->addStretch(1);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->addLayout(grid);
    all->addLayout(buttons);
    connect(ClearBtn, &QPushButton::clicked, this, [this] { Clear(); });
    connect(CopyBtn, &QPushButton::clicked, this, [this] { CopyAsText(); });
}

QString TTrendStatsPanel::SinceHeaderText() const {
    // A start time of 0 means never cleared; after a clear the header shows its time, such as
    // "Since 14:05:09".
    return FStats.SinceMs() == 0 ? TStatsTexts::tr("Since start")
                                 : TStatsTexts::tr("Since ") + Clock(FStats.SinceMs());
}

// The window column is summed anew from the ring on each call, while the since column reads the
// running totals.
void TTrendStatsPanel::Refresh(TTimeView view, TTrendUnit unit) {
    FRows = StatsRows(FStats.Window(view.from, view.to), FStats.Since(), unit);
    for (size_t i = 0; i < FRows.size() && i < WindowTexts.size(); ++i) {
        // Labels are touched only where the text differs, so unchanged figures cause no repaint.
        if (WindowTexts[i]->text() != FRows[i].window)
            WindowTexts[i]->setText(FRows[i].window);
        if (SinceTexts[i]->text() != FRows[i].since)
            SinceTexts[i]->setText(FRows[i].since);
    }
    if (SinceHeader->text() != SinceHeaderText())
        SinceHeader->setText(SinceHeaderText());
}

void TTrendStatsPanel::Clear() {
    // The ring keeps its readings, so only the since column starts again; the window column still
    // covers the same points.
    FStats.ClearSince(QDateTime::currentMSecsSinceEpoch());
    emit Cleared();
}

void TTrendStatsPanel::CopyAsText() const {
    // Copies the rows of the last Refresh, so the figures match the labels rather than readings
    // taken since. Before the first Refresh only the header line is copied.
    QApplication::clipboard()->setText(StatsText(FRows, SinceHeaderText()));
}
