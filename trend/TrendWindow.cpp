/*
 * Builds the trend window around a plot that reads a shared ring of points, and keeps the texts
 * beside it in step. The plot owns the view, span and pause state; the buttons and the span box
 * only pass requests to it, and its Refreshing signal brings RefreshTexts to reread the view and
 * update the labels and the optional statistics panel. Exports build their bytes in memory before
 * a file is written. Place and span are loaded on request and saved on closing if a settings file
 * is named.
 */
#include "trend/TrendWindow.h"

#include "log/LogFile.h"
#include "platform/Guard.h"
#include "platform/IniFile.h"
#include "platform/WindowPlace.h"
#include "recording/RecordFormat.h"
#include "trend/TrendCsv.h"
#include "trend/TrendStatsPanel.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <stdexcept>

namespace {
// The texts of this file, under the catalogues' context "TTrendWindow".
struct TTrendTexts {
    Q_DECLARE_TR_FUNCTIONS(TTrendWindow)
};

// The same safe replacement as a saved log: a failed write leaves the old file whole.
void WriteExport(const std::string& path, const std::string& bytes) {
    // The conversion goes by length, so zero bytes inside a PNG are kept.
    WriteLogFile(path, QByteArray::fromStdString(bytes));
}

QString ValueText(int32_t v, TTrendUnit unit) {
    return unit == TTrendUnit::Volts ? QString::number(v) + QLatin1Char('V') : QString::number(v);
}

// Gives an empty text for Value, whose number the caller shows through ValueText instead.
QString StateText(TReadingState state) {
    switch (state) {
    case TReadingState::OverRange:
        return QStringLiteral("OVER RANGE");
    case TReadingState::NoDataOutput:
        return TTrendTexts::tr("no data output");
    case TReadingState::NoConnection:
        return TTrendTexts::tr("no connection");
    case TReadingState::Value:
        break;
    }
    return {};
}

QLabel* Caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}
} // namespace

// The ring is held by reference and must outlive the window. The CSV format is set from the start,
// so ExportCsv can dereference it without a test.
TTrendWindow::TTrendWindow(const TTrendRing& ring, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), FRing(ring), FCsv(std::make_unique<TCsvFormat>()) {
    setWindowTitle(TTrendTexts::tr("Trend"));
    setObjectName(QStringLiteral("TrendWindow"));
    Plot = new TTrendPlot(ring, this);
    SpanBox = new QComboBox(this);
    // These entries must stay in the order of Spans(), because the box's index is used directly as
    // an index into it.
    for (const QString& s : {TTrendTexts::tr("1 min"), TTrendTexts::tr("10 min"),
                             TTrendTexts::tr("1 h"), TTrendTexts::tr("All")})
        SpanBox->addItem(s);
    PauseBtn = new QPushButton(TTrendTexts::tr("Pause"), this);
    ResetBtn = new QPushButton(TTrendTexts::tr("Reset view"), this);
    PngBtn = new QPushButton(TTrendTexts::tr("Export PNG..."), this);
    CsvBtn = new QPushButton(TTrendTexts::tr("Export CSV..."), this);

    auto* bar = new QHBoxLayout;
    bar->addWidget(SpanBox);
    bar->addWidget(PauseBtn);
    bar->addWidget(ResetBtn);
    bar->addStretch(1);
    bar->addWidget(PngBtn);
    bar->addWidget(CsvBtn);

    CurrentText = new QLabel(this);
    MinText = new QLabel(this);
    MaxText = new QLabel(this);
    auto* side = new QGridLayout;
    side->addWidget(Caption(TTrendTexts::tr("Current"), this), 0, 0);
    side->addWidget(CurrentText, 1, 0);
    side->addWidget(Caption(TTrendTexts::tr("Minimum"), this), 2, 0);
    side->addWidget(MinText, 3, 0);
    side->addWidget(Caption(TTrendTexts::tr("Maximum"), this), 4, 0);
    side->addWidget(MaxText, 5, 0);
    // The empty last row takes the spare height and keeps the captions and values together at the
    // top.
    side->setRowStretch(6, 1);
    // A fixed size: a new text then repaints the label alone instead of laying out the window.
    for (QLabel* l : {CurrentText, MinText, MaxText})
        l->setFixedSize(fontMetrics().horizontalAdvance(TTrendTexts::tr("no data output")) + 12,
                        fontMetrics().height() + 4);

    auto* body = new QHBoxLayout;
    body->addWidget(Plot, 1);
    body->addLayout(side);
    FBody = body;
    auto* all = new QVBoxLayout(this);
    all->addLayout(bar);
    all->addLayout(body, 1);
    resize(720, 360);

    // Needs the filled box and the plot. The box isn't connected yet, so SetSpanSeconds passes the
    // span to the plot itself.
    SetSpanSeconds(600);
    connect(SpanBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        // Qt reports index -1 when a box has no current entry, so the index is checked before use.
        if (i >= 0 && size_t(i) < Spans().size())
            Plot->SetSpanMs(int64_t(Spans()[size_t(i)]) * 1000);
    });
    connect(PauseBtn, &QPushButton::clicked, this, [this] { Plot->SetPaused(!Plot->Paused()); });
    connect(ResetBtn, &QPushButton::clicked, this, [this] { Plot->ResetView(); });
    // The caption follows the plot's signal rather than the click, so it also stays right when the
    // pause state changes by another way than this button.
    connect(Plot, &TTrendPlot::PausedChanged, this, [this](bool paused) {
        PauseBtn->setText(paused ? TTrendTexts::tr("Resume") : TTrendTexts::tr("Pause"));
    });
    connect(Plot, &TTrendPlot::Refreshing, this, &TTrendWindow::RefreshTexts);
    // ExportPng and ExportCsv throw on failure, so both handlers run inside Guarded rather than
    // letting an exception out into Qt's event loop.
    connect(PngBtn, &QPushButton::clicked, this, [this] { Guarded([this] { AskExport(true); }); });
    connect(CsvBtn, &QPushButton::clicked, this, [this] { Guarded([this] { AskExport(false); }); });
    RefreshTexts();
}

// Defined here, where TRecordFormat is a complete type, as the unique_ptr needs that to delete it;
// the header only declares the class.
TTrendWindow::~TTrendWindow() = default;

const std::vector<int>& TTrendWindow::Spans() {
    static const std::vector<int> spans{60, 600, 3600, 0};
    return spans;
}

// Seconds not among the offered spans fall back to index 1, ten minutes: 3600 selects index 2,
// while 90 ends up as 600.
void TTrendWindow::SetSpanSeconds(int seconds) {
    const auto& spans = Spans();
    const auto it = std::find(spans.begin(), spans.end(), seconds);
    const int index = it == spans.end() ? 1 : int(it - spans.begin());
    SpanBox->setCurrentIndex(index);
    // Set directly as well, because the box sends no signal when its index is already the wanted
    // one.
    Plot->SetSpanMs(int64_t(spans[size_t(index)]) * 1000);
}

int TTrendWindow::SpanSeconds() const {
    return int(Plot->SpanMs() / 1000);
}

void TTrendWindow::RefreshTexts() {
    // One snapshot serves the panel, the minimum and the maximum, so they all describe the same
    // view and unit.
    const TTrendPlotData d = Plot->Data();
    if (StatsPanel)
        StatsPanel->Refresh(d.view, d.unit);
    int32_t lo = 0, hi = 0;
    // False means there are no values to show, and dashes replace the numbers.
    if (ValueRange(d.columns, lo, hi)) {
        MinText->setText(ValueText(lo, d.unit));
        MaxText->setText(ValueText(hi, d.unit));
    } else {
        MinText->setText(QStringLiteral("-"));
        MaxText->setText(QStringLiteral("-"));
    }
    // The newest reading of the window, which may be a gap.
    const size_t end = FRing.FirstAtOrAfter(d.view.to);
    // end is the index of the first point at or after the view's end, so end - 1 is the last one
    // before it. With end 0 there is none, and testing that first keeps the index from wrapping; a
    // point older than the view's start doesn't count either.
    if (end == 0 || FRing.At(end - 1).ms < d.view.from) {
        CurrentText->setText(QStringLiteral("-"));
        return;
    }
    const TTrendPoint& p = FRing.At(end - 1);
    CurrentText->setText(p.IsValue() ? ValueText(p.Value(d.unit), d.unit)
                                     : StateText(TReadingState(p.state)));
}

void TTrendWindow::SetStats(TTrendStats* stats) {
    // Only the first non-null statistics are taken; later calls change nothing. The panel refers
    // to them from then on, so they must live as long as it does.
    if (StatsPanel || !stats)
        return;
    StatsPanel = new TTrendStatsPanel(*stats, this);
    // Scrolled where the window is made smaller than the figures: the window keeps the sizes
    // it had before there were any, and the plot its share.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("TrendStatsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(StatsPanel);
    scroll->setMinimumSize(40, 40);
    // Ignoring the vertical size hint keeps the height of the figures from raising the height the
    // window asks for.
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    FBody->addWidget(scroll);
    // The panel doesn't redraw itself after a clear; this refresh shows the emptied figures at
    // once.
    connect(StatsPanel, &TTrendStatsPanel::Cleared, this, &TTrendWindow::RefreshTexts);
    RefreshTexts();
}

void TTrendWindow::ExportPng(const std::string& path) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Grabs the plot at its present size on screen. Encoding to memory first means a failure here
    // throws before the target file is touched.
    if (!Plot->grab().save(&buffer, "PNG"))
        throw std::runtime_error(tr("Cannot make the picture for \"%1\".")
                                     .arg(QString::fromStdString(path))
                                     .toStdString());
    WriteExport(path, bytes.toStdString());
}

void TTrendWindow::ExportCsv(const std::string& path) const {
    WriteExport(path, TrendCsv(FRing, Plot->View(), *FCsv));
}

void TTrendWindow::SetCsvFormat(std::unique_ptr<TRecordFormat> format) {
    // A null format is ignored, which keeps FCsv always valid.
    if (format)
        FCsv = std::move(format);
}

void TTrendWindow::AskExport(bool png) {
    const QString filter =
        png ? TTrendTexts::tr("PNG picture (*.png)") : TTrendTexts::tr("CSV file (*.csv)");
    QFileDialog dialog(this, png ? TTrendTexts::tr("Export the plot")
                                 : TTrendTexts::tr("Export the visible readings"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(png ? QStringLiteral("png") : QStringLiteral("csv"));
    dialog.setNameFilter(filter);
    // The event loop runs while the dialog is open, so the plot can move on; what is exported is
    // the view at the time of accepting, not of the click.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const std::string path = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
    if (png)
        ExportPng(path);
    else
        ExportCsv(path);
}

void TTrendWindow::LoadPlacement(const std::string& settingsFile) {
    const TIniFile ini(settingsFile);
    // The span is applied before the place is checked, so it takes effect even when no usable size
    // was saved.
    SetSpanSeconds(ini.ReadInteger("TREND", "SPAN", 600));
    const TSavedPlace saved{ini.ReadInteger("TREND", "LEFT", 0), ini.ReadInteger("TREND", "TOP", 0),
                            ini.ReadInteger("TREND", "WIDTH", 0),
                            ini.ReadInteger("TREND", "HEIGHT", 0)};
    // A missing width or height reads as 0, and the window then keeps the size and position it
    // has.
    if (saved.width <= 0 || saved.height <= 0)
        return;
    if (const std::optional<QRect> place = FitPlaceToScreens(saved, minimumSizeHint())) {
        resize(place->size());
        move(place->topLeft());
    }
}

void TTrendWindow::SavePlacement(const std::string& settingsFile) const {
    TIniFile ini(settingsFile);
    // pos() includes the window frame while geometry() gives the size without it. That matches
    // move() and resize() in LoadPlacement, so a window doesn't creep by its frame with each save
    // and load.
    const QRect g = geometry();
    ini.WriteString("TREND", "LEFT", std::to_string(pos().x()));
    ini.WriteString("TREND", "TOP", std::to_string(pos().y()));
    ini.WriteString("TREND", "WIDTH", std::to_string(g.width()));
    ini.WriteString("TREND", "HEIGHT", std::to_string(g.height()));
    ini.WriteString("TREND", "SPAN", std::to_string(SpanSeconds()));
}

void TTrendWindow::closeEvent(QCloseEvent* event) {
    // An empty name means nothing is saved. Saving runs inside Guarded and comes before the event
    // is accepted.
    if (!SettingsFile.empty())
        Guarded([this] { SavePlacement(SettingsFile); });
    event->accept();
}
