// The main menu's shortcuts while the log window has the focus: Ctrl+S, Ctrl+X and Ctrl+D run
// their setup commands, Ctrl+C and Ctrl+F are taken without effect; none of them edits the log.
#include "tests/log/LogFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest/QTest>

namespace {

struct TShortcut {
    const char* name;
    Qt::Key key;
    int n5, n6, show2; // how often each setup command ran
};

std::ostream& operator<<(std::ostream& os, const TShortcut& c) {
    return os << c.name;
}

class LogShortcut : public testing::TestWithParam<TShortcut> {};

// A visible log with its whole text selected in a focused Memo1, the clipboard holding a mark.
void Prepare(TLogFixture& f) {
    f.N3->trigger();
    f.Log->LogTick();
    f.N8->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.Form()));
    f.Memo()->setFocus();
    f.Memo()->selectAll();
    ASSERT_TRUE(f.Memo()->HasSelection());
    QGuiApplication::clipboard()->setText(QStringLiteral("clipboard mark"));
}

TEST_P(LogShortcut, ActsAsTheMainMenuWouldAndLeavesTheTextAlone) {
    const TShortcut& s = GetParam();
    TLogFixture f;
    Prepare(f);
    const QString text = f.Text();

    // Through the window, as a key press from the keyboard arrives.
    QTest::keyClick(f.Form()->windowHandle(), s.key, Qt::ControlModifier);
    QCoreApplication::processEvents();

    EXPECT_EQ(f.N5Count, s.n5);
    EXPECT_EQ(f.N6Count, s.n6);
    EXPECT_EQ(f.Show2Count, s.show2);
    EXPECT_EQ(f.Text(), text);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("clipboard mark"));
}

INSTANTIATE_TEST_SUITE_P(Keys, LogShortcut,
                         testing::Values(TShortcut{"CtrlS_CommunicationSetup", Qt::Key_S, 1, 0, 0},
                                         TShortcut{"CtrlX_MonitorSetupNotCut", Qt::Key_X, 0, 1, 0},
                                         TShortcut{"CtrlD_DisplaySetup", Qt::Key_D, 0, 0, 1},
                                         TShortcut{"CtrlC_NoCopy", Qt::Key_C, 0, 0, 0},
                                         TShortcut{"CtrlF_Nothing", Qt::Key_F, 0, 0, 0}),
                         [](const testing::TestParamInfo<TShortcut>& info) {
                             return std::string(info.param.name);
                         });

TEST(LogShortcut, DisabledCommandDoesNotRunAndStillDoesNotCut) {
    TLogFixture f;
    Prepare(f);
    const QString text = f.Text();
    f.N6->setEnabled(false);
    QTest::keyClick(f.Form()->windowHandle(), Qt::Key_X, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.N6Count, 0);
    EXPECT_EQ(f.Text(), text);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("clipboard mark"));
}

TEST(LogShortcut, OtherKeysStillEditTheLog) {
    TLogFixture f;
    Prepare(f);
    // Ctrl+V pastes over the selection, plain keys type.
    QTest::keyClick(f.Form()->windowHandle(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(f.Form()->windowHandle(), Qt::Key_A);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.Text(), QStringLiteral("clipboard marka"));
}

} // namespace
