// The log inside the program's real main window, reading the simulated sensor.
#include "app/MainForm.h"
#include "display/MainDisplay.h"
#include "log/MeasurementLog.h"
#include "platform/Timer.h"
#include "sensor/SensorLink.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"

#include <QAction>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(LogMainWindow, StartLogsTheReadingTheMainWindowShows) {
    TSimMainWindow w;
    ASSERT_TRUE(w.WaitSettingsRead());
    TMainForm& form = w.Form();
    ASSERT_TRUE(
        WaitUntil([&] { return Parts(form).Display->Label1->text() != QStringLiteral("0V"); }));
    ASSERT_TRUE(Parts(form).N3->isEnabled());
    Parts(form).N3->trigger();
    TLogForm* log = Parts(form).Log->Form();
    // Taken right after the start with no wait in between, so that a later reading does not
    // replace the one just logged.
    const QString reading = Parts(form).Display->Label1->text();
    ASSERT_TRUE(log->isVisible());
    EXPECT_TRUE(Parts(form).Timer1->Enabled());
    const QString text = log->Memo1->toPlainText();
    // The blank in front of the reading matters: without it a label of "20V" would also match a
    // line ending in "420V".
    EXPECT_TRUE(text.endsWith(QLatin1Char(' ') + reading + QLatin1Char('\n')))
        << text.toStdString();
    const QRect main = form.frameGeometry();
    // Left plus width is used because QRect::right() is one less: left 100 and width 400 give 500,
    // while right() gives 499.
    EXPECT_EQ(log->frameGeometry().topLeft(), QPoint(main.left() + main.width(), main.top()));

    Parts(form).N8->trigger();
    // The unsaved log is let go when the fixture closes the program.
    w.Boxes().Answer = [](const TMessageRequest&) { return TMsgResult::No; };
}

// The log's last line, without its time of day.
QString LastLineReading(TMainForm& form) {
    // From "12:00:00 0V\n12:00:01 420V\n" the final break is dropped, then the last line is taken,
    // then what follows its first blank: "420V". With a single line lastIndexOf gives -1, so the
    // cut starts at 0 and the line is kept whole.
    QString text = Parts(form).Log->Form()->Memo1->toPlainText();
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const QString line = text.mid(text.lastIndexOf(QLatin1Char('\n')) + 1);
    return line.mid(line.indexOf(QLatin1Char(' ')) + 1);
}

TEST(LogMainWindow, ALineMadeInsideAPollingWaitSaysWhatTheWindowShows) {
    TSimMainWindow w;
    TMainForm& form = w.Form();
    ASSERT_TRUE(w.WaitSettingsRead());
    w.Sim().SetReadings({"42"});
    // The first value must be on show before the simulated one changes, so that the label can only
    // hold the old or the new reading below.
    ASSERT_TRUE(w.WaitReading("420V"));
    Parts(form).N3->trigger();
    Parts(form).N8->trigger(); // the lines below are made here, not by the log timer
    w.Sim().SetReadings({"43"});
    // A log line made while a polling tick waits for its line, as the log timer may.
    int lines = 0;
    QStringList logged, shown;
    // Declared after the counters and lists its handler refers to, so it is destroyed before them.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // Passes only while the link waits and Timer2 is off, the moment inside a polling tick
        // that this test is after; it also stops at three lines.
        if (lines >= 3 || !Parts(form).Link->Waiting() || Parts(form).Timer2->Enabled())
            return;
        ++lines;
        // The line is logged and both texts are read within one handler call, so logged and shown
        // describe the same moment.
        Parts(form).Log->LogTick();
        logged << LastLineReading(form);
        shown << Parts(form).Display->Label1->text();
    });
    probe.start(1);
    ASSERT_TRUE(WaitUntil([&] { return lines >= 3; }, 10000));
    probe.stop();
    // Compared pair by pair: the change from 420V to 430V may fall between two samples, but never
    // between a line and its label.
    EXPECT_EQ(logged, shown);
    for (const QString& l : logged)
        EXPECT_TRUE(l == "420V" || l == "430V") << l.toStdString();
    w.Boxes().Answer = [](const TMessageRequest&) { return TMsgResult::No; };
}

TEST(LogMainWindow, BeforeAnyReadingTheLineSaysTheInitialText) {
    qysim::Options o;
    // With the simulated sensor silent no reading replaces the label's first text, so there is
    // none to wait for.
    o.silent = true;
    TSimMainWindow w(o);
    w.Boxes().Answer = [](const TMessageRequest&) { return TMsgResult::No; };
    TMainForm& form = w.Form();
    Parts(form).N3->trigger();
    EXPECT_EQ(LastLineReading(form), "0V");
}

TEST(LogMainWindow, WithTheSensorsDataOutputOffTheLineSaysSoBlanksIncluded) {
    qysim::Options o;
    o.initial.dataOutput = 0;
    TSimMainWindow w(o);
    w.Boxes().Answer = [](const TMessageRequest&) { return TMsgResult::No; };
    TMainForm& form = w.Form();
    // The label starts with "0V", so starting the log without this wait could record that instead.
    ASSERT_TRUE(w.WaitReading("- - - "));
    Parts(form).N3->trigger();
    EXPECT_EQ(LastLineReading(form), "- - - ");
}

TEST(LogMainWindow, ExitWithUnsavedLogAsksAndCancelKeepsTheProgramRunning) {
    TSimMainWindow w;
    TMainForm& form = w.Form();
    Parts(form).N3->trigger();
    // Only the exact question is answered with Cancel; another box would get Ok and not count
    // below.
    w.Boxes().Answer = [](const TMessageRequest& r) {
        return r.Text == QStringLiteral("Save the log before exiting?") ? TMsgResult::Cancel
                                                                        : TMsgResult::Ok;
    };
    Parts(form).Q1->trigger();
    EXPECT_EQ(w.Boxes().Count(QStringLiteral("Save the log before exiting?")), 1);
    EXPECT_TRUE(form.isVisible());
    // Cancel must leave the log running too, not just the window open.
    EXPECT_TRUE(Parts(form).Timer1->Enabled());
    EXPECT_TRUE(Parts(form).Log->Form()->isVisible());

    // Answered No the second time: the program closes without saving.
    w.Boxes().Answer = [](const TMessageRequest&) { return TMsgResult::No; };
    Parts(form).Q1->trigger();
    // The count runs on from the first exit: one question then and one now make 2.
    EXPECT_EQ(w.Boxes().Count(QStringLiteral("Save the log before exiting?")), 2);
    EXPECT_FALSE(form.isVisible());
}

} // namespace
