// The log inside the program's real main window, reading the simulated sensor.
#include "app/MainForm.h"
#include "log/MeasurementLog.h"
#include "platform/Timer.h"
#include "sensor/MainDisplay.h"
#include "tests/support/SimMainWindow.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

TEST(LogMainWindow, StartLogsTheReadingTheMainWindowShows) {
    TSimMainWindow w;
    ASSERT_TRUE(w.WaitSettingsRead());
    TMainForm& form = w.Form();
    ASSERT_TRUE(WaitUntil([&] { return form.Display->Label1->text() != QStringLiteral("0V"); }));
    ASSERT_TRUE(form.N3->isEnabled());
    form.N3->trigger();
    TLogForm* log = form.Log->Form();
    const QString reading = form.Display->Label1->text();
    ASSERT_TRUE(log->isVisible());
    EXPECT_TRUE(form.Timer1->Enabled());
    const QString text = log->Memo1->toPlainText();
    EXPECT_TRUE(text.endsWith(QLatin1Char(' ') + reading + QLatin1Char('\n')))
        << text.toStdString();
    const QRect main = form.frameGeometry();
    EXPECT_EQ(log->frameGeometry().topLeft(), QPoint(main.left() + main.width(), main.top()));

    form.N8->trigger();
    // The unsaved log is let go when the fixture closes the program.
    w.Boxes().Answer = [](const TMessageRequest&) { return TMsgResult::No; };
}

TEST(LogMainWindow, ExitWithUnsavedLogAsksAndCancelKeepsTheProgramRunning) {
    TSimMainWindow w;
    TMainForm& form = w.Form();
    form.N3->trigger();
    w.Boxes().Answer = [](const TMessageRequest& r) {
        return r.Text == QStringLiteral("Save the log before exiting?") ? TMsgResult::Cancel
                                                                        : TMsgResult::Ok;
    };
    form.Q1->trigger();
    EXPECT_EQ(w.Boxes().Count(QStringLiteral("Save the log before exiting?")), 1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Timer1->Enabled());
    EXPECT_TRUE(form.Log->Form()->isVisible());

    // Answered No the second time: the program closes without saving.
    w.Boxes().Answer = [](const TMessageRequest&) { return TMsgResult::No; };
    form.Q1->trigger();
    EXPECT_EQ(w.Boxes().Count(QStringLiteral("Save the log before exiting?")), 2);
    EXPECT_FALSE(form.isVisible());
}

} // namespace
