// Vertical bar gauge: a minimum, a maximum and a progress value; the filled part is the whole
// percentage of the range, rising from the bottom in the fill colour over the back colour.
#pragma once

#include <QColor>
#include <QWidget>

class TCGauge : public QWidget {
    Q_OBJECT
public:
    TCGauge(QWidget* parent, int minValue, int maxValue, QColor foreColor, QColor backColor);

    int MinValue() const { return FMin; }
    int MaxValue() const { return FMax; }
    int Progress() const { return FProgress; }
    // Clamped to the range; repaints only when the whole percentage changes, and then only the
    // rows that change colour.
    void SetProgress(int value);
    int PercentDone() const;
    // The fill as screen readers say it: "45 %", or "no reading" after SetNoValue.
    QString ValueText() const;
    // False after SetNoValue, until the next SetProgress.
    bool ShowsReading() const { return !FNoValue; }
    // Shows the fill of value as SetProgress does, but tells screen readers that no reading
    // stands behind it; the next SetProgress ends that.
    void SetNoValue(int value);
    QColor ForeColor() const { return FFore; }
    QColor BackColor() const { return FBack; }
    int RepaintCount() const { return FRepaints; }
    // The rows in the fill colour, from the bottom.
    int FilledRows() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // Sets the progress, clamped; answers true when the whole percentage changed, and repaints
    // the rows that change colour.
    bool Fill(int value);

    int FMin, FMax, FProgress;
    bool FNoValue = false;
    QColor FFore, FBack;
    int FRepaints = 0;
};
