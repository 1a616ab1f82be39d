// The trend window: the plot, the choice of time window, pause, reset and the two exports, and
// the current, smallest and largest value of the window beside the plot.
#pragma once

#include "trend/TrendPlot.h"

#include <QWidget>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class TRecordFormat;
class TTrendStats;
class TTrendStatsPanel;

class TTrendWindow : public QWidget {
    Q_OBJECT
public:
    // A top-level window owned by mainWindow (Qt deletes it with its parent).
    TTrendWindow(const TTrendRing& ring, QWidget* mainWindow);
    ~TTrendWindow() override;

    TTrendPlot* Plot;
    QComboBox* SpanBox;
    QPushButton *PauseBtn, *ResetBtn, *PngBtn, *CsvBtn;
    QLabel *CurrentText, *MinText, *MaxText;
    TTrendStatsPanel* StatsPanel = nullptr; // beside the plot once SetStats has given figures

    // The statistics to show beside the plot (Clear statistics clears them).
    void SetStats(TTrendStats* stats);

    // Time windows offered, in seconds; 0 is everything kept.
    static const std::vector<int>& Spans();
    void SetSpanSeconds(int seconds);
    int SpanSeconds() const;

    // Both throw std::runtime_error naming the file and the reason.
    void ExportPng(const std::string& path) const;
    void ExportCsv(const std::string& path) const;
    // Replaces the format of the CSV export (the recording's CSV by default).
    void SetCsvFormat(std::unique_ptr<TRecordFormat> format);

    // Window place, size and time window from and to the settings file's [TREND] section.
    void LoadPlacement(const std::string& settingsFile);
    void SavePlacement(const std::string& settingsFile) const;
    std::string SettingsFile; // saved to when the window closes

    void RefreshTexts();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void AskExport(bool png);

    const TTrendRing& FRing;
    std::unique_ptr<TRecordFormat> FCsv;
    class QHBoxLayout* FBody = nullptr;
};
