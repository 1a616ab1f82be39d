// The alarms list window: its rows, Copy as text and Save as CSV; the sound at an alarm's start
// when it is on, and the installed sound file.
#include "alarm/AlarmSound.h"
#include "alarm/Alarms.h"
#include "alarm/AlarmsWindow.h"
#include "recording/RecordFormat.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QPushButton>
#include <QTableWidget>
#include <atomic>
#include <gtest/gtest.h>

namespace {
// Expected CSV times go through the same formatter as the recordings, so the comparison holds in
// whatever time zone the test runs.
std::string IsoLocalTimeOf(int64_t ms) {
    return IsoLocalTime(TReading::Clock::time_point(std::chrono::milliseconds(ms)));
}

std::vector<TAlarmRecord> TwoAlarms() {
    // Built from local date and time, so the table texts expected below, such as 14:05:09.123, do
    // not depend on the machine's time zone.
    const int64_t t = QDateTime(QDate(2026, 12, 22), QTime(14, 5, 9, 123)).toMSecsSinceEpoch();
    TAlarmRecord up;
    up.limit = TAlarmLimit::Upper;
    up.startMs = t;
    up.endMs = t + 4000;
    up.limitValue = 3000;
    up.extremeValue = 3400;
    up.extremeMs = t + 1500;
    up.unit = "V";
    up.port = "ttyUSB0";
    TAlarmRecord down;
    down.limit = TAlarmLimit::Lower;
    // This alarm has no endMs and no unit, which covers the running case and a bare number. Its
    // port holds quotes and a comma, the characters that force quoting in CSV.
    down.startMs = t + 60000;
    down.limitValue = -300;
    down.extremeValue = -310;
    down.extremeMs = t + 60100;
    down.port = "a \"quoted\", port";
    return {up, down};
}

TEST(AlarmsList, RowsCopyAndCsv) {
    TTempDir dir;
    const std::vector<TAlarmRecord> records = TwoAlarms();
    QWidget main;
    TAlarmsWindow w(records, &main);
    ASSERT_EQ(w.Table->rowCount(), 2);
    EXPECT_EQ(w.Table->item(0, 0)->text(), "2026-12-22 14:05:09.123");
    EXPECT_EQ(w.Table->item(0, 1)->text(), "2026-12-22 14:05:13.123");
    EXPECT_EQ(w.Table->item(0, 2)->text(), "Upper");
    EXPECT_EQ(w.Table->item(0, 3)->text(), "3000V");
    EXPECT_EQ(w.Table->item(0, 4)->text(), "3400V");
    // 1500 ms after the start at 14:05:09.123.
    EXPECT_EQ(w.Table->item(0, 5)->text(), "2026-12-22 14:05:10.623");
    EXPECT_EQ(w.Table->item(1, 1)->text(), "running");
    EXPECT_EQ(w.Table->item(1, 4)->text(), "-310");
    w.CopyBtn->click();
    // The copied text is tab-separated with a header row, and the port goes in as it stands, since
    // a comma or quote does not split a tab-separated line.
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Start\tEnd\tLimit\tLimit value\tExtreme\tExtreme at\tPort\n"
              "2026-12-22 14:05:09.123\t2026-12-22 14:05:13.123\tUpper\t3000V\t3400V\t"
              "2026-12-22 14:05:10.623\tttyUSB0\n"
              "2026-12-22 14:06:09.123\trunning\tLower\t-300\t-310\t2026-12-22 14:06:09.223\t"
              "a \"quoted\", port\n");
    const std::string path = dir.File("alarms.csv");
    w.SaveCsv(path);
    const std::string csv = ReadFileBytes(path);
    const std::string iso = IsoLocalTimeOf(records[0].startMs);
    // Unlike the copied text, the CSV keeps the unit in a column of its own, writes the limit in
    // lower case and leaves the end empty for a running alarm. The port is wrapped in quotes and
    // its inner quotes are doubled.
    EXPECT_EQ(csv, "start,end,limit,limit_value,extreme,extreme_time,unit,port\n" + iso + "," +
                       IsoLocalTimeOf(*records[0].endMs) + ",upper,3000,3400," +
                       IsoLocalTimeOf(records[0].extremeMs) + ",V,ttyUSB0\n" +
                       IsoLocalTimeOf(records[1].startMs) + ",,lower,-300,-310," +
                       IsoLocalTimeOf(records[1].extremeMs) + ",,\"a \"\"quoted\"\", port\"\n");
}

// Ownership of the sound passes to the alarms object, so the count is kept outside and reached by
// reference, where the test can still read it.
class TCountingSound : public TAlarmSound {
public:
    explicit TCountingSound(std::atomic<int>& plays) : FPlays(plays) {}
    void Play() override { ++FPlays; }

private:
    std::atomic<int>& FPlays;
};

TEST(AlarmsList, TheSoundComesAtEachStartOnlyWhenItIsOn) {
    TSimMainWindow w;
    ASSERT_TRUE(w.WaitSettingsRead());
    std::atomic<int> plays{0};
    Parts(w.Form()).Alarms->SetSound(std::make_unique<TCountingSound>(plays));
    // Runs one full excursion. Coming back to 1000V matters: without it the alarm would go on
    // running and the next call would start no new one. The record count is compared with the one
    // before, as records pile up over the calls.
    auto alarm = [&] {
        const size_t before = Parts(w.Form()).Alarms->Records().size();
        w.Sim().SetReadings({"320"});
        EXPECT_TRUE(w.WaitReading("3200V"));
        w.Sim().SetReadings({"100"});
        EXPECT_TRUE(w.WaitReading("1000V"));
        EXPECT_TRUE(
            WaitUntil([&] { return Parts(w.Form()).Alarms->Records().size() == before + 1; }));
    };
    alarm();
    EXPECT_EQ(plays, 0); // off by default
    TAlarmSettings s;
    s.sound = true;
    Parts(w.Form()).Alarms->Apply(s);
    alarm();
    EXPECT_EQ(plays, 1); // at the start, not at the end
    alarm();
    EXPECT_EQ(plays, 2);
}

TEST(AlarmsList, TheInstalledSoundIsAShortWaveFile) {
    const std::string file = AlarmSoundFile();
    const std::string bytes = ReadFileBytes(file);
    // The last field read below takes bytes 40 to 43, so a shorter file would be indexed past its
    // end.
    ASSERT_GE(bytes.size(), 44u) << file;
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    // WAVE numbers are little-endian: bytes 22 56 00 00 in hex give 0x5622, which is 22050. The
    // cast to uint8_t comes first because a signed char above 0x7F would otherwise spread its sign
    // over the upper bits.
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    // The RIFF size leaves out the tag and the size field itself, 8 bytes together.
    EXPECT_EQ(u32(4), bytes.size() - 8);
    EXPECT_EQ(u32(24), 22050u);
    // Two bytes for each of 22050 samples a second: 22050 bytes of data would last 0.5 s.
    const double seconds = double(u32(40)) / (22050 * 2);
    EXPECT_GT(seconds, 0.2);
    EXPECT_LT(seconds, 1.0);
    // The library takes it from its own thread: asked for, the window goes on; played or refused
    // (no sound card here), it is done with.
    TCanberraSound sound(file);
    sound.Play();
    EXPECT_TRUE(WaitUntil([&] { return sound.Status().done == 1; }, 10000));
    const TCanberraSound::TStatus st = sound.Status();
    // Both outcomes count as done, so the test also passes on a machine without sound, provided an
    // error text says why nothing started.
    EXPECT_TRUE(st.started == 1 || !st.error.empty());
}
} // namespace
