// Leaving the program with log text that was never saved: the exit question and its answers,
// and no question where nothing would be lost.
#include "tests/log/LogFixture.h"

#include <QDir>
#include <optional>

namespace {

// None arms no driver at all. SaveFails accepts a path just as Save does; the failure comes from
// the path itself, which lies in a folder that does not exist.
enum class TDialog { None, Save, Cancel, SaveFails };

struct TExitCase {
    const char* name;
    bool running;      // the log still records while the question is asked
    TMsgResult answer; // to "Save the log before exiting?"
    TDialog dialog;    // what the operator does in the save dialog
    bool exits;        // ConfirmExit's result
};

// GoogleTest prints the parameter through this operator when a case fails; without it the struct
// would show up as raw bytes.
std::ostream& operator<<(std::ostream& os, const TExitCase& c) {
    return os << c.name;
}

class LogExit : public testing::TestWithParam<TExitCase> {};

TEST_P(LogExit, UnsavedTextIsOfferedForSaving) {
    const TExitCase& c = GetParam();
    TTempDir dir(false);
    TLogFixture f;
    // A minute is far longer than the test takes, so no timer tick adds a line between reading the
    // text and comparing it at the end. The running cases depend on this.
    f.Timer1->SetInterval(60000);
    TMessageBoxRecorder boxes;
    // A failed save brings up a second box with another caption. It gets Ok, so that the case's
    // answer goes to the exit question alone.
    boxes.Answer = [&](const TMessageRequest& r) {
        return r.Caption == QStringLiteral(" QYX Log") ? c.answer : TMsgResult::Ok;
    };
    f.N3->trigger();
    // The tick is called by hand, since the slowed timer will not deliver one in time.
    f.Log->LogTick();
    if (!c.running)
        f.N8->trigger();
    const TLogState state = c.running ? TLogState::Running : TLogState::Stopped;
    const QString text = f.Text();

    // The folder "missing" is not created, so writing below it must fail.
    const std::string path =
        c.dialog == TDialog::SaveFails ? dir.File("missing/exit.log") : dir.File("exit.log");
    // The driver has to be armed before ConfirmExit, which blocks while the save dialog is open.
    // It is optional because the class has no default constructor and some cases expect no dialog.
    std::optional<TSaveDialogDriver> dialog;
    if (c.dialog == TDialog::Cancel)
        dialog.emplace(TSaveDialogDriver::Cancel());
    else if (c.dialog != TDialog::None)
        dialog.emplace(TSaveDialogDriver::Accept(QString::fromStdString(path)));

    EXPECT_EQ(f.Log->ConfirmExit(), c.exits);

    // A fatal check, because front() on an empty list is undefined.
    ASSERT_GE(boxes.Boxes.size(), 1u);
    const TMessageRequest& box = boxes.Boxes.front();
    EXPECT_EQ(box.Text, QStringLiteral("Save the log before exiting?"));
    EXPECT_EQ(box.Caption, QStringLiteral(" QYX Log"));
    EXPECT_EQ(box.Buttons, TMsgButtons::YesNoCancel);
    EXPECT_EQ(box.Icon, TMsgIcon::Question);
    if (dialog) {
        EXPECT_TRUE(dialog->Seen());
    }
    if (c.dialog == TDialog::Save) {
        std::string want = text.toStdString();
        // The insertion pushes the line feed one place on, so the search resumes two places later,
        // behind both characters. For "a\nb" the feed is found at 1, the text becomes "a\r\nb" and
        // the search goes on at 3.
        for (size_t at = 0; (at = want.find('\n', at)) != std::string::npos; at += 2)
            want.insert(at, 1, '\r');
        EXPECT_EQ(ReadFileBytes(path), want);
    } else {
        // This holds for SaveFails too: the missing folder must not be created on the way.
        EXPECT_TRUE(QDir(QString::fromStdString(dir.Path())).isEmpty());
    }
    if (c.dialog == TDialog::SaveFails) {
        // The first box is the question, the second the report of the failed write, which has to
        // name the file.
        ASSERT_EQ(boxes.Boxes.size(), 2u);
        EXPECT_EQ(boxes.Boxes[1].Caption, QStringLiteral("QYX Control"));
        EXPECT_TRUE(boxes.Boxes[1].Text.contains(QString::fromStdString(path)));
    } else {
        EXPECT_EQ(boxes.Boxes.size(), 1u);
    }
    // Nothing of the log changes, whatever the answer: a refused exit goes on logging.
    EXPECT_TRUE(f.InState(state));
    EXPECT_EQ(f.Text(), text);
}

// Cancel here answers the exit question; TDialog::Cancel in the rows below is the save dialog
// being dismissed.
constexpr TMsgResult Yes = TMsgResult::Yes, No = TMsgResult::No, Cancel = TMsgResult::Cancel;

// Yes leads out only when the save succeeds: a cancelled dialog or a failed write keeps the
// program open. The row names become part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, LogExit,
    testing::Values(TExitCase{"Yes_Saved", false, Yes, TDialog::Save, true},
                    TExitCase{"Yes_SavedWhileRunning", true, Yes, TDialog::Save, true},
                    TExitCase{"Yes_DialogCancelled", false, Yes, TDialog::Cancel, false},
                    TExitCase{"Yes_SaveFails", false, Yes, TDialog::SaveFails, false},
                    TExitCase{"No_ExitsWithoutSaving", false, No, TDialog::None, true},
                    TExitCase{"Cancel_StaysStopped", false, Cancel, TDialog::None, false},
                    TExitCase{"Cancel_KeepsRecording", true, Cancel, TDialog::None, false}),
    [](const testing::TestParamInfo<TExitCase>& info) { return std::string(info.param.name); });

// Every box would be answered with Cancel, so an unwanted question shows up twice: ConfirmExit
// returns false and the box is recorded.
TEST(LogExit, NothingIsAskedWithAnEmptyLog) {
    TLogFixture f;
    TMessageBoxRecorder boxes(TMsgResult::Cancel);
    EXPECT_TRUE(f.Log->ConfirmExit()); // never started
    f.N3->trigger();
    f.N8->trigger();
    f.N10->trigger();
    EXPECT_TRUE(f.Log->ConfirmExit()); // cleared
    f.N3->trigger();
    f.N10->trigger();
    EXPECT_TRUE(f.Log->ConfirmExit()); // cleared while running
    EXPECT_TRUE(boxes.Boxes.empty());
}

// The recorder answers Cancel, which makes a true result from ConfirmExit proof that no question
// came up.
TEST(LogExit, NothingIsAskedOnceSavedUntilTheTextChanges) {
    TTempDir dir(false);
    TLogFixture f;
    TMessageBoxRecorder boxes(TMsgResult::Cancel);
    f.N3->trigger();
    f.N8->trigger();
    {
        auto dialog = TSaveDialogDriver::Accept(QString::fromStdString(dir.File("a.log")));
        f.Save1->trigger();
        ASSERT_TRUE(dialog.Seen());
    }
    EXPECT_TRUE(f.Log->ConfirmExit());
    // Closing the stopped log keeps its text, still saved.
    f.Close1->trigger();
    EXPECT_TRUE(f.Log->ConfirmExit());
    EXPECT_TRUE(boxes.Boxes.empty());

    // A new line, and typing, make it unsaved again.
    f.N3->trigger();
    f.N8->trigger();
    // Starting again wrote a new line behind the saved text, so the question returns and its
    // Cancel refuses the exit.
    EXPECT_FALSE(f.Log->ConfirmExit());
    // One box in total: the two calls after the save added none.
    EXPECT_EQ(boxes.Boxes.size(), 1u);
}

TEST(LogExit, TypedTextCountsAsUnsaved) {
    TTempDir dir(false);
    TLogFixture f;
    TMessageBoxRecorder boxes(TMsgResult::Cancel);
    f.N3->trigger();
    f.N8->trigger();
    {
        auto dialog = TSaveDialogDriver::Accept(QString::fromStdString(dir.File("b.log")));
        f.Save1->trigger();
        ASSERT_TRUE(dialog.Seen());
    }
    // The remark goes straight into the text control without a call to the log, so the unsaved
    // state has to follow the control's own text.
    f.Memo()->insertPlainText(QStringLiteral("remark"));
    EXPECT_FALSE(f.Log->ConfirmExit());
    EXPECT_EQ(boxes.Boxes.size(), 1u);
}

} // namespace
