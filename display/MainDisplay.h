// The main window's display: scale, gauges, limit markers, settings panel and reading label.
#pragma once

#include "platform/Reading.h"
#include "sensor/SensorSettings.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>

class TCGauge;

// A group box whose double click the main window handles.
class TClickGroupBox : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;
signals:
    void DoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

class TMainDisplay : public QFrame {
    Q_OBJECT
public:
    explicit TMainDisplay(QWidget* parent);

    // Settings panel, limit markers and scale labels from the settings.
    void ShowSettings(const TSensorSettings& s);
    // One reading from the polling cycle: its text on the reading label (smaller for
    // "OVER RANGE", at the size it had when there is no value) and, for a value, the gauges
    // and the lamps against the limits of settings.
    void ShowReading(const TReading& reading, const TSensorSettings& settings);
    // The reading label's text at the given size in points.
    void ShowReading(const QString& text, int pointSize);
    // Both gauges (lower first, then upper) to a value in data units.
    void SetGauges(int16_t value);
    // Each lamp red when its limit is passed, else lime.
    void SetLamps(bool upperPassed, bool lowerPassed);
    // The port is gone: text ("NO SENSOR") at 26 points, so that it keeps a margin in the label
    // as the other reading texts do, both gauges empty and both lamps in the settings panel's
    // colour, so that nothing stale looks live.
    void ShowNoConnection(const QString& text);

    // The widgets keep their designer names, as members and as object names.
    // Panel1 this display, Panel2 the scale and settings half, Panel3 the reading half, Panel8
    // the reading's frame, Panel9 the gauges' frame, Panel4 the settings panel.
    QFrame *Panel1, *Panel2, *Panel3, *Panel8, *Panel9, *Panel4;
    QLabel* Label1; // reading
    // Label2 the scale's zero, Label3 its top, Label4 its bottom; Label21 the settings title.
    QLabel *Label2, *Label3, *Label4, *Label21;
    // Image2 and Image3 the upper and lower limit markers; Image6..Image10 the scale's ticks.
    QFrame *Image2, *Image3, *Image6, *Image7, *Image8, *Image9, *Image10;
    TCGauge *CGauge1, *CGauge2; // the upper and the lower bar gauge
    // GroupBox1 the thresholds, GroupBox2 the operation mode, GroupBox4 the interval.
    QGroupBox *GroupBox1, *GroupBox2, *GroupBox4;
    TClickGroupBox* GroupBox3; // the distance; a double click opens the Monitor setup
    QFrame *LmpPnlH, *LmpPnlL; // the upper and the lower limit lamp
    // Panel7 the upper limit, Panel10 the lower limit, Panel11 the mode, Panel5 the distance,
    // Panel6 the interval.
    QLabel *Panel5, *Panel6, *Panel7, *Panel10, *Panel11;

signals:
    // The reading label has been given a text.
    void ReadingShown(const QString& text);

private:
    // Each widget's object name is its designer name.
    void NameWidgets();
    // The lamps' state in words, for screen readers (their colour says it to the eye).
    void SetLampNames(bool upperPassed, bool lowerPassed);
};
