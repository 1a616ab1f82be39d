// qyxrec's output on real files in a temporary folder, with clocks the test sets: appending
// to what a file holds, files named by the time of their rows, and in service mode a file that
// cannot be written while rows keep coming.
#include "recorder/RecordOutput.h"
#include "recorder/Options.h"
#include "recorder/OutputPath.h"
#include "recording/JsonlFormat.h"
#include "tests/platform/ScratchDir.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

// Written out here rather than asked of the format, so a changed column shows as a failed
// comparison.
const std::string Header = "time,raw,volts,text,state,distance,mode\n";
// 2027-01-01T00:00:00Z, a day's change in UTC.
constexpr long long NewYearMs = 1798761600000LL;

// The numbers follow from raw: 12 gives volts 120 and the text "120V". Equal arguments give equal
// readings, so a test can build an expected row again with the same call.
TReading At(long long epochMs, int16_t raw = 12) {
    TReading r;
    r.time = TReading::Clock::time_point(milliseconds(epochMs));
    r.state = TReadingState::Value;
    r.raw = raw;
    r.volts = raw * 10;
    r.shown = raw;
    r.text = QString::number(raw * 10) + "V";
    r.distance = 10;
    return r;
}

std::string Row(const TReading& r) {
    return TCsvFormat().Line(r);
}

struct TReport {
    TPriority priority;
    std::string text;
};

// An output with the test's clocks and a record of what it reported.
class OutputTest : public ::testing::Test {
protected:
    // With UTC as the local zone the day changes exactly at NewYearMs, which the dated file names
    // rely on. tzset() makes the C library take up the new value.
    void SetUp() override {
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    void TearDown() override {
        unsetenv("TZ");
        tzset();
    }

    // The callbacks read wall and steady anew at each call, so Advance() also moves the clocks of
    // an output already made. They hold this, so the output must not outlive the fixture.
    std::unique_ptr<TRecordOutput> Make(TOutputSettings settings,
                                        TOutputFormat format = TOutputFormat::Csv) {
        std::unique_ptr<TRecordFormat> f;
        if (format == TOutputFormat::Jsonl)
            f = std::make_unique<TJsonlFormat>();
        else
            f = std::make_unique<TCsvFormat>();
        return std::make_unique<TRecordOutput>(
            std::move(settings), std::move(f),
            [this](TPriority p, const std::string& t) {
                reports.push_back({p, t});
            },
            [this] { return wall; }, [this] { return steady; });
    }
    // As the session does: the destination before the port, the recording once it is open.
    bool Start(TRecordOutput& out) {
        message.clear();
        // && stops at the first failure: Begin() is not called when the target does not open.
        return out.OpenTarget(&message) == TOutputTarget::TState::Open && out.Begin(&message);
    }
    void Advance(milliseconds ms) {
        wall += ms;
        steady += ms;
    }

    // Starts at 23:59:50 on 2026-12-31, so ten seconds of Advance() reach midnight exactly.
    system_clock::time_point wall{milliseconds(NewYearMs - 10000)};
    steady_clock::time_point steady{};
    std::vector<TReport> reports;
    ScratchDir dir;
    std::string message;
};

} // namespace

TEST(OutputPath, FieldsAreTheLocalTimeAndPercentIsLiteral) {
    // In a POSIX TZ value the sign counts westward, so "UTC-1" is one hour east of UTC: t is
    // 03:04:05 UTC and must come out as 040405.
    setenv("TZ", "UTC-1", 1);
    tzset();
    const std::time_t t = std::time_t(NewYearMs / 1000) + 3 * 3600 + 4 * 60 + 5;
    EXPECT_EQ(ExpandTimeFields("line3-%Y-%m-%d.csv", t), "line3-2027-01-01.csv");
    EXPECT_EQ(ExpandTimeFields("/d/%H%M%S-100%%.csv", t), "/d/040405-100%.csv");
    EXPECT_EQ(ExpandTimeFields("plain.csv", t), "plain.csv");
    EXPECT_EQ(ExpandTimeFields("%p", t).empty(), false);
    unsetenv("TZ");
    tzset();
    // "%%" counts as a field though it names no time, since such a path still needs expanding to
    // get its single '%'.
    EXPECT_TRUE(HasTimeFields("a%%b"));
    EXPECT_FALSE(HasTimeFields("plain.csv"));
    // An empty result means no fault. E and O are modifiers that need a letter after them, so
    // "%Ey" passes while "x%E" is refused. In "x%%%" the first two signs are a literal percent and
    // the third has nothing after it.
    for (const char* good : {"%Y-%m-%d.csv", "a%%b", "%Ey%Od", "x"})
        EXPECT_EQ(TimeFieldsFault(good), "") << good;
    // A line break or tab in a name, an unknown field, or a '%' at the end.
    for (const char* bad : {"x%n", "x%t", "x%Q", "x%", "x%E", "x%%%"})
        EXPECT_NE(TimeFieldsFault(bad), "") << bad;
}

// Without truncate, a file that holds something other than the format's own lines makes Start()
// fail. A last line without its line break is closed with one first, so the new row does not run
// into it. With truncate the old contents do not matter and none of them remain.
TEST_F(OutputTest, AppendsToWhatTheFileHoldsAndRefusesAForeignOne) {
    const std::string oldRows = Row(At(1000)) + Row(At(2000));
    const std::string next = Row(At(3000));
    const struct {
        const char* name;
        bool exists;
        std::string before;
        bool truncate;
        TOutputFormat format;
        bool opens;
        std::string after; // for a refusal: the file unchanged
    } cases[] = {
        {"new file", false, "", false, TOutputFormat::Csv, true, Header + next},
        {"empty file", true, "", false, TOutputFormat::Csv, true, Header + next},
        {"our rows", true, Header + oldRows, false, TOutputFormat::Csv, true,
         Header + oldRows + next},
        {"last line cut off", true, Header + "2027-01-01T00:0", false, TOutputFormat::Csv, true,
         Header + "2027-01-01T00:0\n" + next},
        {"foreign CSV", true, "a,b\n1,2\n", false, TOutputFormat::Csv, false, "a,b\n1,2\n"},
        {"header with CR LF", true, "time,raw,volts,text,state,distance,mode\r\n", false,
         TOutputFormat::Csv, false, "time,raw,volts,text,state,distance,mode\r\n"},
        {"--truncate, old longer", true, Header + oldRows + oldRows, true, TOutputFormat::Csv, true,
         Header + next},
        {"--truncate, foreign", true, "a,b\n", true, TOutputFormat::Csv, true, Header + next},
        {"JSON Lines", true, TJsonlFormat().Line(At(1000)), false, TOutputFormat::Jsonl, true,
         TJsonlFormat().Line(At(1000)) + TJsonlFormat().Line(At(3000))},
        {"JSON Lines into a CSV", true, Header + oldRows, false, TOutputFormat::Jsonl, false,
         Header + oldRows},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = dir.File("case" + std::to_string(n++) + ".rec");
        if (c.exists)
            ScratchDir::Write(path, c.before);
        TOutputSettings s;
        s.path = path;
        s.truncate = c.truncate;
        auto out = Make(s, c.format);
        EXPECT_EQ(Start(*out), c.opens) << c.name << ": " << message;
        if (c.opens) {
            EXPECT_TRUE(out->Take(At(3000), &message)) << c.name << ": " << message;
            EXPECT_TRUE(out->Close(&message)) << c.name << ": " << message;
        } else {
            EXPECT_NE(message.find("will not append to " + path), std::string::npos)
                << c.name << ": " << message;
            // Nothing comes of a reading or a close either.
            EXPECT_TRUE(out->Take(At(3000), &message));
            EXPECT_TRUE(out->Close(&message));
        }
        // For a refusal, after equals before, which shows that Take() and Close() left the file
        // alone although both returned true.
        EXPECT_EQ(ScratchDir::Read(path), c.after) << c.name;
    }
}

TEST_F(OutputTest, DailyFilesSwitchAtEachReadingAndOnTheSecondsCheck) {
    TOutputSettings s;
    s.path = dir.File("%Y-%m-%d.csv");
    auto out = Make(s);
    ASSERT_TRUE(Start(*out)) << message;
    // A path with time fields needs ticks even when writing works: without them a day that brings
    // no reading would get no file.
    EXPECT_TRUE(out->WantsTicks());
    const TReading last = At(NewYearMs - 100), first = At(NewYearMs + 100);
    ASSERT_TRUE(out->Take(last, &message));
    Advance(milliseconds(10500)); // 00:00:00.500 on the new day, no reading yet
    ASSERT_TRUE(out->Tick(&message)) << message;
    const std::string newDay = dir.File("2027-01-01.csv"), oldDay = dir.File("2026-12-31.csv");
    ASSERT_TRUE(fs::exists(newDay));
    EXPECT_EQ(ScratchDir::Read(newDay), Header);
    ASSERT_TRUE(out->Take(first, &message));
    // A reading stamped before midnight but taken after it goes to its own day's file.
    const TReading late = At(NewYearMs - 50);
    ASSERT_TRUE(out->Take(late, &message));
    ASSERT_TRUE(out->Take(At(NewYearMs + 200), &message));
    ASSERT_TRUE(out->Close(&message)) << message;
    // One header, though the output had moved on to the new day before late came: the row is
    // appended to the old file as it stands.
    EXPECT_EQ(ScratchDir::Read(oldDay), Header + Row(last) + Row(late));
    EXPECT_EQ(ScratchDir::Read(newDay), Header + Row(first) + Row(At(NewYearMs + 200)));
    EXPECT_TRUE(reports.empty());
}

TEST_F(OutputTest, ServiceKeepsRowsWhileTheFolderIsGoneAndWritesThemWhenItIsBack) {
    const std::string folder = dir.File("data");
    fs::create_directory(folder);
    TOutputSettings s;
    s.path = folder + "/run.csv";
    s.service = true;
    auto out = Make(s);
    ASSERT_TRUE(Start(*out)) << message;
    EXPECT_FALSE(out->WantsTicks());
    ASSERT_TRUE(out->Take(At(1000), &message));
    // A deleted file stays writable through a descriptor still open, so the removal alone makes no
    // write fail. Reopen() sends the output back to the path, where it does fail.
    fs::remove_all(folder);
    out->Reopen(); // as after SIGHUP: the path cannot be opened now
    ASSERT_TRUE(out->Failing());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].priority, TPriority::Error);
    EXPECT_NE(reports[0].text.find("cannot write " + s.path + ": No such file or directory"),
              std::string::npos)
        << reports[0].text;
    // With a fixed path and working output no ticks were wanted; now they drive the retries.
    EXPECT_TRUE(out->WantsTicks());
    for (int i = 2; i <= 4; ++i)
        ASSERT_TRUE(out->Take(At(i * 1000), &message)) << message;
    EXPECT_EQ(out->HeldRows(), 3);
    fs::create_directory(folder);
    // Not before the retry is due.
    Advance(seconds(9));
    // The folder is back already, but the retry is due ten seconds after the failure: the tick at
    // nine changes nothing, the one at ten writes.
    ASSERT_TRUE(out->Tick(&message));
    EXPECT_TRUE(out->Failing());
    EXPECT_FALSE(fs::exists(s.path));
    Advance(seconds(1));
    ASSERT_TRUE(out->Tick(&message));
    EXPECT_FALSE(out->Failing());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].priority, TPriority::Info);
    EXPECT_EQ(reports[1].text,
              "writing " + s.path + " works again: 3 rows kept while it failed are written");
    ASSERT_TRUE(out->Take(At(5000), &message));
    ASSERT_TRUE(out->Close(&message)) << message;
    // The row of 1000 went with the deleted file. The rows kept come before the one taken later,
    // under a new header.
    EXPECT_EQ(ScratchDir::Read(s.path),
              Header + Row(At(2000)) + Row(At(3000)) + Row(At(4000)) + Row(At(5000)));
}

TEST_F(OutputTest, RowsBeyondTheBoundAreCountedAndTheirTimesTold) {
    const std::string folder = dir.File("data");
    TOutputSettings s;
    s.path = folder + "/%Y-%m-%d.csv";
    s.service = true;
    // Rows made by At() with the default raw are equally long, since only the fixed-width time
    // differs, so one of them can serve as the measure.
    s.holdLimit = 2 * Row(At(1000)).size(); // two rows
    fs::create_directory(folder);
    auto out = Make(s);
    ASSERT_TRUE(Start(*out)) << message;
    fs::remove_all(folder);
    // The first reading of the new day finds no folder to make its file in.
    const long long t0 = NewYearMs + 1000;
    // The readings' own times choose the file, as the wall clock still stands at 23:59:50 of the
    // day before. The rows at 01.000 and 01.100 fill the bound and the three from 01.200 on are
    // dropped: the oldest survive.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(out->Take(At(t0 + i * 100), &message)) << message;
    EXPECT_EQ(out->HeldRows(), 2);
    EXPECT_EQ(out->LostRows(), 3);
    fs::create_directory(folder);
    // Writing works again the next day.
    Advance(hours(24) + seconds(20));
    // The clock now stands at 00:00:10 on 2027-01-02, so this one tick has to write the kept rows
    // to the first day's file and also start the second day's.
    ASSERT_TRUE(out->Tick(&message));
    ASSERT_FALSE(out->Failing());
    // The five rows that failed gave one report between them; the second tells of the recovery. It
    // is a Warning because rows were lost, where a recovery without loss is Info.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].priority, TPriority::Warning);
    EXPECT_EQ(reports[1].text,
              "writing " + folder +
                  "/2027-01-02.csv works again: 2 rows kept "
                  "while it failed are written; 3 rows beyond the " +
                  std::to_string(s.holdLimit) +
                  " bytes kept are lost, the readings from 2027-01-01T00:00:01.200+00:00 to "
                  "2027-01-01T00:00:01.400+00:00");
    // The rows kept went into their own day's file; the clock's day has its file too.
    EXPECT_EQ(ScratchDir::Read(folder + "/2027-01-01.csv"),
              Header + Row(At(t0)) + Row(At(t0 + 100)));
    EXPECT_EQ(ScratchDir::Read(folder + "/2027-01-02.csv"), Header);
    ASSERT_TRUE(out->Close(&message)) << message;
}

TEST_F(OutputTest, WithoutServiceAFileThatCannotBeOpenedEndsTheRun) {
    const std::string folder = dir.File("data");
    fs::create_directory(folder);
    TOutputSettings s;
    s.path = folder + "/%Y-%m-%d.csv";
    auto out = Make(s);
    ASSERT_TRUE(Start(*out)) << message;
    fs::remove_all(folder);
    Advance(seconds(10)); // the new day
    // False ends the run. The reason comes back in message, and the report callback stays unused.
    EXPECT_FALSE(out->Tick(&message));
    EXPECT_EQ(message, "recording stopped: cannot write " + folder +
                           "/2027-01-01.csv: No such file or directory");
    EXPECT_TRUE(reports.empty());
}

TEST_F(OutputTest, StopWhileWritingFailsTellsHowManyRowsAreLost) {
    const std::string folder = dir.File("data");
    fs::create_directory(folder);
    TOutputSettings s;
    s.path = folder + "/run.csv";
    s.service = true;
    auto out = Make(s);
    ASSERT_TRUE(Start(*out)) << message;
    fs::remove_all(folder);
    out->Reopen();
    ASSERT_TRUE(out->Take(At(1000), &message));
    ASSERT_TRUE(out->Take(At(2000), &message));
    // Take() returned true because the rows were held; the loss is final, and counted, once
    // Close() cannot write them either.
    EXPECT_FALSE(out->Close(&message));
    EXPECT_EQ(message, "2 rows could not be written: cannot write " + s.path +
                           ": No such file or directory");
}

TEST_F(OutputTest, AStopTriesOnceMoreBeforeItGivesUp) {
    const std::string folder = dir.File("data");
    fs::create_directory(folder);
    TOutputSettings s;
    s.path = folder + "/run.csv";
    s.service = true;
    auto out = Make(s);
    ASSERT_TRUE(Start(*out)) << message;
    fs::remove_all(folder);
    out->Reopen();
    ASSERT_TRUE(out->Take(At(1000), &message));
    fs::create_directory(folder);
    // The clocks have not moved since the failure, so success can only come from an attempt
    // Close() makes itself.
    EXPECT_TRUE(out->Close(&message)) << message; // well before the next retry
    EXPECT_EQ(ScratchDir::Read(s.path), Header + Row(At(1000)));
}
