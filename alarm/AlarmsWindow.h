// The alarms list (Log → Alarms...): every limit alarm of this session with its start, end,
// limit and extreme, the hook's notices under it, Copy as text and Save as CSV.
#pragma once

#include "alarm/AlarmRecord.h"

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

class TAlarmsWindow : public QWidget {
    Q_OBJECT
public:
    // A top-level window owned by mainWindow; shows what records holds whenever told.
    TAlarmsWindow(const std::vector<TAlarmRecord>& records, QWidget* mainWindow);

    // The records from index from on have changed or are new: the table follows.
    void Refresh(size_t from = 0);
    // The same within RefreshGapMs, once for all the changes meanwhile.
    void RefreshSoon(size_t from);
    static constexpr int RefreshGapMs = 250;
    // A notice under the table (the hook's failures); kept for the session.
    void AddNotice(const QString& text);

    void CopyAsText() const;
    // Throws std::runtime_error naming the file and the reason.
    void SaveCsv(const std::string& path) const;

    QTableWidget* Table;
    QLabel* Notices;
    QPushButton *CopyBtn, *SaveBtn, *CloseBtn;

private:
    void AskSave();

    const std::vector<TAlarmRecord>& FRecords;
    QStringList FNotices;
    QTimer* FRefreshTimer;
    size_t FRefreshFrom = SIZE_MAX; // the first record the timer's refresh takes
};
