// Recording from the main window's Log menu: the file it writes, the items' states, the caption,
// the folder kept in the settings file and the boxes when the file cannot be written.
#include "recording/RecordingMenu.h"
#include "app/Globals.h"
#include "app/MainForm.h"
#include "platform/Timer.h"
#include "tests/recording/RecordingSupport.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
const QString Caption = QStringLiteral(" QYX Control Ver 1.11 (1)");

class RecordingMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        W = std::make_unique<TSimMainWindow>();
        // Only the readings the test hands to the stream are recorded.
        Parts(W->Form()).Timer2->SetEnabled(false);
        Parts(W->Form()).Recording->AskFile = [this](QWidget*, const QString& folder) {
            Offered << folder;
            return Answer;
        };
    }
    void TearDown() override { W.reset(); }

    TMainForm& Form() { return W->Form(); }
    void Emit(const TReading& r) { Form().Readings().Emit(r); }
    bool Recording() const { return Parts(W->Form()).Recording->IsRecording(); }

    std::unique_ptr<TSimMainWindow> W;
    QString Answer;      // the file the save dialog picks; empty: cancelled
    QStringList Offered; // the folders the dialog was opened in
};
} // namespace

TEST_F(RecordingMenuTest, ScriptedRunGivesExactlyThisFile) {
    TFixedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const std::string path = W->Dir().File("run.csv");
    Answer = QString::fromStdString(path);
    EXPECT_FALSE(Parts(Form()).StopRecording1->isEnabled());
    Parts(Form()).RecordFile1->trigger();
    ASSERT_TRUE(Recording());
    EXPECT_TRUE(Parts(Form()).StopRecording1->isEnabled());
    EXPECT_TRUE(Parts(Form()).RecordFile1->isEnabled());
    EXPECT_EQ(Form().windowTitle(), Caption + QStringLiteral(" \u2013 recording run.csv"));

    // Values across the spring clock change, over range, data output off, the port lost and
    // back, a setup that changed distance and mode.
    const long long t0 = 1774745999950LL;
    using S = TReadingState;
    Emit(ReadingAt(t0, S::Value, 123, 1230, "1230V", 10, 0));
    Emit(ReadingAt(t0 + 100, S::Value, -12, -120, "-120V", 10, 0));
    Emit(ReadingAt(t0 + 200, S::OverRange, 32767, 0, "OVER RANGE", 10, 0));
    Emit(ReadingAt(t0 + 1200, S::NoDataOutput, 0, 0, "- - - ", 10, 0));
    Emit(ReadingAt(t0 + 2200, S::NoConnection, 0, 0, "- - - ", 10, 0));
    Emit(ReadingAt(t0 + 3250, S::Value, 5, 100, "100V", 20, 1));
    Parts(Form()).StopRecording1->trigger();
    Emit(ReadingAt(t0 + 3350, S::Value, 6, 120, "120V", 20, 1)); // not recorded any more

    EXPECT_FALSE(Recording());
    EXPECT_FALSE(Parts(Form()).StopRecording1->isEnabled());
    EXPECT_EQ(Form().windowTitle(), Caption);
    EXPECT_EQ(ReadFileBytes(path), "time,raw,volts,text,state,distance,mode\n"
                                   "2026-03-29T01:59:59.950+01:00,123,1230,1230V,value,10,0\n"
                                   "2026-03-29T03:00:00.050+02:00,-12,-120,-120V,value,10,0\n"
                                   "2026-03-29T03:00:00.150+02:00,32767,,OVER RANGE,over "
                                   "range,10,0\n"
                                   "2026-03-29T03:00:01.150+02:00,0,,\"- - - \",no data "
                                   "output,10,0\n"
                                   "2026-03-29T03:00:02.150+02:00,0,,\"- - - \",no "
                                   "connection,10,0\n"
                                   "2026-03-29T03:00:03.200+02:00,5,100,100V,value,20,1\n");
    EXPECT_TRUE(W->Boxes().Boxes.empty());
}

TEST_F(RecordingMenuTest, OnlyTheFolderIsKeptAndOfferedNextTime) {
    const std::string sub = W->Dir().File("runs");
    ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
    const std::string before = ReadFileBytes(W->Dir().File("QyxCnt.ini"));

    // Cancelled: nothing starts and nothing is stored.
    Parts(Form()).RecordFile1->trigger();
    EXPECT_FALSE(Recording());
    EXPECT_EQ(Form().windowTitle(), Caption);
    EXPECT_EQ(ReadFileBytes(W->Dir().File("QyxCnt.ini")), before);

    Answer = QString::fromStdString(sub + "/first.csv");
    Parts(Form()).RecordFile1->trigger();
    ASSERT_TRUE(Recording());
    // The other keys stay as they were; the folder goes to a section of its own.
    EXPECT_EQ(ReadFileBytes(W->Dir().File("QyxCnt.ini")), before + "[RECORD]\nDIR=" + sub + "\n");

    // A new recording while one runs ends the first and offers the kept folder.
    Answer = QString::fromStdString(sub + "/second.csv");
    Parts(Form()).RecordFile1->trigger();
    ASSERT_EQ(Offered.size(), 3);
    EXPECT_EQ(Offered[2], QString::fromStdString(sub));
    EXPECT_EQ(Form().windowTitle(), Caption + QStringLiteral(" \u2013 recording second.csv"));
    Emit(NthReading(0));
    Parts(Form()).StopRecording1->trigger();
    EXPECT_EQ(ReadFileBytes(sub + "/first.csv"), "time,raw,volts,text,state,distance,mode\n");
    bool whole = false;
    EXPECT_EQ(FileLines(sub + "/second.csv", &whole).size(), 2u);

    // A kept folder that is gone offers the home folder instead.
    ASSERT_EQ(::rename(sub.c_str(), (sub + "-moved").c_str()), 0);
    Answer.clear();
    Parts(Form()).RecordFile1->trigger();
    EXPECT_EQ(Offered.last(), QDir::homePath());
}

TEST_F(RecordingMenuTest, FileThatCannotBeCreatedIsReportedAndNothingStarts) {
    const std::string path = W->Dir().File("missing/run.csv");
    Answer = QString::fromStdString(path);
    Parts(Form()).RecordFile1->trigger();
    EXPECT_FALSE(Recording());
    EXPECT_FALSE(Parts(Form()).StopRecording1->isEnabled());
    EXPECT_EQ(Form().windowTitle(), Caption);
    ASSERT_EQ(W->Boxes().Boxes.size(), 1u);
    EXPECT_EQ(W->Boxes().Boxes[0].Text,
              QString::fromStdString("Cannot record to " + path + ": No such file or directory"));
    EXPECT_EQ(W->Boxes().Boxes[0].Icon, TMsgIcon::Error);
}

TEST_F(RecordingMenuTest, FullDiskStopsTheRecordingWithABoxAndAValidFile) {
    const std::string path = W->Dir().File("full.csv");
    Answer = QString::fromStdString(path);
    Parts(Form()).RecordFile1->trigger();
    ASSERT_TRUE(Recording());
    Emit(NthReading(0));

    // Room for a line and a half more: the limit falls inside the third line.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const rlim_t size = ReadFileBytes(path).size();
    rlimit tight{size + 100, old.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    int n = 1;
    for (; n < 20 && Recording(); ++n)
        Emit(NthReading(n));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(Recording());
    EXPECT_FALSE(Parts(Form()).StopRecording1->isEnabled());
    EXPECT_EQ(Form().windowTitle(), Caption);
    // The box comes once the reading has been handed on, not inside the stream.
    EXPECT_TRUE(W->Boxes().Boxes.empty());
    ASSERT_TRUE(WaitUntil([&] { return !W->Boxes().Boxes.empty(); }));
    ASSERT_EQ(W->Boxes().Boxes.size(), 1u);
    EXPECT_EQ(W->Boxes().Boxes[0].Text, QString::fromStdString("Recording stopped: cannot write " +
                                                               path + ": File too large"));
    EXPECT_EQ(W->Boxes().Boxes[0].Icon, TMsgIcon::Error);

    bool whole = false;
    const auto lines = FileLines(path, &whole);
    EXPECT_TRUE(whole) << "a cut-off line at the end";
    EXPECT_EQ(int(lines.size()), n); // the header and every reading before the failing one
    EXPECT_LE(ReadFileBytes(path).size(), size + 100);
}

TEST_F(RecordingMenuTest, ClosingTheWindowEndsTheRecording) {
    const std::string path = W->Dir().File("closed.csv");
    Answer = QString::fromStdString(path);
    Parts(Form()).RecordFile1->trigger();
    Emit(NthReading(0));
    W->Close();
    EXPECT_FALSE(Recording());
    Emit(NthReading(1));
    bool whole = false;
    const auto lines = FileLines(path, &whole);
    EXPECT_TRUE(whole);
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(RecordingMenuTest, RecordingIntoAnOldFileKeepsNothingOfIt) {
    TFixedZone zone("UTC0");
    const std::string path = W->Dir().File("again.csv");
    // Longer than either recording below: none of its bytes may be left behind at the end.
    WriteFileBytes(path, std::string(8192, 'o') + "\n");
    Answer = QString::fromStdString(path);
    // The second recording goes into the first one's file and is the shorter of the two.
    for (const int readings : {3, 1}) {
        Parts(Form()).RecordFile1->trigger();
        ASSERT_TRUE(Recording());
        std::string expected = "time,raw,volts,text,state,distance,mode\n";
        for (int i = 0; i < readings; ++i) {
            Emit(NthReading(i));
            expected += TCsvFormat().Line(NthReading(i));
        }
        Parts(Form()).StopRecording1->trigger();
        EXPECT_EQ(ReadFileBytes(path), expected) << readings << " readings";
    }
}

TEST_F(RecordingMenuTest, RecordingGoesOnThroughEverySetup) {
    const std::string path = W->Dir().File("setups.csv");
    Answer = QString::fromStdString(path);
    Parts(Form()).RecordFile1->trigger();
    ASSERT_TRUE(Recording());
    Parts(W->Form()).Timer2->SetEnabled(true); // the setups run with the polling cycle as in use
    ASSERT_TRUE(W->WaitSettingsRead());

    const struct {
        void (TMainForm::*open)();
        const char* name;
    } setups[] = {{&TMainForm::N5Click, "Communication setup"},
                  {&TMainForm::N6Click, "Monitor setup"},
                  {&TMainForm::Show2Click, "Display setup"}};
    int n = 0;
    for (const auto& setup : setups) {
        // A reading arrives while the dialog is up; then the operator cancels it.
        bool emitted = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || emitted)
                return;
            emitted = true;
            Emit(NthReading(n++));
            dialog->reject();
        });
        poll.start(5);
        (Form().*setup.open)();
        poll.stop();
        EXPECT_TRUE(emitted) << setup.name;
        EXPECT_TRUE(Recording()) << setup.name;
        Emit(NthReading(n++));
    }
    Parts(Form()).StopRecording1->trigger();
    bool whole = false;
    const auto lines = FileLines(path, &whole);
    EXPECT_TRUE(whole);
    // The polling cycle's own readings may come between the test's: each of these, in order.
    std::size_t at = 1;
    for (int i = 0; i < n; ++i) {
        const std::string line = TCsvFormat().Line(NthReading(i));
        while (at < lines.size() && lines[at] + "\n" != line)
            ++at;
        EXPECT_LT(at, lines.size()) << "reading " << i << " not recorded";
        ++at;
    }
}
