// The window in German and Japanese: the menu, a setup dialog, the start-up's "Transfer error"
// box and the trend window show the catalogue's translation of each text (read from the .ts
// file, not typed here a second time); in English the source texts.
#include "app/MainForm.h"
#include "dialogs/DialogLook.h"
#include "dialogs/MsetupDlg.h"
#include "language/Language.h"
#include "tests/language/AbsentPortWindow.h"
#include "tests/language/Catalogue.h"
#include "tests/language/InstalledLanguage.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/TestSupport.h"
#include "trend/Trend.h"
#include "trend/TrendWindow.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

// A text the window shows, the catalogue's translation, and the source it translates.
struct TShown {
    const char* what;
    QString shown;
    const char* context;
    const char* source;
};

void ExpectTranslated(const TCatalogue& tr, const std::vector<TShown>& texts) {
    for (const TShown& t : texts) {
        const QString wanted = tr(t.context, t.source);
        ASSERT_FALSE(wanted.isEmpty()) << "the catalogue lacks [" << t.context << "] " << t.source;
        EXPECT_EQ(t.shown, wanted) << t.what;
        // A translation equal to its source would let an untranslated window pass.
        EXPECT_NE(t.shown, QString::fromUtf8(t.source)) << t.what;
    }
}

class TranslatedWindow : public testing::TestWithParam<std::string> {};

TEST_P(TranslatedWindow, MenuSetupDialogTransferBoxAndTrendShowTheCataloguesTexts) {
    const QString language = QString::fromStdString(GetParam());
    const TCatalogue tr(language);
    ASSERT_TRUE(tr.Loaded());
    const TInstalledLanguage installed(language);
    ASSERT_EQ(installed.Language(), language);

    // A port that is not there: the start-up says so in its box.
    TAbsentPortWindow w;
    TMainForm& form = w.form;
    TMessageBoxRecorder& boxes = w.boxes;
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Boxes.empty(); }, 5000));
    TMainFormParts p(form);

    ExpectTranslated(tr,
                     {
                         {"Exit", p.Q1->text(), "MainMenu", "E&xit"},
                         {"Log menu", p.L1->title(), "MainMenu", "&Log"},
                         {"Setup menu", p.S1->title(), "MainMenu", "&Setup"},
                         {"Communication setup", p.N5->text(), "MainMenu", "Communication setup"},
                         {"Monitor setup", p.N6->text(), "MainMenu", "Monitor setup"},
                         {"Clear Hold-data", p.N7->text(), "MainMenu", "Clear Hold-data"},
                         {"Record to file", p.RecordFile1->text(), "MainMenu", "Record to file..."},
                         {"Trend item", p.Trend1->text(), "MainMenu", "Trend"},
                     });

    const TMessageRequest& box = boxes.Boxes[0];
    EXPECT_EQ(box.Caption, tr("StartupPort", "Transfer error"));
    EXPECT_EQ(box.Text, tr("StartupPort", "Cant open ") + QStringLiteral("ttyQYXNOPE\n") +
                            tr("StartupPort", "Retry transfer setup.    "));

    TMsetupDlg& m = *p.MsetupDlg;
    ExpectTranslated(
        tr, {
                {"caption", m.windowTitle(), "TMsetupDlg", " QYX monitor setup"},
                {"distance", m.Label1->text(), "TMsetupDlg", "Distance to target \"d\" (mm)"},
                {"interval", m.Label2->text(), "TMsetupDlg", "Data output interval \"v\" (ms)"},
                {"lower limit", m.Label4->text(), "TMsetupDlg", "Lower limit \"b\" (V)"},
                {"comparison", m.GroupBox1->title(), "TMsetupDlg", " Voltage comparison output "},
                {"Cancel", m.CancelBtn->text(), "TFixedDialog", "Cancel"},
            });

    p.Trend1->trigger();
    ASSERT_NE(p.Trend, nullptr);
    TTrendWindow* trend = p.Trend->Window();
    ASSERT_NE(trend, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return trend->isVisible(); }, 3000));
    ExpectTranslated(tr, {
                             {"trend caption", trend->windowTitle(), "TTrendWindow", "Trend"},
                             {"Pause", trend->PauseBtn->text(), "TTrendWindow", "Pause"},
                             {"Reset view", trend->ResetBtn->text(), "TTrendWindow", "Reset view"},
                             {"Export PNG", trend->PngBtn->text(), "TTrendWindow", "Export PNG..."},
                         });
    // The reading label's texts stay as they are: the log records them.
    EXPECT_TRUE(tr("TMainDisplay", "NO SENSOR").isNull());
    EXPECT_TRUE(tr("TTrendWindow", "OVER RANGE").isNull());
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedWindow, testing::ValuesIn(TestedLanguages(false)));

// --lang en on any desktop: nothing is installed, and the window's texts are the source texts.
TEST(TranslatedWindowEnglish, LangEnInstallsNothingAndTheMenuKeepsItsSourceTexts) {
    const TInstalledLanguage installed(QStringLiteral("en"));
    EXPECT_TRUE(installed.Language().isEmpty());
    EXPECT_TRUE(qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    TAbsentPortWindow w;
    TMainForm& form = w.form;
    TMessageBoxRecorder& boxes = w.boxes;
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Boxes.empty(); }, 5000));
    TMainFormParts p(form);
    EXPECT_EQ(p.N5->text(), QStringLiteral("Communication setup"));
    EXPECT_EQ(boxes.Boxes[0].Caption, QStringLiteral("Transfer error"));
    EXPECT_EQ(boxes.Boxes[0].Text,
              QStringLiteral("Cant open ttyQYXNOPE\nRetry transfer setup.    "));
}

} // namespace
