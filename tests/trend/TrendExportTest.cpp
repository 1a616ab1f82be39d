// The trend window's exports into real files, and its place in the settings file.
#include "platform/IniFile.h"
#include "platform/WindowPlace.h"
#include "recording/RecordFormat.h"
#include "tests/support/TestSupport.h"
#include "tests/trend/TrendReadings.h"
#include "trend/Trend.h"
#include "trend/TrendCsv.h"
#include "trend/TrendWindow.h"

#include <QComboBox>
#include <QImage>
#include <QImageReader>
#include <QScreen>
#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <utility>

namespace {
// Gives each test a shown trend window fed by hand through Stream. Members are destroyed in
// reverse order, so Trend goes before the Stream and Main it was given, and Dir, with the files in
// it, goes last.
class TrendExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed zone: the CSV's local times are then known.
        setenv("TZ", "UTC-1", 1);
        // Makes the C library take up the TZ just set. The sign of such a zone counts westward, so
        // UTC-1 is one hour east of UTC, and 13:05:09 UTC appears in the CSV as 14:05:09+01:00.
        tzset();
        Trend = std::make_unique<TTrend>(
            &Main, Stream,
            TTrendSources{[] { return TTrendUnit::Volts; }, [] { return std::nullopt; }, ""});
        Trend->Show();
        Trend->Window()->resize(640, 320);
        // Lets the show and resize events be handled, so that the tests find the plot laid out at
        // its size.
        Pump(50);
    }
    // Removes TZ rather than putting an earlier value back. This runs before the members are
    // destroyed, so the window still exists when the zone changes.
    void TearDown() override {
        unsetenv("TZ");
        tzset();
    }
    TTrendWindow* Window() const { return Trend->Window(); }

    TTempDir Dir;
    QWidget Main;
    TReadingStream Stream;
    std::unique_ptr<TTrend> Trend;
    // 2026-12-22 13:05:09.123 UTC
    const int64_t T0 = 1798549509123 - 7LL * 86400000;
};

TEST_F(TrendExportTest, PngIsAValidPictureOfThePlotsSize) {
    // Values climb from 0 to 16 and drop back, over about ten seconds, so there is a line to find
    // in the picture.
    for (int i = 0; i < 100; ++i)
        Stream.Emit(MakeReading(T0 + i * 100, int16_t(i % 17)));
    const std::string path = Dir.File("plot.png");
    Window()->ExportPng(path);
    const std::string bytes = ReadFileBytes(path);
    ASSERT_GT(bytes.size(), 8u);
    // Compares the eight signature bytes every PNG starts with, before Qt's reader is asked.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    QImageReader reader(QString::fromStdString(path));
    EXPECT_EQ(reader.format(), "png");
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    const qreal dpr = Window()->Plot->devicePixelRatioF();
    // The picture is in device pixels while the widget's size is in logical ones: at a ratio of 2,
    // a plot of 600x250 gives 1200x500.
    EXPECT_EQ(image.size(), Window()->Plot->size() * dpr);
    // It shows the plot: the white plot area and the line's blue are in it.
    const QRect area = Window()->Plot->PlotArea();
    EXPECT_EQ(image.pixelColor(area.left() + 2, area.top() + 2), QColor(Qt::white));
    // Where the line runs depends on the axis scaling, so the whole plot area is searched, and one
    // pixel of exactly this colour is enough.
    bool blue = false;
    for (int x = area.left(); x < area.right() && !blue; ++x)
        for (int y = area.top(); y < area.bottom() && !blue; ++y)
            blue = image.pixelColor(x, y) == QColor(0x10, 0x40, 0xC0);
    EXPECT_TRUE(blue);
}

TEST_F(TrendExportTest, CsvHoldsTheVisibleReadingsOnly) {
    Stream.Emit(MakeReading(T0 - 120000, 1)); // outside the 1 min window
    Stream.Emit(MakeReading(T0, 123));
    Stream.Emit(MakeReading(T0 + 100, -999, TReadingState::OverRange));
    TReading odd = MakeReading(T0 + 200, 0, TReadingState::NoConnection);
    // Quotes and a comma force the CSV to quote the field: it is wrapped in quotes and each inner
    // quote is doubled.
    odd.text = QStringLiteral("say \"no\", then");
    Stream.Emit(odd);
    // The one-minute view still covers the three readings within 200 ms of each other, but not the
    // one two minutes earlier.
    Window()->SpanBox->setCurrentText(QStringLiteral("1 min"));
    const std::string path = Dir.File("visible.csv");
    Window()->ExportCsv(path);
    // Only a real value gets volts: 123 becomes 1230 at 10 V per unit, while the over-range and
    // no-connection rows keep their raw number and leave the volts field empty.
    EXPECT_EQ(ReadFileBytes(path),
              "time,raw,volts,text,state,distance,mode\n"
              "2026-12-22T14:05:09.123+01:00,123,1230,1230V,value,10,0\n"
              "2026-12-22T14:05:09.223+01:00,-999,,OVER RANGE,over range,10,0\n"
              "2026-12-22T14:05:09.323+01:00,0,,\"say \"\"no\"\", then\","
              "no connection,10,0\n");
}

TEST_F(TrendExportTest, CsvTakesTheViewsStartButNotItsEnd) {
    // The view is [from, to): a reading at its end is the first of the next view.
    TTrendRing ring;
    // Readings on and right beside both ends of the view, each with its own raw number, so a row
    // in the output tells which reading it came from.
    for (const auto& [ms, raw] : {std::pair<int64_t, int16_t>{T0 - 1, 1},
                                  {T0, 2},
                                  {T0 + 999, 3},
                                  {T0 + 1000, 4},
                                  {T0 + 1001, 5}})
        ring.Push(MakeReading(ms, raw));
    EXPECT_EQ(TrendCsv(ring, {T0, T0 + 1000}, TCsvFormat()),
              "time,raw,volts,text,state,distance,mode\n"
              "2026-12-22T14:05:09.123+01:00,2,20,20V,value,10,0\n"
              "2026-12-22T14:05:10.122+01:00,3,30,30V,value,10,0\n");
    // One millisecond wider at the end takes that reading too.
    EXPECT_NE(TrendCsv(ring, {T0, T0 + 1001}, TCsvFormat()).find(",4,40,40V,"), std::string::npos);
    // The view starts one millisecond after the newest reading, so nothing matches and only the
    // heading line is left.
    EXPECT_EQ(TrendCsv(ring, {T0 + 1002, T0 + 2000}, TCsvFormat()),
              "time,raw,volts,text,state,distance,mode\n");
}

TEST_F(TrendExportTest, AFileThatCannotBeWrittenIsReportedByName) {
    Stream.Emit(MakeReading(T0, 1));
    // The folder "missing" is not created, so the file cannot be opened for writing.
    const std::string path = Dir.File("missing/plot.png");
    try {
        Window()->ExportPng(path);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The message must hold the full path; catching by hand gives access to the text, which
        // EXPECT_THROW would not.
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_THROW(Window()->ExportCsv(Dir.File("missing/x.csv")), std::runtime_error);
}

TEST_F(TrendExportTest, PlaceSizeAndTimeWindowGoToTheTrendSectionOnly) {
    const std::string ini = Dir.File("QyxCnt.ini");
    // The other section and the comment line are there to be found unchanged after saving.
    WriteFileBytes(ini, "[RS]\nCH=ttyUSB0\n; a comment\n");
    Window()->move(40, 50);
    Window()->resize(700, 300);
    Window()->SpanBox->setCurrentText(QStringLiteral("1 h"));
    Window()->SavePlacement(ini);
    const TIniFile file(ini);
    EXPECT_EQ(file.ReadString("RS", "CH", ""), "ttyUSB0");
    // Compared with the window's actual position, not with 40, since the window system may place
    // it elsewhere. The default -1 would show up a key that was not written.
    EXPECT_EQ(file.ReadInteger("TREND", "LEFT", -1), Window()->pos().x());
    EXPECT_EQ(file.ReadInteger("TREND", "TOP", -1), Window()->pos().y());
    EXPECT_EQ(file.ReadInteger("TREND", "WIDTH", -1), 700);
    EXPECT_EQ(file.ReadInteger("TREND", "HEIGHT", -1), 300);
    // The span is stored in seconds, not as the box's text: "1 h" is 3600.
    EXPECT_EQ(file.ReadInteger("TREND", "SPAN", -1), 3600);
    EXPECT_NE(ReadFileBytes(ini).find("; a comment"), std::string::npos);

    // A fresh window takes them back.
    TTrend other(&Main, Stream,
                 {[] { return TTrendUnit::Volts; }, [] { return std::nullopt; }, ini});
    other.Show();
    EXPECT_EQ(other.Window()->size(), QSize(700, 300));
    EXPECT_EQ(other.Window()->SpanSeconds(), 3600);
    EXPECT_EQ(other.Window()->SpanBox->currentText(), "1 h");
}

TEST_F(TrendExportTest, UnusableSettingsGiveTheDefaults) {
    const std::string ini = Dir.File("QyxCnt.ini");
    // Each key is unusable in its own way: a place far off the screen, text for a number, a zero
    // and a negative size, and a span the window does not offer. The checks below cover the span
    // and the size.
    WriteFileBytes(ini, "[TREND]\nLEFT=-90000\nTOP=abc\nWIDTH=0\nHEIGHT=-5\nSPAN=17\n");
    TTrend other(&Main, Stream,
                 {[] { return TTrendUnit::Volts; }, [] { return std::nullopt; }, ini});
    other.Show();
    EXPECT_EQ(other.Window()->SpanSeconds(), 600);
    EXPECT_EQ(other.Window()->size(), QSize(720, 360));
}

TEST_F(TrendExportTest, SavedPlacesAreFittedToTheScreenAndWrittenBackFitted) {
    const QRect area = Window()->screen()->availableGeometry();
    // The cases below use windows of 500x300, whose expected places would make no sense on a
    // smaller work area.
    ASSERT_GE(area.width(), 500);
    ASSERT_GE(area.height(), 350);
    // The smallest size must not exceed 500x300, or the cases of that size would be enlarged as
    // well and miss their expected rectangles.
    const QSize least = Window()->minimumSizeHint();
    ASSERT_LE(least.width(), 500);
    ASSERT_LE(least.height(), 300);
    // The size is held between the window's minimum and the work area, and the place is then moved
    // so that the whole window lies inside. QRect's right() is the last pixel, hence the + 1: in
    // an area 1024 wide from 0, a saved left of 924 with width 500 becomes 1024 - 500 = 524. With
    // INT_MAX for both place and size, their plain int sum would overflow.
    const struct {
        const char* name;
        TSavedPlace saved;
        QRect expected;
    } cases[] = {
        {"larger than any screen", {100000, 100000, 16777215, 16777215}, area},
        {"everything INT_MAX", {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, area},
        {"INT_MIN place, INT_MAX size", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, area},
        {"off every screen", {-90000, -90000, 500, 300}, {area.topLeft(), QSize(500, 300)}},
        {"over the right and bottom edge",
         {area.right() - 99, area.bottom() - 99, 500, 300},
         {area.right() + 1 - 500, area.bottom() + 1 - 300, 500, 300}},
        {"smaller than the window can be",
         {area.left() + 10, area.top() + 10, 1, 1},
         {area.topLeft() + QPoint(10, 10), least}},
        {"inside: as saved",
         {area.left() + 40, area.top() + 50, 500, 300},
         {area.left() + 40, area.top() + 50, 500, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name is also its file name, so names must differ and hold no slash.
        const std::string ini = Dir.File(std::string(c.name) + ".ini");
        WriteFileBytes(ini, "[TREND]\nLEFT=" + std::to_string(c.saved.left) +
                                "\nTOP=" + std::to_string(c.saved.top) +
                                "\nWIDTH=" + std::to_string(c.saved.width) +
                                "\nHEIGHT=" + std::to_string(c.saved.height) + "\n");
        TTrend other(&Main, Stream,
                     {[] { return TTrendUnit::Volts; }, [] { return std::nullopt; }, ini});
        other.Show();
        // Gives the window system time to place and size the window before both are read.
        Pump(20);
        TTrendWindow* w = other.Window();
        EXPECT_EQ(w->pos(), c.expected.topLeft());
        EXPECT_EQ(w->size(), c.expected.size());
        // Closing writes the place to the file, so the file is opened only after this.
        other.Close();
        const TIniFile file(ini);
        // The fitted numbers must replace the saved ones; otherwise the next start would read the
        // unusable place again.
        EXPECT_EQ(file.ReadInteger("TREND", "LEFT", -1), c.expected.left());
        EXPECT_EQ(file.ReadInteger("TREND", "TOP", -1), c.expected.top());
        EXPECT_EQ(file.ReadInteger("TREND", "WIDTH", -1), c.expected.width());
        EXPECT_EQ(file.ReadInteger("TREND", "HEIGHT", -1), c.expected.height());
    }
}
} // namespace
