// The reply reader and the queries on a real port: what goes out, which lines are taken, and
// how a wait ends (line, timeout, closing, no data).
#include "LinkOnPty.h"

#include <QElapsedTimer>
#include <QTimer>
#include <ctime>

namespace {
const QString NoReply = QStringLiteral("No responce from QY Sensor    ");

using ReplyReaderTest = LinkOnPty;

TEST_F(ReplyReaderTest, QueriesSendTheirFrameAndParseTheReply) {
    struct Case {
        char letter;
        const char* frame;
        const char* reply;
        int16_t value;
    };
    const Case cases[] = {
        {'d', "d\r", "d 25\r\n", 25},     {'d', "d\r", "d=7\r", 7},
        {'a', "a\r", "a -125\r\n", -125}, {'a', "a\r", "a 12-5\r\n", 1205},
        {'b', "b\r", "b -300\r\n", -300}, {'v', "v\r", "v 12\r\n", 1},
        {'u', "u\r", "u\r", 0},           {'e', "e\r", "e 1\r\n", 1},
        {'t', "t\r", "t 1\r\n", 1},
    };
    for (const auto& c : cases) {
        int16_t field = -77;
        SendLater(30, c.reply);
        EXPECT_EQ(Link->Query(c.letter, field), TReply::Ok) << c.reply;
        EXPECT_EQ(field, c.value) << c.reply;
        EXPECT_EQ(Received(), c.frame);
    }
    EXPECT_TRUE(Boxes->Boxes.empty());
}

TEST_F(ReplyReaderTest, OtherLinesBeforeTheReplyAreSkipped) {
    int16_t field = 0;
    // A data line, an empty line, another letter, a bare CR: all skipped.
    SendLater(30, "123\r\n\r\nx 5\r\n\rd 42\r\n");
    EXPECT_EQ(Link->Query('d', field), TReply::Ok);
    EXPECT_EQ(field, 42);
}

TEST_F(ReplyReaderTest, LetterOnlyReplyAfterASkippedLineReadsNoStaleDigit) {
    int16_t field = -1;
    // The skipped line leaves '7' at byte 2 of the buffer; the letter-only reply must not
    // pick it up.
    SendLater(30, "987\r\nu\r");
    EXPECT_EQ(Link->Query('u', field), TReply::Ok);
    EXPECT_EQ(field, 0);
}

TEST_F(ReplyReaderTest, LineFeedsAreDroppedWhereverTheyStand) {
    int16_t field = 0;
    SendLater(30, "\nd\n 2\n5\n\r\n");
    EXPECT_EQ(Link->Query('d', field), TReply::Ok);
    EXPECT_EQ(field, 25);
}

TEST_F(ReplyReaderTest, EveryByteInAChunkOfItsOwn) {
    int16_t field = 0;
    QTimer::singleShot(20, [this] { SendSplit("9\r\nd 31\r\n"); });
    EXPECT_EQ(Link->Query('d', field), TReply::Ok);
    EXPECT_EQ(field, 31);
}

TEST_F(ReplyReaderTest, ALineOfFifteenCharactersIsNotAFailure) {
    SendLater(20, "123456789012345\r");
    const TLineResult r = Link->ReadReplyLine(1);
    ASSERT_TRUE(r.IsLine());
    EXPECT_EQ(r.length, 15);
}

TEST_F(ReplyReaderTest, NoDataAtOnceWhenDataOutputIsOffButRepliesStillWait) {
    Settings.FDataOutput = 0;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Link->ReadReplyLine(0).kind, TLineResult::NoData);
    EXPECT_LT(clock.elapsed(), 1000);
    // Index 1 waits for its line even with data output off.
    SendLater(300, "t 0\r\n");
    const TLineResult r = Link->ReadReplyLine(1);
    ASSERT_TRUE(r.IsLine());
    EXPECT_EQ(LineText(1, r.length), "t 0");
}

TEST_F(ReplyReaderTest, SilentSensorTimesOutAfterFourTicksWithOneMessage) {
    int16_t field = 33;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Link->Query('d', field), TReply::Failed);
    EXPECT_GE(clock.elapsed(), 3000);
    EXPECT_EQ(field, 33);
    ASSERT_EQ(Boxes->Boxes.size(), 1u);
    EXPECT_EQ(Boxes->Boxes[0].Text, NoReply);
    EXPECT_EQ(Boxes->Boxes[0].Caption, QStringLiteral("Communication error"));
    EXPECT_EQ(Boxes->Boxes[0].Icon, TMsgIcon::Error);
    EXPECT_FALSE(Timer3->Enabled());
    EXPECT_EQ(Link->WaitState(), TWaitState::Idle);
}

TEST_F(ReplyReaderTest, TheNoReplyHandlerRunsOnceInsideTheWaitThatGaveUp) {
    Timer3->SetInterval(50); // four ticks: a short wait
    int calls = 0;
    bool insideTheWait = false;
    Link->SetNoReplyHandler([&] {
        ++calls;
        insideTheWait = Link->Waiting();
    });
    EXPECT_EQ(Link->ReadReplyLine(1).kind, TLineResult::Failed);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(insideTheWait);
    EXPECT_TRUE(Boxes->Boxes.empty()) << "the link itself shows nothing";
    // With no handler a wait that gives up just fails.
    Link->SetNoReplyHandler(nullptr);
    EXPECT_EQ(Link->ReadReplyLine(1).kind, TLineResult::Failed);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Boxes->Boxes.empty());
}

TEST_F(ReplyReaderTest, DebugModeRemovesTheTimeLimit) {
    for (int mode : {1, 2}) {
        Debug = mode;
        SendLater(5000, "d 9\r\n");
        int16_t field = 0;
        EXPECT_EQ(Link->Query('d', field), TReply::Ok) << mode;
        EXPECT_EQ(field, 9);
        EXPECT_TRUE(Boxes->Boxes.empty()) << mode;
        if (HasFailure())
            return;
    }
}

TEST_F(ReplyReaderTest, DebugModeTwoStopsTheCountdownAtItsFirstTick) {
    Debug = 2;
    SendLater(1500, "x\r");
    // Within the wait Timer3 ticks once (after 1 s) and stops itself.
    EXPECT_TRUE(Link->ReadReplyLine(1).IsLine());
    Timer3->SetEnabled(true);
    Pump(1100);
    EXPECT_FALSE(Timer3->Enabled());
}

TEST_F(ReplyReaderTest, ClosingEndsAWaitWithoutMessage) {
    QTimer::singleShot(200, [this] { Link->BeginClosing(); });
    EXPECT_EQ(Link->ReadReplyLine(1).kind, TLineResult::Failed);
    EXPECT_TRUE(Boxes->Boxes.empty());
    // Closing stays in force so that a wait around this one ends too.
    EXPECT_EQ(Link->WaitState(), TWaitState::Closing);
    EXPECT_EQ(Link->ReadReplyLine(1).kind, TLineResult::Failed);
}

TEST_F(ReplyReaderTest, NestedWaitLeavesTheOuterWaitWithATimeLimit) {
    bool innerDone = false;
    QTimer::singleShot(300, [&] {
        SendLater(50, "inner\r");
        innerDone = Link->ReadReplyLine(1).IsLine();
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Link->ReadReplyLine(0).kind, TLineResult::Failed);
    EXPECT_TRUE(innerDone);
    EXPECT_EQ(Boxes->Count(NoReply), 1);
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST_F(ReplyReaderTest, SendFrameDropsWhatCameBefore) {
    Send("d 11\r\n");
    Pump(250); // moved into the working text
    int16_t field = 0;
    SendLater(50, "d 22\r\n");
    EXPECT_EQ(Link->Query('d', field), TReply::Ok);
    EXPECT_EQ(field, 22);
}

TEST_F(ReplyReaderTest, CalibrateAndResetLeaveTheReceivedTextAlone) {
    Send("77\r");
    Pump(250);
    Link->SendCalibrate();
    Link->SendReset();
    EXPECT_EQ(Received(), "z\rr\r");
    const TLineResult r = Link->ReadReplyLine(0);
    ASSERT_TRUE(r.IsLine());
    EXPECT_EQ(LineText(0, r.length), "77");
}

TEST_F(ReplyReaderTest, AWaitCostsNoProcessorTime) {
    Debug = 1;
    SendLater(2000, "x\r");
    const std::clock_t before = std::clock();
    EXPECT_TRUE(Link->ReadReplyLine(1).IsLine());
    const double cpu = double(std::clock() - before) / CLOCKS_PER_SEC;
    // A spinning wait burns the whole 2 s; a blocking one a few milliseconds.
    EXPECT_LT(cpu, 0.5);
}
} // namespace
