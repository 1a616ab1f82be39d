// The integrator's hook run by the real program at an alarm's start and end: its arguments and
// environment as a small script sees them, a hook that hangs, one that is missing, and a
// settings file others may write.
#include "alarm/AlarmHook.h"
#include "alarm/Alarms.h"
#include "alarm/AlarmsWindow.h"
#include "recording/RecordFormat.h"
#include "tests/alarm/AlarmFixture.h"
#include "tests/support/MainFormParts.h"

#include <QElapsedTimer>
#include <QLabel>
#include <sys/stat.h>

namespace {
std::string IsoOf(int64_t ms) {
    return IsoLocalTime(TReading::Clock::time_point(std::chrono::milliseconds(ms)));
}

class AlarmHookTest : public AlarmTest {
protected:
    void SetUp() override { StartWithoutBus(); }
    // The settings file gets [ALARM] with the command and the arguments, only its owner may
    // write it.
    void SetHook(const std::string& command, const std::vector<std::string>& args,
                 mode_t mode = 0600) {
        std::string ini = ReadFileBytes(Settings()) + "[ALARM]\nCOMMAND=" + command + "\n";
        for (size_t i = 0; i < args.size(); ++i)
            ini += "ARG" + std::to_string(i + 1) + "=" + args[i] + "\n";
        WriteFileBytes(Settings(), ini);
        ASSERT_EQ(::chmod(Settings().c_str(), mode), 0);
    }
    std::string Settings() const { return W->Dir().File("QyxCnt.ini"); }
    std::string Script(const std::string& name, const std::string& body) {
        const std::string path = W->Dir().File(name);
        WriteFileBytes(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0700);
        return path;
    }
    void OneAlarm() {
        Readings({"320"}, "3200V");
        Readings({"100"}, "1000V");
        ASSERT_TRUE(WaitUntil(
            [&] { return !Alarms().Records().empty() && Alarms().Records().back().endMs; }));
    }
};

TEST_F(AlarmHookTest, ArgumentsAndEnvironmentAtStartAndEnd) {
    const std::string out = W->Dir().File("runs.txt");
    const std::string hook =
        Script("hook.sh", "out=\"$1\"; shift\n"
                          "{ echo run; for a in \"$@\"; do echo \"arg=$a\"; done;\n"
                          "  env | grep '^QYX_ALARM_' | LC_ALL=C sort; } >> \"$out\"\n");
    // No quoting rules: each ARG is one argument as it stands, blanks, quotes and $ included.
    SetHook(hook, {out, "two words", "'$HOME' \"x\" ;|&"});
    int finished = 0;
    QObject::connect(&Alarms().Hook(), &TAlarmHook::Finished, [&](int code) {
        EXPECT_EQ(code, 0);
        ++finished;
    });
    OneAlarm();
    ASSERT_TRUE(WaitUntil([&] { return finished == 2; }));
    const std::string text = ReadFileBytes(out);
    const TAlarmRecord& r = Alarms().Records().back();
    const std::string port = r.port.toStdString();
    auto run = [&](const std::string& event, const std::string& value, const std::string& end) {
        return "run\narg=two words\narg='$HOME' \"x\" ;|&\n"
               "QYX_ALARM_END=" +
               end + "\nQYX_ALARM_EVENT=" + event +
               "\nQYX_ALARM_EXTREME=3200\nQYX_ALARM_EXTREME_TIME=" + IsoOf(r.extremeMs) +
               "\nQYX_ALARM_LIMIT=upper\nQYX_ALARM_LIMIT_VALUE=3000\n"
               "QYX_ALARM_PORT=" +
               port + "\nQYX_ALARM_START=" + IsoOf(r.startMs) +
               "\nQYX_ALARM_UNIT=V\nQYX_ALARM_VALUE=" + value + "\n";
    };
    EXPECT_EQ(text, run("start", "3200V", "") + run("end", "1000V", IsoOf(*r.endMs)));
    EXPECT_TRUE(Alarms().Notices().isEmpty());
}

TEST_F(AlarmHookTest, AHookThatHangsBlocksNothingAndTheNextWaits) {
    const std::string started = W->Dir().File("started");
    SetHook(Script("hang.sh", "echo >> \"$1\"\nexec sleep 60\n"), {started});
    QElapsedTimer clock;
    clock.start();
    OneAlarm();
    EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(started) == "\n"; }));
    EXPECT_TRUE(Alarms().Hook().Running());
    EXPECT_EQ(Alarms().Hook().Waiting(), 1u); // the end waits for the start's run
    // The window goes on showing readings while it runs.
    Readings({"123"}, "1230V");
    Readings({"124"}, "1240V");
    EXPECT_LT(clock.elapsed(), 20000);
    Pump(500);
    EXPECT_EQ(ReadFileBytes(started), "\n"); // one at a time
}

TEST_F(AlarmHookTest, AMissingHookIsToldOnce) {
    SetHook(W->Dir().File("no-such-hook"), {});
    OneAlarm();
    OneAlarm();
    ASSERT_EQ(Alarms().Records().size(), 2u);
    Pump(300);
    ASSERT_EQ(Alarms().Notices().size(), 1);
    EXPECT_TRUE(Alarms().Notices()[0].contains("no-such-hook is not run: the program cannot be "
                                               "found: No such file or directory."))
        << Alarms().Notices()[0].toStdString();
    // Shown under the list, never as a box.
    Parts(W->Form()).Alarms1->trigger();
    EXPECT_TRUE(Alarms().List()->Notices->isVisible());
    EXPECT_TRUE(Alarms().List()->Notices->text().contains("no-such-hook"));
    EXPECT_TRUE(W->Boxes().Boxes.empty());
}

TEST_F(AlarmHookTest, AGroupWritableSettingsFileRunsNothing) {
    const std::string out = W->Dir().File("ran");
    SetHook(Script("hook.sh", "echo ran >> \"$1\"\n"), {out}, 0660);
    OneAlarm();
    Pump(500);
    EXPECT_EQ(ReadFileBytes(out), "");
    ASSERT_EQ(Alarms().Notices().size(), 1);
    EXPECT_TRUE(
        Alarms().Notices()[0].contains("is not run: the settings file is writable by others."))
        << Alarms().Notices()[0].toStdString();
    // Once the file is the user's alone, the hook runs.
    ASSERT_EQ(::chmod(Settings().c_str(), 0600), 0);
    OneAlarm();
    EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(out) == "ran\nran\n"; }));
}

TEST_F(AlarmHookTest, AHookThatFailsIsToldOnce) {
    SetHook(Script("fail.sh", "exit 3\n"), {});
    OneAlarm();
    OneAlarm();
    EXPECT_TRUE(WaitUntil([&] { return !Alarms().Notices().isEmpty(); }));
    Pump(500);
    ASSERT_EQ(Alarms().Notices().size(), 1);
    EXPECT_TRUE(Alarms().Notices()[0].contains("ended with exit code 3."));
}
} // namespace
