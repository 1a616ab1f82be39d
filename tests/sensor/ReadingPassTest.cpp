// The polling cycle on a real port, with the test writing the sensor's side line by line: what
// a reading pass shows and holds, and what a settings pass sends when it fails.
#include "LinkOnPty.h"
#include "display/CGauge.h"
#include "display/MainDisplay.h"
#include "sensor/PollingCycle.h"

#include <QTimer>
#include <map>

namespace {
const QColor Red(0xFF, 0, 0), Lime(0, 0xFF, 0);

// The lamps show their state as the window colour of the frame's palette.
QColor Lamp(const QFrame* f) {
    return f->palette().color(QPalette::Window);
}

// Drives the polling cycle by hand. A tick reads lines from the link and sends its result through
// Readings; the listener passes it to the display and then records it in Emitted. Shown collects
// the texts the display reports, so a test can tell "nothing shown" from "the same text shown
// again".
class ReadingPassTest : public LinkOnPty {
protected:
    void SetUp() override {
        LinkOnPty::SetUp();
        Timer2 = std::make_unique<TTimer>(nullptr, 90, false);
        Display = std::make_unique<TMainDisplay>(nullptr);
        Cycle = std::make_unique<TPollingCycle>(
            *Link, Settings, *Timer2, Readings,
            [this](const TSensorSettings& s) { Display->ShowSettings(s); });
        Readings.Listen([this](const TReading& r) {
            Display->ShowReading(r, Settings);
            Emitted.push_back(r);
        });
        QObject::connect(Display.get(), &TMainDisplay::ReadingShown,
                         [this](const QString& t) { Shown << t; });
        Settings.FDistance = 10;
        Settings.FUpperLimit = 300;
        Settings.FLowerLimit = -300;
        Cycle->SetSettingsRead(true); // settings read: every tick is a reading pass
    }
    // The cycle holds references to the link, Timer2 and the display's callback, so it goes first,
    // and the base class frees the link last.
    void TearDown() override {
        Cycle.reset();
        Display.reset();
        Timer2.reset();
        LinkOnPty::TearDown();
    }
    // The sensor sends these bytes, then one tick runs.
    void Tick(const std::string& bytes) {
        Send(bytes);
        // Long enough for the bytes to cross the port and for at least one 100 ms Timer4 hand-off,
        // so the tick finds the whole backlog waiting.
        Pump(150);
        Cycle->Tick();
        // Keeps the timer off between the ticks a test makes itself, so that pumping the event
        // loop starts no extra pass.
        Timer2->SetEnabled(false);
    }
    QString Label() const { return Display->Label1->text(); }

    std::unique_ptr<TTimer> Timer2;
    std::unique_ptr<TMainDisplay> Display;
    TReadingStream Readings;
    std::vector<TReading> Emitted;
    std::unique_ptr<TPollingCycle> Cycle;
    QStringList Shown;
};

// The same bands as in ChgDataToV, seen on the label: 12 at 35 mm is 12 * 40 = 480V, while mode 2
// at 50 mm gives 12 * 2 = 24V.
TEST_F(ReadingPassTest, ReadingsAreConvertedAtTheSensorsDistanceAndMode) {
    const struct {
        int16_t distance, mode;
        const char* line;
        const char* label;
    } cases[] = {
        {5, 0, "12", "120V"},     {15, 0, "-7", "-140V"}, {25, 1, "3", "90V"},
        {35, 1, "12", "480V"},    {50, 0, "-2", "-80V"},  {50, 2, "12", "24V"},
        {20, 2, "-450", "-900V"},
    };
    for (const auto& c : cases) {
        Settings.FDistance = c.distance;
        Settings.FOperationMode = c.mode;
        Tick(std::string(c.line) + "\r\n");
        EXPECT_EQ(Label(), c.label) << c.distance << " mm, mode " << c.mode;
    }
}

TEST_F(ReadingPassTest, AcknowledgementsAndVoidLinesAreNeitherShownNorHeld) {
    Cycle->SetDisplayMode(1); // max hold: a false reading would stay on screen
    // The hold starts negative on purpose: a false 58, 1 or 25 taken from the lines below would be
    // greater than -5 and raise it.
    Tick("-5\r\n");
    EXPECT_EQ(Label(), "-50V");
    const struct {
        std::vector<std::string> chunks;
        const char* what;
    } cases[] = {
        {{std::string("5\0\r\n7\r\n", 7), "8\r\n"}, "two readings joined by a lost CR"},
        {{"t 1\r\n"}, "the acknowledgement of 1t"},
        {{"d 25\r\n"}, "a reply"},
    };
    for (const auto& c : cases) {
        Shown.clear();
        // All chunks but the last are sent with a pause, so each arrives on its own and a zero
        // byte costs only the rest of its own chunk.
        for (size_t i = 0; i + 1 < c.chunks.size(); ++i) {
            Send(c.chunks[i]);
            Pump(60);
        }
        Tick(c.chunks.back());
        EXPECT_TRUE(Shown.isEmpty()) << c.what;
        EXPECT_EQ(Cycle->MaxHold(), -5) << c.what;
        EXPECT_EQ(Label(), "-50V") << c.what;
    }
    // An over-long line is skipped and the wait takes the reading after it.
    Send(std::string(200, '4') + "\r\n");
    Pump(60);
    Tick("-6\r\n");
    // -6 is a real reading but below the maximum, so only the min hold moves.
    EXPECT_EQ(Cycle->MaxHold(), -5);
    EXPECT_EQ(Cycle->MinHold(), -6);
    Tick("9\r\n");
    EXPECT_EQ(Label(), "90V");
    EXPECT_EQ(Cycle->MaxHold(), 9);
}

// One tick takes five lines: 4 is shown as the newest, while 900 and -800 reach the holds without
// being shown. The later ticks bring them to the label, 900 * 10 as 9000V and -800 * 10 as -8000V.
TEST_F(ReadingPassTest, AfterABacklogTheNewestIsShownAndTheHoldsSeeEveryLine) {
    Tick("3\r\n900\r\nt 1\r\n-800\r\n4\r\n");
    EXPECT_EQ(Label(), "40V");
    EXPECT_EQ(Shown, QStringList{"40V"});
    EXPECT_EQ(Cycle->LastReading(), 4);
    EXPECT_EQ(Cycle->MaxHold(), 900);
    EXPECT_EQ(Cycle->MinHold(), -800);
    Cycle->SetDisplayMode(1);
    Tick("5\r\n");
    EXPECT_EQ(Label(), "9000V");
    Cycle->SetDisplayMode(2);
    Tick("5\r\n");
    EXPECT_EQ(Label(), "-8000V");
}

// The second line of each pair, 10, lies within the limits of 300 and -300. Gauge and lamp must
// still follow the held 400 or -400, because that is the value on the label.
TEST_F(ReadingPassTest, GaugesAndLampsFollowTheShownHoldValue) {
    Cycle->SetDisplayMode(1);
    Tick("400\r\n");
    Tick("10\r\n");
    EXPECT_EQ(Label(), "4000V");
    EXPECT_EQ(Display->CGauge1->Progress(), 400);
    EXPECT_EQ(Lamp(Display->LmpPnlH), Red);
    Cycle->ClearHolds();
    Cycle->SetDisplayMode(2);
    Tick("-400\r\n");
    Tick("10\r\n");
    EXPECT_EQ(Label(), "-4000V");
    EXPECT_EQ(Display->CGauge2->Progress(), -400);
    // The shown value is now negative, so the upper gauge falls back to zero and the upper lamp to
    // lime.
    EXPECT_EQ(Display->CGauge1->Progress(), 0);
    EXPECT_EQ(Lamp(Display->LmpPnlL), Red);
    EXPECT_EQ(Lamp(Display->LmpPnlH), Lime);
}

TEST_F(ReadingPassTest, NoDataDuringTheWaitGoesOnWithTheLastLine) {
    Tick("12\r\n");
    EXPECT_EQ(Label(), "120V");
    // Form 1 shows the data without conversion. The label changing from "120V" to "12" proves that
    // the pass showed the old line again and did not just leave the label alone.
    Cycle->SetDisplayForm(1);
    // Data output switched off while the tick waits: the pass shows the buffer it has.
    QTimer::singleShot(100, [this] { Settings.FDataOutput = 0; });
    Cycle->Tick();
    EXPECT_EQ(Label(), "12");
    EXPECT_TRUE(Boxes->Boxes.empty());
}

// The rows depend on their order, since the holds are not cleared between them: the fourth needs
// the 12 of the first, and the last needs the -999 of the fifth. The state describes the line that
// came, so it can be Value while the text, taken from the hold, says OVER RANGE.
TEST_F(ReadingPassTest, EachShownReadingGoesOutOnceAsAValueWithItsSettings) {
    using S = TReadingState;
    const struct {
        int16_t distance, mode;
        uint8_t displayMode, displayForm;
        const char* line;
        int16_t raw;
        int32_t volts;
        S state;
        int16_t shown;
        const char* text;
    } cases[] = {
        {10, 0, 0, 0, "12", 12, 120, S::Value, 12, "120V"},
        {50, 2, 0, 0, "12", 12, 24, S::Value, 12, "24V"},
        {10, 0, 0, 1, "-7", -7, -70, S::Value, -7, "-7"},
        // The max hold is 12 from the first line: shown and text follow the hold, raw and
        // volts the line.
        {10, 0, 1, 0, "3", 3, 30, S::Value, 12, "120V"},
        {10, 0, 0, 0, "-999", -999, -9990, S::OverRange, -999, "OVER RANGE"},
        // The min hold is now over range although the line is a value.
        {10, 0, 2, 0, "5", 5, 50, S::Value, -999, "OVER RANGE"},
    };
    for (const auto& c : cases) {
        Settings.FDistance = c.distance;
        Settings.FOperationMode = c.mode;
        Cycle->SetDisplayMode(c.displayMode);
        Cycle->SetDisplayForm(c.displayForm);
        Emitted.clear();
        // The reading's time is cut to whole milliseconds and may lie just before this mark, so
        // the lower bound is cut the same way below.
        const auto before = TReading::Clock::now();
        Tick(std::string(c.line) + "\r\n");
        const auto after = TReading::Clock::now();
        ASSERT_EQ(Emitted.size(), 1u) << c.line;
        const TReading& r = Emitted[0];
        EXPECT_EQ(r.raw, c.raw) << c.line;
        EXPECT_EQ(r.volts, c.volts) << c.line;
        EXPECT_EQ(r.state, c.state) << c.line;
        EXPECT_EQ(r.shown, c.shown) << c.line;
        EXPECT_EQ(r.text, c.text) << c.line;
        EXPECT_EQ(r.distance, c.distance) << c.line;
        EXPECT_EQ(r.mode, c.mode) << c.line;
        EXPECT_EQ(Label(), c.text) << "the display shows the reading's own text";
        // Taken during the tick, to the millisecond.
        EXPECT_GE(r.time, std::chrono::time_point_cast<std::chrono::milliseconds>(before));
        EXPECT_LE(r.time, after);
        EXPECT_EQ(r.time.time_since_epoch() % std::chrono::milliseconds(1),
                  TReading::Clock::duration::zero());
    }
}

// No bytes are sent for the two ticks, yet each emits a reading, with raw and volts at 0. The
// first line, 12, gives the gauge a value that must survive them.
TEST_F(ReadingPassTest, WithDataOutputOffEachTickSaysSoWithoutAValue) {
    Tick("12\r\n");
    const int sizeBefore = Display->Label1->font().pointSize();
    Settings.FDataOutput = 0;
    Emitted.clear();
    Cycle->Tick();
    Cycle->Tick();
    ASSERT_EQ(Emitted.size(), 2u);
    for (const TReading& r : Emitted) {
        EXPECT_EQ(r.state, TReadingState::NoDataOutput);
        EXPECT_EQ(r.text, "- - - ");
        EXPECT_EQ(r.raw, 0);
        EXPECT_EQ(r.volts, 0);
        EXPECT_EQ(r.distance, Settings.FDistance);
    }
    EXPECT_EQ(Label(), "- - - ");
    EXPECT_EQ(Display->Label1->font().pointSize(), sizeBefore) << "the size is left as it was";
    EXPECT_EQ(Display->CGauge1->Progress(), 12) << "the gauges keep the last value";
}

TEST_F(ReadingPassTest, LinesThatAreNoReadingSendNothingAndABacklogSendsOnlyTheNewest) {
    Tick("3\r\n");
    Emitted.clear();
    Tick("t 1\r\n");
    // The bytes after a zero byte are lost: "5" and "8" run together into a void line.
    Send(std::string("5\0\r\n", 4));
    Pump(60);
    Tick("8\r\n");
    EXPECT_TRUE(Emitted.empty());
    EXPECT_TRUE(Boxes->Boxes.empty());
    // Three good lines in one tick make one reading, the newest.
    Tick("7\r\n900\r\n-4\r\n");
    ASSERT_EQ(Emitted.size(), 1u);
    EXPECT_EQ(Emitted[0].raw, -4);
}

// Answers frames from a table as the sensor would; other frames get no answer.
class Responder {
public:
    // The timer polls the master from the event loop, so the sensor can answer while a tick waits
    // for its reply. It is a member, so polling ends with the Responder and the next case starts
    // with its own.
    Responder(int master, std::function<void(const std::string&)> answer,
              std::map<std::string, std::string> answers)
        : FAnswer(std::move(answer)), FMaster(master), FAnswers(std::move(answers)) {
        QObject::connect(&FPoll, &QTimer::timeout, [this] { Poll(); });
        FPoll.start(5);
    }
    // Every complete frame in the order it came, answered or not, each with its closing CR.
    std::string Frames;

private:
    void Poll() {
        char buf[256];
        // The master is non-blocking: with nothing to read n is -1 and the loop does not run.
        const ssize_t n = read(FMaster, buf, sizeof buf);
        for (ssize_t i = 0; i < n; ++i) {
            // A frame may be spread over several reads, so the partial text is kept in the member
            // until its CR comes.
            FFrame += buf[i];
            if (buf[i] != '\r')
                continue;
            Frames += FFrame;
            // The CR is part of the key, so the table must list "t\r" and not "t".
            auto it = FAnswers.find(FFrame);
            if (it != FAnswers.end())
                FAnswer(it->second);
            FFrame.clear();
        }
    }
    std::function<void(const std::string&)> FAnswer;
    int FMaster;
    std::map<std::string, std::string> FAnswers;
    std::string FFrame;
    QTimer FPoll;
};

// The pass asks for the data output state, switches it off with 0t and then queries the fields.
// When a query gets no answer it puts back the state it read: "t 1" in the second case ends in 1t
// after the silent d, "t 0" in the third ends in 0t after the silent b.
TEST_F(ReadingPassTest, AFailedSettingsPassRestoresTheDataOutputItRead) {
    const struct {
        std::map<std::string, std::string> answers;
        const char* frames;
    } cases[] = {
        // Silent at the first query: nothing else is sent.
        {{}, "t\r"},
        {{{"t\r", "t 1\r\n"}, {"0t\r", "t 0\r\n"}}, "t\r0t\rd\r1t\r"},
        {{{"t\r", "t 0\r\n"},
          {"0t\r", "t 0\r\n"},
          {"d\r", "d 25\r\n"},
          {"v\r", "v 2\r\n"},
          {"a\r", "a 100\r\n"}},
         "t\r0t\rd\rv\ra\rb\r0t\r"},
    };
    // Makes each tick a settings pass. A failed pass leaves the flag false, so the next case
    // begins with t again.
    Cycle->SetSettingsRead(false);
    for (const auto& c : cases) {
        Responder sensor(
            Master, [this](const std::string& b) { SendLater(20, b); }, c.answers);
        Cycle->Tick();
        Timer2->SetEnabled(false);
        Pump(100);
        EXPECT_EQ(sensor.Frames, c.frames);
        EXPECT_FALSE(Cycle->SettingsRead());
    }
    // One message per failed pass; the unanswered 1t that restores the output in the second case
    // adds none.
    EXPECT_EQ(Boxes->Boxes.size(), 3u);
}

// An unknown mode keeps the old mode text and also the old distance, 20 although 30 was given, but
// the interval panel is still updated, to "200" for index 2.
TEST(ShowSettingsTest, UnknownModesLeaveTheModeAndDistancePanels) {
    TMainDisplay d(nullptr);
    TSensorSettings s;
    s.FDistance = 20;
    s.FOutputInterval = 1;
    d.ShowSettings(s);
    ASSERT_EQ(d.Panel11->text(), "Average data mode");
    ASSERT_EQ(d.Panel5->text(), "20");
    for (int16_t mode = 3; mode <= 9; ++mode) {
        s.FOperationMode = mode;
        s.FDistance = 30;
        s.FOutputInterval = 2;
        d.ShowSettings(s);
        EXPECT_EQ(d.Panel11->text(), "Average data mode") << mode;
        EXPECT_EQ(d.Panel5->text(), "20") << mode;
        EXPECT_EQ(d.Panel6->text(), "200") << mode;
        s.FOutputInterval = 1;
    }
}
} // namespace
