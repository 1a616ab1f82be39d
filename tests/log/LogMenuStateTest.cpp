// The Log menu as a state machine: every (state, command) pair of the menu's table, driven
// through the menu actions and the window's close, checked against the table's menu items,
// timer, window and text.
#include "tests/log/LogFixture.h"

#include <optional>

namespace {

// Each table row is one run of a parameterised test. Reach puts a fresh fixture into the row's
// starting state, RunCommand issues the command once, and the body compares state, text, message
// box and save dialog with the row. The text is compared with a snapshot taken between those two
// steps, so what Reach logged is the baseline. Separate tests after the table look at the window's
// build and size, and at logging that goes on after a refused close or a restart.
enum class TCmd { Start, Stop, Clear, SaveCancelled, Close, CloseButton };

// The result also becomes part of a test name, where googletest takes only letters, digits and
// underscores, so a new command needs its own case here rather than the "?" fallback.
const char* CmdName(TCmd cmd) {
    switch (cmd) {
    case TCmd::Start:
        return "Start";
    case TCmd::Stop:
        return "Stop";
    case TCmd::Clear:
        return "Clear";
    case TCmd::SaveCancelled:
        return "SaveCancelled";
    case TCmd::Close:
        return "Close";
    case TCmd::CloseButton:
        return "CloseButton";
    }
    return "?";
}

// Measured against the text just before the command, not against an empty log: clearing an already
// cleared log counts as Kept, because it was empty before and stays so.
enum class TText { Kept, Emptied, OneLineMore };

struct TTransition {
    TLogState from;
    TCmd command;
    TMsgResult answer; // to the close query, when one comes
    TLogState to;
    TText text;
    bool asked; // the close query's question was shown
};

// Googletest prints the row with this when a check fails, for example "Running + Close -> Idle";
// without it the parameter would show up as raw bytes.
std::ostream& operator<<(std::ostream& os, const TTransition& t) {
    return os << StateName(t.from) << " + " << CmdName(t.command) << " -> " << StateName(t.to);
}

// A disabled QAction ignores trigger(), so rows for disabled commands take the same path as the
// enabled ones. CloseButton bypasses the menu action and closes the form directly, so the action's
// enabled state has no say in it.
void RunCommand(TLogFixture& f, TCmd cmd) {
    switch (cmd) {
    case TCmd::Start:
        f.N3->trigger();
        break;
    case TCmd::Stop:
        f.N8->trigger();
        break;
    case TCmd::Clear:
        f.N10->trigger();
        break;
    case TCmd::SaveCancelled:
        f.Save1->trigger();
        break;
    case TCmd::Close:
        f.Close1->trigger();
        break;
    case TCmd::CloseButton:
        f.Form()->close(); // what the title bar's close button does
        break;
    }
}

// Brings a fresh log into state with two logged lines where the state has text.
void Reach(TLogFixture& f, TLogState state) {
    if (state == TLogState::Idle)
        return;
    f.N3->trigger();
    // The value is set after the start has logged its first line, so only the tick's line carries
    // -120V. It stays shown, and a later start from Stopped or Cleared logs it again.
    f.Show(QStringLiteral("-120V"));
    f.Log->LogTick();
    if (state == TLogState::Running)
        return;
    f.N8->trigger();
    if (state == TLogState::Cleared)
        f.N10->trigger();
}

class LogMenuTransition : public testing::TestWithParam<TTransition> {};

TEST_P(LogMenuTransition, FollowsTheStateTable) {
    const TTransition& t = GetParam();
    TLogFixture f;
    f.Timer1->SetInterval(60000); // no tick of its own may change the text under the check
    TMessageBoxRecorder boxes;
    boxes.Answer = [&](const TMessageRequest&) { return t.answer; };

    Reach(f, t.from);
    ASSERT_TRUE(f.InState(t.from));
    const QString before = f.Text();

    std::optional<TSaveDialogDriver> dialog;
    // The driver has to exist before the command opens the dialog, and it outlives the command so
    // that Seen() can be asked afterwards.
    if (t.command == TCmd::SaveCancelled)
        dialog.emplace(TSaveDialogDriver::Cancel());
    RunCommand(f, t.command);

    EXPECT_TRUE(f.InState(t.to));
    switch (t.text) {
    case TText::Kept:
        EXPECT_EQ(f.Text(), before);
        break;
    case TText::Emptied:
        EXPECT_EQ(f.Text(), QString());
        break;
    case TText::OneLineMore: {
        ASSERT_TRUE(f.Text().startsWith(before)) << f.Text().toStdString();
        const QString added = f.Text().mid(before.size());
        // One line break in the added text, and that one at its end, means exactly one whole line
        // was added.
        EXPECT_EQ(added.count(QLatin1Char('\n')), 1) << added.toStdString();
        // A start from Idle comes before any Show, hence the second accepted ending. The leading
        // space matters: a bare "0V" would also match the end of "-120V".
        EXPECT_TRUE(added.endsWith(QStringLiteral(" -120V\n")) ||
                    added.endsWith(QStringLiteral(" 0V\n")))
            << added.toStdString();
        break;
    }
    }
    // Stops here on a wrong count, so that front() below never reads an empty list.
    ASSERT_EQ(boxes.Boxes.size(), t.asked ? 1u : 0u);
    if (t.asked) {
        const TMessageRequest& box = boxes.Boxes.front();
        EXPECT_EQ(box.Text, QStringLiteral("It is recording now. May it be stopped?    "));
        EXPECT_EQ(box.Caption, QStringLiteral(" 停止確認"));
        EXPECT_EQ(box.Buttons, TMsgButtons::YesNo);
        EXPECT_EQ(box.Icon, TMsgIcon::Information);
    }
    if (dialog) {
        // Only a stopped log opens the dialog; in the other states the driver waits and must see
        // nothing.
        EXPECT_EQ(dialog->Seen(), t.from == TLogState::Stopped);
    }
}

using S = TLogState;
using C = TCmd;
constexpr TMsgResult Yes = TMsgResult::Yes, No = TMsgResult::No;

// The answer counts only where a question is asked. Stopped and Cleared are closed with No and
// still reach Idle, so a close that wrongly asked would fail on the state as well as on the box
// count.
INSTANTIATE_TEST_SUITE_P(
    Table, LogMenuTransition,
    testing::Values(
        // The transitions of the table.
        TTransition{S::Idle, C::Start, Yes, S::Running, TText::OneLineMore, false},
        TTransition{S::Running, C::Stop, Yes, S::Stopped, TText::Kept, false},
        TTransition{S::Running, C::Clear, Yes, S::Running, TText::Emptied, false},
        TTransition{S::Running, C::Close, No, S::Running, TText::Kept, true},
        TTransition{S::Running, C::CloseButton, No, S::Running, TText::Kept, true},
        TTransition{S::Running, C::Close, Yes, S::Idle, TText::Emptied, true},
        TTransition{S::Running, C::CloseButton, Yes, S::Idle, TText::Emptied, true},
        TTransition{S::Stopped, C::Start, Yes, S::Running, TText::OneLineMore, false},
        TTransition{S::Stopped, C::Clear, Yes, S::Cleared, TText::Emptied, false},
        TTransition{S::Stopped, C::SaveCancelled, Yes, S::Stopped, TText::Kept, false},
        TTransition{S::Stopped, C::Close, No, S::Idle, TText::Kept, false},
        TTransition{S::Stopped, C::CloseButton, No, S::Idle, TText::Kept, false},
        TTransition{S::Cleared, C::Start, Yes, S::Running, TText::OneLineMore, false},
        TTransition{S::Cleared, C::Clear, Yes, S::Cleared, TText::Kept, false},
        TTransition{S::Cleared, C::Close, No, S::Idle, TText::Kept, false},
        TTransition{S::Cleared, C::CloseButton, No, S::Idle, TText::Kept, false},
        // Commands the state leaves disabled change nothing.
        TTransition{S::Idle, C::Stop, Yes, S::Idle, TText::Kept, false},
        TTransition{S::Idle, C::Clear, Yes, S::Idle, TText::Kept, false},
        TTransition{S::Idle, C::SaveCancelled, Yes, S::Idle, TText::Kept, false},
        TTransition{S::Idle, C::Close, Yes, S::Idle, TText::Kept, false},
        TTransition{S::Running, C::Start, Yes, S::Running, TText::Kept, false},
        TTransition{S::Running, C::SaveCancelled, Yes, S::Running, TText::Kept, false},
        TTransition{S::Stopped, C::Stop, Yes, S::Stopped, TText::Kept, false},
        TTransition{S::Cleared, C::SaveCancelled, Yes, S::Cleared, TText::Kept, false}),
    [](const testing::TestParamInfo<TTransition>& info) {
        const TTransition& t = info.param;
        std::string name = std::string(StateName(t.from)) + "_" + CmdName(t.command);
        // Running with Close stands in the table twice and test names must be unique, so the
        // answer tells them apart: Running_Close_Yes and Running_Close_No.
        if (t.asked)
            name += t.answer == TMsgResult::Yes ? "_Yes" : "_No";
        return name;
    });

TEST(LogMenu, StartsIdleWithTheWindowBuiltAsTheLogWindow) {
    TLogFixture f;
    EXPECT_TRUE(f.InState(TLogState::Idle));
    TLogForm* form = f.Form();
    // A widget with a parent is a window of its own only if its flags say so; the parent still
    // owns it.
    EXPECT_TRUE(form->isWindow());
    EXPECT_EQ(form->parentWidget(), &f.Main);
    EXPECT_EQ(form->windowTitle(), QStringLiteral(" QYX Log"));
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(form->font().pixelSize(), 12);
    TLogMemo* memo = f.Memo();
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(memo->toPlainText().isEmpty());
}

TEST(LogMenu, ShownWindowHasTheOuterSizeAndTheMemoFillsIt) {
    TLogFixture f;
    f.N3->trigger();
    ASSERT_TRUE(WaitUntil([&] { return f.Form()->isVisible(); }));
    // frameGeometry() counts the title bar and borders, while rect() and size() below cover only
    // the area inside them.
    const QRect frame = f.Form()->frameGeometry();
    EXPECT_EQ(frame.size(), QSize(TLogForm::OuterWidth, TLogForm::OuterHeight));
    EXPECT_EQ(f.Memo()->geometry(), f.Form()->rect());
    // The frame is sizeable.
    f.Form()->resize(300, 200);
    EXPECT_EQ(f.Form()->size(), QSize(300, 200));
    EXPECT_EQ(f.Memo()->size(), QSize(300, 200));
}

TEST(LogMenu, ClosingWhileRecordingAndAnsweringNoKeepsLogging) {
    TLogFixture f;
    f.Timer1->SetInterval(50);
    TMessageBoxRecorder boxes(TMsgResult::No);
    f.N3->trigger();
    f.Close1->trigger();
    ASSERT_TRUE(f.InState(TLogState::Running));
    // Lines keep coming after the refusal.
    EXPECT_TRUE(WaitUntil([&] { return f.Lines().size() >= 3; }));
    // The ticks after the refusal must not bring the question up again.
    EXPECT_EQ(boxes.Boxes.size(), 1u);
}

TEST(LogMenu, ClosedStoppedLogShowsItsTextAgainAndAppendsToIt) {
    TLogFixture f;
    TMessageBoxRecorder boxes;
    f.N3->trigger();
    f.Log->LogTick();
    f.N8->trigger();
    const QString kept = f.Text();
    f.Close1->trigger();
    ASSERT_TRUE(f.InState(TLogState::Idle));
    f.Show(QStringLiteral("OVER RANGE"));
    f.N3->trigger();
    ASSERT_TRUE(f.InState(TLogState::Running));
    ASSERT_TRUE(f.Text().startsWith(kept));
    // Two lines were kept, one from the start and one from the tick, and the restart adds the
    // third at once with the value shown just before it.
    ASSERT_EQ(f.Lines().size(), 3);
    EXPECT_TRUE(f.Lines().last().endsWith(QStringLiteral(" OVER RANGE")));
    EXPECT_TRUE(boxes.Boxes.empty());
}

} // namespace
