/*
 * Checks where a request for help ends up: an existing help file is handed to the desktop viewer,
 * and without one, or when the viewer refuses it, the program's own page opens in a text browser
 * window. The fixture replaces the hand-over function with one that records each URL and gives the
 * answer the test has chosen. Each display test sets the file, asks for the contents and then
 * looks at both the recorded URLs and the window. The last test reads the embedded page itself and
 * checks that its links lead somewhere.
 */
#include "platform/Help.h"

#include "ScratchDir.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextBrowser>
#include <QTextDocument>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A THelp whose desktop hand-over is recorded instead of starting a viewer.
class HelpTest : public ::testing::Test {
protected:
    HelpTest() {
        // The function reads ViewerAnswers when it is called, so a test can change the answer
        // after the fixture is built.
        Help.OpenUrl = [this](const QUrl& url) {
            Opened.push_back(url);
            return ViewerAnswers;
        };
    }
    THelp Help;
    std::vector<QUrl> Opened;
    bool ViewerAnswers = true;
    ScratchDir Dir;
};

TEST_F(HelpTest, ExistingHelpFileGoesToTheDesktopViewer) {
    const std::string chm = Dir.File("QyxCntHELPe.chm");
    ScratchDir::Write(chm, "ITSF");
    Help.SetHelpFile(chm);
    Help.DisplayContents();
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0], QUrl::fromLocalFile(QString::fromStdString(chm)));
    EXPECT_TRUE(Opened[0].isLocalFile());
    EXPECT_EQ(Help.Window(), nullptr) << "no own window when the viewer took the file";
}

TEST_F(HelpTest, WithoutAHelpFileTheOwnPageIsShown) {
    // No name at all, a file that was never written, and a folder: the last path exists but is
    // still not a help file.
    const std::string cases[] = {"", Dir.File("QyxCntHELPe.chm"), Dir.Path()};
    for (const std::string& file : cases) {
        SCOPED_TRACE(file);
        Help.SetHelpFile(file);
        // Closes the window of the previous case, so that the visibility check below can only be
        // met by this case's call.
        Help.CloseAll();
        Help.DisplayContents();
        EXPECT_TRUE(Opened.empty()) << "a missing file is not handed on";
        ASSERT_NE(Help.Window(), nullptr);
        EXPECT_TRUE(Help.Window()->isVisible());
        EXPECT_TRUE(Help.Window()->isWindow());
        EXPECT_EQ(Help.Window()->source(), QUrl(THelp::PageUrl));
        EXPECT_TRUE(Help.Window()->toPlainText().contains("Communication setup"));
    }
}

TEST_F(HelpTest, FileTheViewerRefusesFallsBackToTheOwnPage) {
    const std::string chm = Dir.File("QyxCntHELPe.chm");
    ScratchDir::Write(chm, "ITSF");
    Help.SetHelpFile(chm);
    ViewerAnswers = false;
    Help.DisplayContents();
    // One recorded URL shows that the viewer was tried before the own page was opened.
    EXPECT_EQ(Opened.size(), 1u);
    ASSERT_NE(Help.Window(), nullptr);
    EXPECT_TRUE(Help.Window()->isVisible());
}

TEST_F(HelpTest, CloseAllClosesTheWindowAndTheNextCallShowsItAgain) {
    Help.CloseAll(); // nothing open yet
    EXPECT_EQ(Help.Window(), nullptr);
    Help.DisplayContents();
    QTextBrowser* window = Help.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "QYX Control Help");
    Help.CloseAll();
    EXPECT_FALSE(window->isVisible());
    Help.DisplayContents();
    // CloseAll only hides the window and keeps the object, which is why the old pointer may still
    // be used here.
    EXPECT_EQ(Help.Window(), window) << "one help window, reused";
    EXPECT_TRUE(window->isVisible());
    // A page followed by a link is replaced by the contents again.
    window->setSource(QUrl(QString(THelp::PageUrl) + "#log"));
    Help.DisplayContents();
    EXPECT_EQ(window->source(), QUrl(THelp::PageUrl));
}

TEST(HelpPage, IsEmbeddedAndItsContentsLinksLeadToItsSections) {
    THelp help; // registers the resource
    QFile page(":/help/index.html");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    for (const char* topic : {"Communication setup", "Monitor setup", "Display setup",
                              "Calibration", "QyxCnt.ini", "qysim", "Clear Hold-data"})
        EXPECT_TRUE(html.contains(topic)) << topic;

    QSet<QString> ids;
    // All ids are gathered before any link is checked, so the order of links and sections in the
    // page does not matter.
    const QRegularExpression idRe("id=\"([^\"]+)\"");
    for (auto it = idRe.globalMatch(html); it.hasNext();)
        ids.insert(it.next().captured(1));
    const QRegularExpression hrefRe("href=\"#([^\"]+)\"");
    int links = 0;
    for (auto it = hrefRe.globalMatch(html); it.hasNext(); ++links) {
        const QString target = it.next().captured(1);
        EXPECT_TRUE(ids.contains(target)) << target.toStdString();
    }
    // Without this a page that has no internal links, or writes them in a form the pattern misses,
    // would pass unchecked.
    EXPECT_GT(links, 0);
}

} // namespace
