/*
 * Shows the session's alarm records in a read-only table and gives them out as clipboard text or
 * CSV. The window holds a reference to the caller's vector, not a copy, so the vector must outlive
 * it, and changes appear only after Refresh or RefreshSoon. RefreshSoon merges changes into one
 * start index and one timer run; Refresh draws from the lowest index asked for and resets both.
 * Copying and saving read the records themselves, so they can be ahead of the table.
 */
#include "alarm/AlarmsWindow.h"

#include "log/LogFile.h"
#include "platform/Guard.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Columns comes last and so counts the others; the header labels and the texts in Refresh must
// keep this order.
enum TColumn { Start, End, Limit, LimitValue, Extreme, ExtremeAt, Columns };
}

TAlarmsWindow::TAlarmsWindow(const std::vector<TAlarmRecord>& records, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), FRecords(records) {
    setWindowTitle(tr("Alarms"));
    setObjectName(QStringLiteral("AlarmsWindow"));
    Table = new QTableWidget(0, Columns, this);
    Table->setHorizontalHeaderLabels(
        {tr("Start"), tr("End"), tr("Limit"), tr("Limit value"), tr("Extreme"), tr("Extreme at")});
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->verticalHeader()->hide();
    Table->setWordWrap(false);
    Table->horizontalHeader()->setStretchLastSection(true);
    Notices = new QLabel(this);
    Notices->setWordWrap(true);
    Notices->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Notices->hide();
    CopyBtn = new QPushButton(tr("Copy as text"), this);
    SaveBtn = new QPushButton(tr("Save as CSV..."), this);
    CloseBtn = new QPushButton(tr("Close"), this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(CopyBtn);
    bar->addWidget(SaveBtn);
    bar->addStretch(1);
    bar->addWidget(CloseBtn);
    auto* all = new QVBoxLayout(this);
    all->addWidget(Table, 1);
    all->addWidget(Notices);
    all->addLayout(bar);
    resize(760, 300);
    FRefreshTimer = new QTimer(this);
    FRefreshTimer->setSingleShot(true);
    FRefreshTimer->setInterval(RefreshGapMs);
    connect(FRefreshTimer, &QTimer::timeout, this, [this] { Refresh(FRefreshFrom); });
    connect(CopyBtn, &QPushButton::clicked, this, [this] { CopyAsText(); });
    // SaveCsv can throw, and an exception must not pass from a slot into Qt's event loop.
    connect(SaveBtn, &QPushButton::clicked, this, [this] { Guarded([this] { AskSave(); }); });
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    // Shows the alarms that came before the window was opened; it stops the timer, so the timer
    // must exist by now.
    Refresh();
}

void TAlarmsWindow::RefreshSoon(size_t from) {
    // The lowest index wins: calls with 5 and then 3 leave 3, and the refresh from there covers
    // both.
    FRefreshFrom = std::min(FRefreshFrom, from);
    // A running timer is not restarted, otherwise a steady stream of changes would keep putting
    // the refresh off.
    if (!FRefreshTimer->isActive())
        FRefreshTimer->start();
}

void TAlarmsWindow::Refresh(size_t from) {
    // What waited for the timer comes along.
    from = std::min(from, FRefreshFrom);
    // SIZE_MAX means that nothing waits; it is the neutral value for std::min, so the next request
    // sets the index alone.
    FRefreshFrom = SIZE_MAX;
    FRefreshTimer->stop();
    const bool wasEmpty = Table->rowCount() == 0;
    Table->setRowCount(int(FRecords.size()));
    for (size_t i = from; i < FRecords.size(); ++i) {
        const TAlarmRecord& r = FRecords[i];
        const QString texts[Columns] = {
            AlarmTimeText(r.startMs), r.endMs ? AlarmTimeText(*r.endMs) : tr("running"),
            LimitName(r.limit),       r.LimitText(),
            r.ExtremeText(),          AlarmTimeText(r.extremeMs)};
        for (int c = 0; c < Columns; ++c) {
            // Rows added by setRowCount have no items yet, so item() gives null for them; the
            // table owns what setItem gives it.
            QTableWidgetItem* item = Table->item(int(i), c);
            if (!item) {
                item = new QTableWidgetItem;
                Table->setItem(int(i), c, item);
            }
            // An unchanged cell is left alone, which spares the table a change signal and a
            // repaint.
            if (item->text() != texts[c])
                item->setText(texts[c]);
        }
    }
    // Sized to the texts once there are any; the times keep their width after that.
    if (wasEmpty && !FRecords.empty())
        Table->resizeColumnsToContents();
}

void TAlarmsWindow::AddNotice(const QString& text) {
    FNotices << text;
    Notices->setText(FNotices.join(QLatin1Char('\n')));
    Notices->show();
}

void TAlarmsWindow::CopyAsText() const {
    QApplication::clipboard()->setText(AlarmsText(FRecords));
}

void TAlarmsWindow::SaveCsv(const std::string& path) const {
    WriteLogFile(path, QByteArray::fromStdString(AlarmsCsv(FRecords)));
}

void TAlarmsWindow::AskSave() {
    QFileDialog dialog(this, tr("Save the alarms"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setNameFilter(tr("CSV file (*.csv)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    SaveCsv(QFile::encodeName(dialog.selectedFiles().first()).toStdString());
}
