/*
 * Draws a vertical bar filled from the bottom and tells assistive technology when it changes. Both
 * setters pass through Fill, which stores the clamped value and repaints just the rows that
 * differ; they then settle FNoValue before notifying, because ValueText reads it.
 */
#include "display/CGauge.h"

#include "display/AccessibleFields.h"

#include <QPainter>
#include <algorithm>
#include <utility>

TCGauge::TCGauge(QWidget* parent, int minValue, int maxValue, QColor foreColor, QColor backColor)
    : QWidget(parent), FMin(minValue), FMax(maxValue), FProgress(minValue), FFore(foreColor),
      FBack(backColor) {
    // Qt then does not clear the background, so paintEvent must cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    InstallAccessibleFields();
}

int TCGauge::PercentDone() const {
    const long long span = (long long)FMax - FMin;
    if (span <= 0)
        return 0;
    // 64-bit arithmetic keeps a wide range from overflowing, and the division truncates: 199 in a
    // range of 0 to 200 is 99 %, not 100.
    return int(100LL * ((long long)FProgress - FMin) / span);
}

QString TCGauge::ValueText() const {
    if (FNoValue)
        return tr("no reading");
    return QString::number(PercentDone()) + QStringLiteral(" %");
}

bool TCGauge::Fill(int value) {
    // std::clamp requires that FMin is not above FMax.
    value = std::clamp(value, FMin, FMax);
    const int before = PercentDone();
    const int rowsBefore = FilledRows();
    FProgress = value;
    if (PercentDone() == before)
        return false;
    // Only the rows that change colour.
    const int rows = FilledRows();
    if (rows != rowsBefore) {
        ++FRepaints;
        // Rows count from the bottom: at height 200, going from 30 to 45 % takes the fill from 60
        // rows to 90 and repaints 30 rows from y = 110.
        const int low = std::min(rows, rowsBefore), high = std::max(rows, rowsBefore);
        update(QRect(0, height() - high, width(), high - low));
    }
    return true;
}

int TCGauge::FilledRows() const {
    return height() * PercentDone() / 100;
}

void TCGauge::SetNoValue(int value) {
    const bool refilled = Fill(value);
    if (FNoValue) {
        if (refilled)
            NotifyValueChanged(this, ValueText());
        return;
    }
    FNoValue = true;
    NotifyDescriptionChanged(this);
    NotifyValueChanged(this, ValueText());
}

void TCGauge::SetProgress(int value) {
    const bool refilled = Fill(value);
    const bool hadNoValue = std::exchange(FNoValue, false);
    // From "no reading" to a fill is news even where the fill stays the same.
    if (hadNoValue)
        NotifyDescriptionChanged(this);
    if (refilled || hadNoValue)
        NotifyValueChanged(this, ValueText());
}

void TCGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), FBack);
    const int filled = FilledRows();
    if (filled > 0)
        p.fillRect(QRect(0, height() - filled, width(), filled), FFore);
}
