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
    // Clamped to the range; repaints only when the whole percentage changes.
    void SetProgress(int value);
    int PercentDone() const;
    // The fill as screen readers say it: "45 %".
    QString ValueText() const;
    QColor ForeColor() const { return FFore; }
    QColor BackColor() const { return FBack; }
    int RepaintCount() const { return FRepaints; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int FMin, FMax, FProgress;
    QColor FFore, FBack;
    int FRepaints = 0;
};
