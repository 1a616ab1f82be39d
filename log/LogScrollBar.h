// The log window's vertical scroll bar. A log that grows by a line ten times a second changes
// the bar's range at every line, but its handle moves by a pixel only every so many lines: the
// bar repaints only when what it shows changes, and then only where the handle was and is.
// Styles stroke and fill the whole groove at every paint, and Qt hands a fill of more than about
// a hundred rows to its thread pool, waking its threads and waiting for them: the bar paints its
// window's part in bands short enough to stay on this thread, each the same pixels.
#pragma once

#include <QRect>
#include <QScrollBar>

class TLogScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit TLogScrollBar(QWidget* parent = nullptr);

    // Range, page step and value set between these two are shown as one change, so that a
    // range set before its value does not show the value away from the end for a moment.
    void BeginChanges() { ++FHeld; }
    void EndChanges();

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What a change of range, page or value can change on screen.
    struct TLook {
        QRect handle;
        bool atMinimum = false, atMaximum = false, empty = false;
        bool operator==(const TLook& o) const {
            return handle == o.handle && atMinimum == o.atMinimum && atMaximum == o.atMaximum &&
                   empty == o.empty;
        }
    };
    TLook Look() const;
    void RepaintChanged();
    // Paints the region in bands, each through an image of its own; false when this paint does
    // not go to the window's backing store or a part of the bar is hovered or pressed (the bar's
    // own paint then draws it).
    bool PaintInBands(const QRegion& region);

    TLook FShown; // as last painted, or as a repaint on its way will paint it
    int FHeld = 0;
    bool FChanged = false; // a change came while held
};
