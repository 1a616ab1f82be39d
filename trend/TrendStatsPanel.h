// The statistics beside the trend plot: the time window shown and since the start (or the last
// "Clear statistics"), side by side, with Copy as text.
#pragma once

#include "trend/Decimate.h"
#include "trend/TrendStats.h"

#include <QString>
#include <QWidget>
#include <vector>

class QLabel;
class QPushButton;

// The figures' rows: a name and the text of each column.
struct TStatsRow {
    QString name;
    QString window, since;
};
std::vector<TStatsRow> StatsRows(const TTrendStatsFigures& window, const TTrendStatsFigures& since,
                                 TTrendUnit unit);
// A header line and one line per row, the columns separated by tabs.
QString StatsText(const std::vector<TStatsRow>& rows, const QString& sinceHeader);

class TTrendStatsPanel : public QWidget {
    Q_OBJECT
public:
    TTrendStatsPanel(TTrendStats& stats, QWidget* parent);

    // The figures for the window shown, in the unit shown.
    void Refresh(TTimeView view, TTrendUnit unit);
    void Clear();
    void CopyAsText() const;

    QPushButton *ClearBtn, *CopyBtn;
    QLabel* SinceHeader;
    // One label per row and column, in the order of StatsRows.
    std::vector<QLabel*> WindowTexts, SinceTexts;

signals:
    void Cleared();

private:
    QString SinceHeaderText() const;

    TTrendStats& FStats;
    std::vector<TStatsRow> FRows;
};
