// What the reader makes of damaged, over-long and piled-up lines on a real port: a line cut by
// a zero byte is void, an over-long one is read as if it had not come, the reading wait takes
// the newest data line, and the bounds on the unread text keep the line a wait needs.
#include "LinkOnPty.h"
#include "sensor/SensorLinkLines.h"

#include <QEventLoop>
#include <QTimer>
#include <vector>

namespace {
const QString NoReply = QStringLiteral("No responce from QY Sensor    ");
using ReceivedLinesTest = LinkOnPty;

std::string Bytes(const char* s, size_t n) {
    return std::string(s, n);
}

// "~" stands for a void line in the expected reads.
std::string ReadOne(TSensorLink& link) {
    const TLineResult r = link.ReadReplyLine(1);
    if (!r.IsLine())
        return "<failed>";
    return r.lost ? "~" : std::string(reinterpret_cast<const char*>(link.Line(1)));
}

TEST_F(ReceivedLinesTest, AZeroByteVoidsTheLineItCutAndNoOther) {
    struct Case {
        std::vector<std::string> chunks; // each arrives on its own
        std::vector<std::string> reads;
    };
    const Case cases[] = {
        // The lost CR would have joined 5 and 8 into 58.
        {{Bytes("5\0\r\n7\r\n", 7), "8\r\n9\r\n"}, {"~", "9"}},
        {{Bytes("12\0"
                "99",
                5),
          "3\r"},
         {"~"}},
        {{"4\r\n6", Bytes("\0xx", 3), "\r\n2\r\n"}, {"4", "~", "2"}},
        // A zero byte right after a CR loses the next line's start: that line is void.
        {{Bytes("1\r\0"
                "2\r",
                5),
          "3\r4\r"},
         {"1", "~", "4"}},
    };
    for (const auto& c : cases) {
        Link->ClearReceived();
        // A whole line read first: the one a void line must leave in the buffer.
        Send("old\r\n");
        Pump(150);
        ASSERT_EQ(ReadOne(*Link), "old");
        for (const auto& chunk : c.chunks) {
            Send(chunk);
            Pump(60);
        }
        Pump(150);
        std::vector<std::string> reads;
        for (size_t i = 0; i < c.reads.size(); ++i) {
            reads.push_back(ReadOne(*Link));
            if (reads.back() == "~") { // a void line leaves the buffer's last whole line
                EXPECT_STREQ(reinterpret_cast<const char*>(Link->Line(1)),
                             i == 0 ? "old" : c.reads[i - 1].c_str());
            }
        }
        EXPECT_EQ(reads, c.reads) << c.chunks[0].size();
    }
}

TEST_F(ReceivedLinesTest, QueriesSkipAVoidLineThatBeginsWithTheirLetter) {
    int16_t field = 0;
    // Without the void mark these would read as "d 25" and "t 1".
    SendLater(30, Bytes("d 2\0", 4));
    SendLater(200, "5\r\n");
    SendLater(400, "d 7\r\n");
    EXPECT_EQ(Link->Query('d', field), TReply::Ok);
    EXPECT_EQ(field, 7);
    SendLater(30, Bytes("t\0", 2));
    SendLater(200, " 1\r\n");
    SendLater(400, "t 0\r\n");
    EXPECT_EQ(Link->WaitForLetter('t'), TReply::Ok);
    EXPECT_STREQ(reinterpret_cast<const char*>(Link->Line(1)), "t 0");
    EXPECT_TRUE(Boxes->Boxes.empty());
}

TEST_F(ReceivedLinesTest, OverLongLinesAreReadAsIfTheyHadNotCome) {
    struct Case {
        std::string line;
        bool taken;
    };
    std::string withFeeds;
    for (int i = 0; i < 127; ++i)
        withFeeds += i % 20 == 0 ? "\n7" : "7";
    const Case cases[] = {
        {std::string(127, '7'), true},
        {withFeeds, true}, // LF bytes do not count
        {std::string(128, '7'), false},
        {std::string(5000, '-'), false},
    };
    for (const auto& c : cases) {
        Link->ClearReceived();
        Send(c.line + "\r\n55\r\n");
        Pump(150);
        TLineResult r = Link->ReadReplyLine(0);
        ASSERT_TRUE(r.IsLine());
        if (c.taken) {
            EXPECT_EQ(r.length, 127);
            EXPECT_EQ(LineText(0, 127), std::string(127, '7'));
            r = Link->ReadReplyLine(0);
        }
        EXPECT_EQ(LineText(0, r.length), "55") << c.line.size();
    }
    // A wait goes on past such a line for the next one, also for a reply.
    int16_t field = 0;
    SendLater(30, "d " + std::string(300, '9') + "\r\n");
    SendLater(300, "d 5\r\n");
    EXPECT_EQ(Link->Query('d', field), TReply::Ok);
    EXPECT_EQ(field, 5);
}

TEST_F(ReceivedLinesTest, TheReadingWaitTakesTheNewestDataLineAndHandsOnTheOlderOnes) {
    Send("1\r\n2\r\nt 1\r\n3\r\n");
    Pump(60);
    Send(Bytes("4\0zz", 4));
    Pump(60);
    Send("\r\n" + std::string(300, '9') + "\r\n6\r\nu 0\r\n7");
    Pump(200);
    std::vector<std::string> dropped;
    auto sink = [&](const uint8_t* l) { dropped.emplace_back(reinterpret_cast<const char*>(l)); };
    TLineResult r = Link->ReadNewestDataLine(sink);
    ASSERT_TRUE(r.IsLine());
    EXPECT_EQ(LineText(0, r.length), "6");
    // Neither the acknowledgement, the void line nor the over-long one is a reading.
    EXPECT_EQ(dropped, (std::vector<std::string>{"1", "2", "3"}));
    // What came after the newest data line is still there, unfinished line included.
    EXPECT_EQ(ReadOne(*Link), "u 0");
    dropped.clear();
    SendLater(30, "\r\n");
    r = Link->ReadNewestDataLine(sink);
    ASSERT_TRUE(r.IsLine());
    EXPECT_EQ(LineText(0, r.length), "7");
    EXPECT_TRUE(dropped.empty());
}

TEST_F(ReceivedLinesTest, ALineThatCameWhileABoxHeldTheWaitIsTakenAfterTheCountdown) {
    // A modal box opened under the wait stays open past its 4 s; the sensor answered at once.
    bool boxClosed = false;
    QTimer::singleShot(50, [&] {
        QEventLoop box;
        SendLater(200, "d 31\r\n");
        QTimer::singleShot(5000, &box, &QEventLoop::quit);
        box.exec();
        boxClosed = true;
    });
    const TLineResult r = Link->ReadReplyLine(1);
    EXPECT_TRUE(boxClosed);
    ASSERT_TRUE(r.IsLine());
    EXPECT_EQ(LineText(1, r.length), "d 31");
    EXPECT_TRUE(Boxes->Boxes.empty());
    // Without a line the same box still ends in the message.
    QTimer::singleShot(50, [&] {
        QEventLoop box;
        QTimer::singleShot(5000, &box, &QEventLoop::quit);
        box.exec();
    });
    EXPECT_EQ(Link->ReadReplyLine(1).kind, TLineResult::Failed);
    EXPECT_EQ(Boxes->Count(NoReply), 1);
}

TEST_F(ReceivedLinesTest, AReplyAtThreeAndAHalfSecondsIsStillInTime) {
    int16_t field = 0;
    SendLater(3500, "d 12\r\n");
    EXPECT_EQ(Link->Query('d', field), TReply::Ok);
    EXPECT_EQ(field, 12);
    EXPECT_TRUE(Boxes->Boxes.empty());
}

std::string DataBurst(size_t bytes) {
    std::string s;
    for (int i = 0; s.size() < bytes; ++i)
        s += std::to_string(i % 900 - 450) + "\r\n";
    return s;
}

TEST_F(ReceivedLinesTest, TheBoundNeverDropsTheAwaitedReply) {
    // The whole burst reaches the working text in one hand-off, far over its bound.
    int16_t field = 0;
    SendLater(30, "d 25\r\n" + DataBurst(150 * 1024));
    EXPECT_EQ(Link->Query('d', field), TReply::Ok);
    EXPECT_EQ(field, 25);
    EXPECT_TRUE(Boxes->Boxes.empty());
}

TEST_F(ReceivedLinesTest, PendingTextStaysBoundedWhileTheHandOffIsStopped) {
    Timer4->SetEnabled(false);
    Send(DataBurst(300 * 1024) + "t 0\r\n" + DataBurst(700 * 1024) + "12");
    Pump(500);
    EXPECT_LE(Link->RxPendingSize(), TSensorLink::MaxRxText);
    Timer4->SetEnabled(true);
    // The reply survived and no line was cut: the unfinished 12 ends whole.
    bool found = false;
    for (int i = 0; i < 20000 && !found; ++i) {
        const TLineResult r = Link->ReadReplyLine(1);
        ASSERT_TRUE(r.IsLine());
        ASSERT_FALSE(r.lost);
        found = LineText(1, r.length) == "t 0";
    }
    EXPECT_TRUE(found);
    SendLater(30, "34\r\n");
    std::string last;
    for (;;) {
        const TLineResult r = Link->ReadReplyLine(1);
        ASSERT_TRUE(r.IsLine());
        last = LineText(1, r.length);
        if (last == "1234")
            break;
    }
    EXPECT_EQ(last, "1234");
}

TEST_F(ReceivedLinesTest, TheBoundDropsWholeLinesOnly) {
    std::string stream;
    for (int i = 0; i < 30000; ++i)
        stream += std::to_string(100000 + i) + "\r\n";
    // The text piles up in the working text over many hand-offs while a box holds the wait,
    // in pieces that end inside lines.
    QTimer::singleShot(0, [&] {
        QEventLoop box;
        const size_t piece = 7777;
        for (size_t off = 0, k = 0; off < stream.size(); off += piece, ++k)
            SendLater(int(20 * k), stream.substr(off, piece));
        QTimer::singleShot(int(20 * (stream.size() / piece) + 500), &box, &QEventLoop::quit);
        box.exec();
    });
    int previous = 0, count = 0;
    while (previous != 129999) {
        const TLineResult r = Link->ReadReplyLine(1);
        ASSERT_TRUE(r.IsLine()) << "after " << previous;
        const std::string text = LineText(1, r.length);
        ASSERT_EQ(text.size(), 6u) << "after " << previous;
        const int v = std::stoi(text);
        ASSERT_GT(v, previous);
        previous = v;
        ++count;
    }
    // Lines were dropped: the text was bounded, not read in full.
    EXPECT_LT(count, 30000);
    EXPECT_TRUE(Boxes->Boxes.empty());
}

// The port with its deliveries held back, so bytes can wait in the port's input queue.
class HeldComm : public TComm {
public:
    std::atomic<bool> Hold{false};

protected:
    void DoCommReceive() override {
        if (!Hold)
            TComm::DoCommReceive();
    }
};

class PurgeTest : public LinkOnPty {
protected:
    std::unique_ptr<TComm> MakeComm() override { return std::make_unique<HeldComm>(); }
    HeldComm& Held() { return static_cast<HeldComm&>(*Comm); }
};

TEST_F(PurgeTest, LimitQueriesDiscardWhatWaitsInThePort) {
    struct Case {
        char letter;
        const char* stale;
        const char* reply;
        int16_t value;
    };
    const Case cases[] = {
        {'a', "a 111\r\n", "a 222\r\n", 222},
        {'b', "b -111\r\n", "b -222\r\n", -222},
    };
    for (const auto& c : cases) {
        Held().Hold = true;
        Send(c.stale); // an old answer still in the port's queue
        Pump(100);
        QTimer::singleShot(100, [&] {
            Held().Hold = false;
            Send(c.reply);
        });
        int16_t field = 0;
        EXPECT_EQ(Link->Query(c.letter, field), TReply::Ok);
        EXPECT_EQ(field, c.value) << c.reply;
    }
}
} // namespace
