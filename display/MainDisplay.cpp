#include "display/MainDisplay.h"

#include "display/AccessibleFields.h"
#include "display/CGauge.h"
#include "display/Contrast.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <algorithm>
#include <utility>

namespace {
// The texts of this file, under the catalogues' context "TMainDisplay".
struct TDisplayTexts {
    Q_DECLARE_TR_FUNCTIONS(TMainDisplay)
};
} // namespace

void TClickGroupBox::mouseDoubleClickEvent(QMouseEvent* e) {
    emit DoubleClicked();
    QGroupBox::mouseDoubleClickEvent(e);
}

namespace {
QFrame* MakePanel(QWidget* parent, QRect place, int shape, QColor color = QColor()) {
    auto* f = new QFrame(parent);
    f->setGeometry(place);
    f->setFrameStyle(shape);
    if (color.isValid()) {
        f->setAutoFillBackground(true);
        QPalette pal = f->palette();
        pal.setColor(QPalette::Window, color);
        f->setPalette(pal);
    }
    return f;
}

// A filled rectangle: scale ticks, limit markers and lamps.
QFrame* MakeBlock(QWidget* parent, QRect place, QColor color) {
    return MakePanel(parent, place, QFrame::NoFrame, color);
}

void SetFill(QWidget* w, QColor color) {
    // A lamp is given its colour at every reading: a palette set anew costs more than the rest
    // of the reading's display.
    if (w->testAttribute(Qt::WA_SetPalette) && w->palette().color(QPalette::Window) == color)
        return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
}

// Every text role, so labels, group box titles and the like all take it.
void SetText(QWidget* w, QColor color) {
    QPalette pal = w->palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(role, color);
    w->setPalette(pal);
}

void SetLampName(QWidget* lamp, const QString& limit, bool passed) {
    const QString name =
        limit + (passed ? TDisplayTexts::tr(": exceeded") : TDisplayTexts::tr(": within"));
    if (lamp->accessibleName() != name)
        lamp->setAccessibleName(name);
}

QLabel* MakeLabel(QWidget* parent, const QString& text, QPoint at, QSize size = QSize(),
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, bool bold = false) {
    auto* l = new QLabel(text, parent);
    l->move(at);
    if (size.isValid())
        l->resize(size);
    else
        l->adjustSize();
    l->setAlignment(align);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

QFont ArialBold(int pixels) {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    f.setBold(true);
    return f;
}

constexpr auto Right = Qt::AlignRight | Qt::AlignVCenter;

// The scale labels keep their right edge beside the ticks and grow leftwards, never below their
// own width, so a long full scale ("-20000V") is shown whole instead of losing its first digits
// or its sign.
constexpr int ScaleLabelRight = 66;
constexpr int Label3Width = 36, Label4Width = 40;

void SetScaleText(QLabel* l, const QString& text, int minWidth) {
    l->setText(text);
    const int width = std::max(minWidth, l->sizeHint().width());
    l->setGeometry(ScaleLabelRight - width, l->y(), width, l->height());
}
} // namespace

TMainDisplay::TMainDisplay(QWidget* parent) : QFrame(parent) {
    Panel1 = this;
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    Panel2 = MakePanel(this, QRect(1, 1, 356, 268), QFrame::NoFrame);
    Panel3 = MakePanel(this, QRect(1, 271, 356, 82), QFrame::NoFrame);

    // Reading.
    Panel8 = MakePanel(Panel3, QRect(36, 10, 281, 59), QFrame::Panel | QFrame::Sunken);
    Label1 = new QLabel(QStringLiteral("0V"), Panel8);
    Label1->setGeometry(1, 1, 268, 57);
    // Its size stays: a new text then asks no parent to lay out again, at every reading.
    Label1->setFixedSize(Label1->size());
    Label1->setAlignment(Right);
    Label1->setFont(ArialBold(59));
    Label1->setAutoFillBackground(true);
    SetFill(Label1, palette().color(QPalette::HighlightedText));
    Label1->setBackgroundRole(QPalette::Window);
    // The fill comes from the theme, so the text colour must follow it (white on white else).
    SetText(Label1, ReadableOn(Label1->palette().color(QPalette::Window)));
    MarkValueField(Label1, TDisplayTexts::tr("Reading"));

    // Scale.
    Label3 = MakeLabel(Panel2, QString(), {ScaleLabelRight - Label3Width, 27}, {Label3Width, 15},
                       Right, true);
    Label2 = MakeLabel(Panel2, QStringLiteral("0V"), {46, 127}, QSize(), Qt::AlignLeft, true);
    Label4 = MakeLabel(Panel2, QString(), {ScaleLabelRight - Label4Width, 227}, {Label4Width, 15},
                       Right, true);
    for (QLabel* l : {Label2, Label3, Label4})
        l->setFont(ArialBold(12));
    Label2->adjustSize();
    SetScaleText(Label3, QStringLiteral("5000V"), Label3Width);
    SetScaleText(Label4, QStringLiteral("-5000V"), Label4Width);
    Image6 = MakeBlock(Panel2, QRect(70, 33, 16, 1), Qt::black);
    Image10 = MakeBlock(Panel2, QRect(77, 83, 8, 1), Qt::black);
    Image7 = MakeBlock(Panel2, QRect(70, 133, 16, 1), Qt::black);
    Image9 = MakeBlock(Panel2, QRect(78, 183, 8, 1), Qt::black);
    Image8 = MakeBlock(Panel2, QRect(70, 233, 16, 1), Qt::black);

    // Gauges.
    Panel9 = MakePanel(Panel2, QRect(92, 20, 33, 227), QFrame::Panel | QFrame::Sunken,
                       QColor(0xC0, 0xC0, 0xC0));
    CGauge1 = new TCGauge(Panel9, 0, 550, QColor(0xFF, 0x18, 0x06), Qt::white);
    CGauge1->setGeometry(2, 1, 29, 112);
    CGauge1->SetProgress(1);
    CGauge2 = new TCGauge(Panel9, -564, -1, Qt::white, QColor(0x45, 0x00, 0xD0));
    CGauge2->setGeometry(2, 113, 29, 112);
    CGauge2->SetProgress(-1);
    CGauge1->setAccessibleName(TDisplayTexts::tr("Upper gauge"));
    CGauge2->setAccessibleName(TDisplayTexts::tr("Lower gauge"));
    // Limit markers stand over the gauge column.
    Image2 = MakeBlock(Panel2, QRect(76, 116, 53, 1), Qt::red);
    Image3 = MakeBlock(Panel2, QRect(76, 196, 53, 1), Qt::red);

    // Settings panel.
    Panel4 = MakePanel(Panel2, QRect(140, 16, 197, 237), QFrame::Panel | QFrame::Raised,
                       QColor(0xC0, 0xC0, 0xFF));
    Panel4->setLineWidth(2);
    // A fixed light fill: its texts are dark whatever the theme.
    SetText(Panel4, Qt::black);
    Label21 = MakeLabel(Panel4, TDisplayTexts::tr("[ Setup condition ]"), {48, 6});

    GroupBox1 = new QGroupBox(TDisplayTexts::tr(" Threshold "), Panel4);
    GroupBox1->setGeometry(12, 28, 173, 57);
    // A row's name ends before its value field (at 100); a longer translation starts nearer the
    // lamp (which ends at 28).
    for (QLabel* row : {MakeLabel(GroupBox1, TDisplayTexts::tr("Upper limit"), {36, 18}),
                        MakeLabel(GroupBox1, TDisplayTexts::tr("Lower limit"), {36, 37})})
        if (row->x() + row->width() > 100)
            row->move(std::max(31, 100 - row->width()), row->y());
    LmpPnlH =
        MakeBlock(GroupBox1, QRect(15, 19, 13, 13), Panel4->palette().color(QPalette::Window));
    LmpPnlL =
        MakeBlock(GroupBox1, QRect(15, 38, 13, 13), Panel4->palette().color(QPalette::Window));
    Panel7 = MakeLabel(GroupBox1, QString(), {100, 18}, {43, 14}, Right, true);
    Panel10 = MakeLabel(GroupBox1, QString(), {100, 37}, {43, 14}, Right, true);
    MakeLabel(GroupBox1, QStringLiteral("V"), {150, 18});
    MakeLabel(GroupBox1, QStringLiteral("V"), {150, 37});

    GroupBox2 = new QGroupBox(TDisplayTexts::tr(" Operation mode "), Panel4);
    GroupBox2->setGeometry(12, 92, 173, 41);
    Panel11 = MakeLabel(GroupBox2, QString(), {44, 19}, {115, 16}, Right, true);

    GroupBox3 = new TClickGroupBox(TDisplayTexts::tr(" Setting distance "), Panel4);
    GroupBox3->setGeometry(12, 140, 173, 37);
    Panel5 = MakeLabel(GroupBox3, QString(), {86, 17}, {47, 14}, Right, true);
    MakeLabel(GroupBox3, QStringLiteral("mm"), {142, 16});

    GroupBox4 = new QGroupBox(TDisplayTexts::tr(" Display update interval "), Panel4);
    GroupBox4->setGeometry(12, 188, 173, 37);
    Panel6 = MakeLabel(GroupBox4, QString(), {86, 18}, {47, 14}, Right, true);
    MakeLabel(GroupBox4, QStringLiteral("ms"), {142, 17});

    MarkValueField(Panel7, TDisplayTexts::tr("Upper limit, V"));
    MarkValueField(Panel10, TDisplayTexts::tr("Lower limit, V"));
    MarkValueField(Panel11, TDisplayTexts::tr("Operation mode"));
    MarkValueField(Panel5, TDisplayTexts::tr("Setting distance, mm"));
    MarkValueField(Panel6, TDisplayTexts::tr("Display update interval, ms"));
    // No state until the first reading lights them.
    LmpPnlH->setAccessibleName(TDisplayTexts::tr("Upper limit"));
    LmpPnlL->setAccessibleName(TDisplayTexts::tr("Lower limit"));
    MarkLamp(LmpPnlH);
    MarkLamp(LmpPnlL);
    NameWidgets();
}

void TMainDisplay::NameWidgets() {
    const std::pair<QWidget*, const char*> named[] = {
        {Panel1, "Panel1"},       {Panel2, "Panel2"},       {Panel3, "Panel3"},
        {Panel8, "Panel8"},       {Panel9, "Panel9"},       {Panel4, "Panel4"},
        {Label1, "Label1"},       {Label2, "Label2"},       {Label3, "Label3"},
        {Label4, "Label4"},       {Label21, "Label21"},     {Image2, "Image2"},
        {Image3, "Image3"},       {Image6, "Image6"},       {Image7, "Image7"},
        {Image8, "Image8"},       {Image9, "Image9"},       {Image10, "Image10"},
        {CGauge1, "CGauge1"},     {CGauge2, "CGauge2"},     {GroupBox1, "GroupBox1"},
        {GroupBox2, "GroupBox2"}, {GroupBox3, "GroupBox3"}, {GroupBox4, "GroupBox4"},
        {LmpPnlH, "LmpPnlH"},     {LmpPnlL, "LmpPnlL"},     {Panel5, "Panel5"},
        {Panel6, "Panel6"},       {Panel7, "Panel7"},       {Panel10, "Panel10"},
        {Panel11, "Panel11"},
    };
    for (const auto& [widget, name] : named)
        widget->setObjectName(QLatin1String(name));
}

void TMainDisplay::ShowSettings(const TSensorSettings& s) {
    Panel7->setText(QString::number(ChgDataToV(s.FUpperLimit, s.FDistance, s.FOperationMode)));
    Panel10->setText(QString::number(ChgDataToV(s.FLowerLimit, s.FDistance, s.FOperationMode)));
    Image2->move(Image2->x(), Image7->y() - MarkerOffset(s.FUpperLimit));
    Image3->move(Image3->x(), Image7->y() - MarkerOffset(s.FLowerLimit));
    Panel6->setText(QString::fromLatin1(IntervalText(s.FOutputInterval)));
    switch (s.FOperationMode) {
    case 0:
    case 1:
        Panel11->setText(QCoreApplication::translate("SensorMode", ModeName(s.FOperationMode)));
        Panel5->setText(QString::number(s.FDistance));
        break;
    case IBMonitorMode:
        Panel11->setText(QCoreApplication::translate("SensorMode", ModeName(s.FOperationMode)));
        Panel5->setText(QStringLiteral("  -----"));
        Panel6->setText(QStringLiteral("  -----"));
        break;
    default: // no name for it: the panel keeps what it showed
        break;
    }
    const int32_t n = FullScaleValue(s.FDistance, s.FOperationMode);
    SetScaleText(Label3, QString::number(n) + "V", Label3Width);
    SetScaleText(Label4, "-" + QString::number(n) + "V", Label4Width);
}

void TMainDisplay::ShowReading(const TReading& reading, const TSensorSettings& settings) {
    if (reading.state == TReadingState::NoConnection) {
        ShowNoConnection(reading.text);
        return;
    }
    if (reading.state == TReadingState::NoDataOutput) {
        ShowReading(reading.text, 0);
        return;
    }
    if (reading.shown == OverRangeValue) {
        ShowReading(reading.text, 24);
        return;
    }
    ShowReading(reading.text, 32);
    SetGauges(reading.shown);
    SetLamps(reading.shown > settings.FUpperLimit, reading.shown < settings.FLowerLimit);
}

void TMainDisplay::ShowReading(const QString& text, int pointSize) {
    if (pointSize > 0 && Label1->font().pointSize() != pointSize) {
        QFont f = Label1->font();
        f.setPointSize(pointSize);
        Label1->setFont(f);
    }
    // The label tells assistive technology its new name (its text) itself; a value change of a
    // label is not carried to the desktop's bus.
    Label1->setText(text);
    emit ReadingShown(text);
}

void TMainDisplay::SetGauges(int16_t value) {
    CGauge2->SetProgress(value);
    CGauge1->SetProgress(value);
}

void TMainDisplay::SetLamps(bool upperPassed, bool lowerPassed) {
    const QColor red(0xFF, 0, 0), lime(0, 0xFF, 0);
    SetFill(LmpPnlH, upperPassed ? red : lime);
    SetFill(LmpPnlL, lowerPassed ? red : lime);
    SetLampNames(upperPassed, lowerPassed);
}

void TMainDisplay::ShowNoConnection(const QString& text) {
    // "NO SENSOR" at a value's 32 points would fill the label edge to edge; at 26 it leaves a
    // margin between those of "OVER RANGE" at 24 and of the widest value, "-20000V", at 32.
    ShowReading(text, 26);
    // Zero leaves both gauges white, as before the first reading.
    CGauge1->SetNoValue(0);
    CGauge2->SetNoValue(0);
    const QColor panel = Panel4->palette().color(QPalette::Window);
    SetFill(LmpPnlH, panel);
    SetFill(LmpPnlL, panel);
    LmpPnlH->setAccessibleName(TDisplayTexts::tr("Upper limit: no reading"));
    LmpPnlL->setAccessibleName(TDisplayTexts::tr("Lower limit: no reading"));
}

void TMainDisplay::SetLampNames(bool upperPassed, bool lowerPassed) {
    SetLampName(LmpPnlH, TDisplayTexts::tr("Upper limit"), upperPassed);
    SetLampName(LmpPnlL, TDisplayTexts::tr("Lower limit"), lowerPassed);
}
