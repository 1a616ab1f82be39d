// qyxcnt's options: parsing, the start folder they choose, and the real program started with
// them against qysim.
#include "app/CommandLine.h"
#include "tests/support/BuiltProgram.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>
#include <sstream>

namespace {

using TAction = TCommandLine::TAction;

// A built program, as a QString for QProcess.
QString BuiltProgramQ(const char* envName, const char* name) {
    return QString::fromStdString(BuiltProgram(envName, name));
}

QString Qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Compared as plain text with the temporary paths, so those must be spelled the way the system
// reports the current directory.
std::string Cwd() {
    return QDir::currentPath().toStdString();
}

} // namespace

// Each row is parsed alone and compared by its action. Order matters in strict parsing: "--bogus
// --help" reports the unknown option that stands first, while "--desktop --help" gives the help.
TEST(CommandLine, ParsesOurOptions) {
    const struct {
        std::vector<std::string> Args;
        // True when nothing but the program's own options may be left, so whatever is unknown is
        // an error. False for the early look, which passes over unknown arguments and even over a
        // --settings-dir without its folder.
        bool Strict;
        TAction Action;
        bool Desktop;
        std::string Dir;
        std::string Error; // part of the message
    } cases[] = {
        {{}, true, TAction::Run, false, "", ""},
        {{"--desktop"}, true, TAction::Run, true, "", ""},
        {{"--settings-dir", "/tmp/a b"}, true, TAction::Run, false, "/tmp/a b", ""},
        {{"--settings-dir=rel/dir"}, true, TAction::Run, false, "rel/dir", ""},
        {{"--help"}, true, TAction::Help, false, "", ""},
        {{"-h"}, true, TAction::Help, false, "", ""},
        {{"--version"}, true, TAction::Version, false, "", ""},
        {{"-v"}, true, TAction::Version, false, "", ""},
        // --help wins wherever it stands, but not as the value of --settings-dir.
        {{"--bogus", "--help"}, true, TAction::Error, false, "", "unknown option '--bogus'"},
        {{"--desktop", "--help"}, true, TAction::Help, false, "", ""},
        {{"--settings-dir", "--help"}, true, TAction::Run, false, "--help", ""},
        {{"--settings-dir"}, true, TAction::Error, false, "", "needs a folder"},
        {{"--settings-dir="}, true, TAction::Error, false, "", "needs a folder"},
        {{"--desktop", "--settings-dir", "x"}, true, TAction::Error, false, "", "either"},
        {{"-platform"}, true, TAction::Error, false, "", "unknown option '-platform'"},
        {{"stray"}, true, TAction::Error, false, "", "unexpected argument 'stray'"},
        // Before Qt has taken its options: those are left alone, --help still found.
        {{"-platform", "offscreen", "--help"}, false, TAction::Help, false, "", ""},
        {{"-platform", "offscreen", "--desktop"}, false, TAction::Run, true, "", ""},
        {{"--settings-dir"}, false, TAction::Run, false, "", ""},
    };
    for (const auto& c : cases) {
        const TCommandLine line = ParseCommandLine(c.Args, c.Strict);
        const std::string what = ::testing::PrintToString(c.Args) + (c.Strict ? " strict" : "");
        EXPECT_EQ(line.Action, c.Action) << what;
        // The message is matched only in part, so its wording may change around that part. The
        // other fields are not looked at after an error.
        if (c.Action == TAction::Error) {
            EXPECT_NE(line.Error.find(c.Error), std::string::npos) << what << ": " << line.Error;
            continue;
        }
        // The folder choice matters only when the program goes on to run; for help and version it
        // is left unchecked.
        if (c.Action == TAction::Run) {
            EXPECT_EQ(line.Desktop, c.Desktop) << what;
            EXPECT_EQ(line.SettingsDir, c.Dir) << what;
        }
    }
}

TEST(CommandLine, DesktopFolderFollowsXdgConfigHome) {
    // An absolute XDG_CONFIG_HOME replaces HOME/.config as a whole, so the home folder plays no
    // part in the result. The cases below all fall back to HOME/.config, and an empty value counts
    // as unset.
    EXPECT_EQ(DesktopSettingsDir("/x/conf", "/home/u"), "/x/conf/qyx-control");
    EXPECT_EQ(DesktopSettingsDir(nullptr, "/home/u"), "/home/u/.config/qyx-control");
    EXPECT_EQ(DesktopSettingsDir("", "/home/u"), "/home/u/.config/qyx-control");
    // A relative XDG_CONFIG_HOME is not valid and is ignored.
    EXPECT_EQ(DesktopSettingsDir("conf", "/home/u"), "/home/u/.config/qyx-control");
}

TEST(CommandLine, StartFolderIsCreatedAndEntered) {
    TTempDir tmp; // brings the current directory back at the end
    const std::string before = Cwd();

    TCommandLine plain;
    // An empty string means success; otherwise the result is the message for the user.
    EXPECT_EQ(EnterStartFolder(plain, nullptr, tmp.Path()), "");
    EXPECT_EQ(Cwd(), before) << "without options the current directory stays";

    TCommandLine desktop;
    desktop.Desktop = true;
    // The home folder itself does not exist yet, so home, .config and qyx-control all have to be
    // made on the way.
    EXPECT_EQ(EnterStartFolder(desktop, nullptr, tmp.Path() + "/home"), "");
    EXPECT_EQ(Cwd(), tmp.Path() + "/home/.config/qyx-control");

    // With XDG_CONFIG_HOME given, the folder must appear below it and not below the home folder
    // passed along.
    EXPECT_EQ(EnterStartFolder(desktop, tmp.File("xdg").c_str(), tmp.Path()), "");
    EXPECT_EQ(Cwd(), tmp.File("xdg") + "/qyx-control");

    TCommandLine dir;
    // None of the three levels exists yet, so missing parents have to be created for
    // --settings-dir as well.
    dir.SettingsDir = tmp.File("a/b/c");
    EXPECT_EQ(EnterStartFolder(dir, nullptr, tmp.Path()), "");
    EXPECT_EQ(Cwd(), tmp.File("a/b/c"));
}

TEST(CommandLine, UnusableStartFolderIsReportedAndTheDirectoryStays) {
    TTempDir tmp;
    // A plain file in the way stops a folder from being made for root too, which a missing write
    // permission would not.
    WriteFileBytes(tmp.File("plain-file"), "x");
    const std::string before = Cwd();
    TCommandLine onFile;
    onFile.SettingsDir = tmp.File("plain-file");
    // The message has to name the path, so that the user can tell which folder was meant.
    EXPECT_NE(EnterStartFolder(onFile, nullptr, tmp.Path()).find("plain-file"), std::string::npos);
    TCommandLine below;
    below.SettingsDir = tmp.File("plain-file/sub");
    EXPECT_NE(EnterStartFolder(below, nullptr, tmp.Path()), "");
    TCommandLine desktop; // XDG_CONFIG_HOME names a file: no folder can be made in it
    desktop.Desktop = true;
    EXPECT_NE(EnterStartFolder(desktop, tmp.File("plain-file").c_str(), tmp.Path()), "");
    // Checked once after all three failures: none of them may have moved the process, since
    // relative file names depend on the current directory.
    EXPECT_EQ(Cwd(), before);
}

TEST(CommandLine, FailureStartedFromTheDesktopIsShownInABoxToo) {
    TTempDir tmp;
    WriteFileBytes(tmp.File("plain-file"), "x");
    // ApplyCommandLine has no parameter for this folder, unlike EnterStartFolder, so it has to
    // come through the environment. It names a file, which makes the --desktop case fail.
    setenv("XDG_CONFIG_HOME", tmp.File("plain-file").c_str(), 1);
    const struct {
        std::vector<std::string> Args;
        int Boxes;
    } cases[] = {
        {{"qyxcnt", "--desktop"}, 1}, // nobody reads stderr there
        {{"qyxcnt", "--settings-dir", tmp.File("plain-file")}, 0},
    };
    for (const auto& c : cases) {
        // A new recorder for each case, so that the count below is of this case's boxes alone.
        TMessageBoxRecorder boxes;
        std::vector<char*> argv;
        // The pointers lead into the strings of c.Args, which stay unchanged as long as argv is
        // used. The cast is there because argv takes char*, as main does.
        for (const std::string& a : c.Args)
            argv.push_back(const_cast<char*>(a.c_str()));
        std::ostringstream err;
        // A value means that the start is over, here with 1 for a folder that cannot be used.
        // After success the result is nullopt, as the next test expects.
        EXPECT_EQ(ApplyCommandLine(int(argv.size()), argv.data(), err), std::optional<int>(1));
        EXPECT_NE(err.str().find("cannot create the settings folder"), std::string::npos)
            << err.str();
        // Has to be an ASSERT, because Boxes[0] is read right after it and must exist.
        ASSERT_EQ(int(boxes.Boxes.size()), c.Boxes) << c.Args.back();
        if (c.Boxes) {
            EXPECT_EQ(boxes.Boxes[0].Icon, TMsgIcon::Error);
            EXPECT_TRUE(boxes.Boxes[0].Text.startsWith(
                QStringLiteral("Cannot create the settings folder ")));
        }
    }
    unsetenv("XDG_CONFIG_HOME");
}

TEST(CommandLine, WhatTheOptionsSayIsHandedOn) {
    TTempDir tmp;
    // Sends the folder that --desktop creates into the temporary one, away from the user's own
    // configuration.
    setenv("XDG_CONFIG_HOME", tmp.Path().c_str(), 1);
    for (const bool desktop : {true, false}) {
        std::vector<std::string> args = {"qyxcnt"};
        if (desktop)
            args.push_back("--desktop");
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        std::ostringstream err;
        TCommandLine parsed;
        // Starts out as the opposite of the expected value, so the check below passes only if
        // ApplyCommandLine really writes the field. With --desktop it goes in as false and must
        // come back true.
        parsed.Desktop = !desktop;
        EXPECT_EQ(ApplyCommandLine(int(argv.size()), argv.data(), err, &parsed), std::nullopt);
        EXPECT_EQ(parsed.Desktop, desktop);
    }
    // The environment belongs to the whole process. Left set, the variable would reach later tests
    // and, through systemEnvironment(), the programs that ProgramRun starts.
    unsetenv("XDG_CONFIG_HOME");
}

TEST(CommandLine, ProgramIconIsTheSvgDrawing) {
    const QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    // Needs the SVG icon plugin (libqt6svg6), which the package depends on.
    const QImage image = icon.pixmap(64, 64).toImage();
    ASSERT_FALSE(image.isNull());
    // QIcon may return a smaller pixmap than was asked for; a drawing that scales has to fill all
    // 64 pixels, and the middle is read at (32, 32) below.
    EXPECT_EQ(image.width(), 64);
    // The tile's corner is transparent, its middle painted.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(32, 32)), 255);
}

// The built program, run as the desktop or a terminal would run it.
class ProgramRun : public ::testing::Test {
protected:
    // Prepares only the environment and the folders. The tests start the programs themselves,
    // after changing Env_ as they need.
    void SetUp() override {
        Program = BuiltProgramQ("QYXCNT", "qyxcnt");
        Env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A slot folder of its own, so that parallel tests and the user's copies do not count.
        Env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), Qs(Tmp.Path()));
        // QProcess cannot start a program in a working directory that does not exist.
        QDir().mkpath(Qs(Tmp.File("cwd")));
    }
    // A failed ASSERT leaves a test early with its programs still running. They are ended here,
    // while the temporary folder they work in still exists.
    void TearDown() override {
        for (QProcess* p : {&App, &Sim}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }
    // Runs to the end; returns the exit code.
    int RunToEnd(const QStringList& args) {
        // Handed over on each run, so that what a test has changed in Env_ since the last one
        // takes effect.
        App.setProcessEnvironment(Env_);
        App.setWorkingDirectory(Qs(Tmp.File("cwd")));
        App.start(Program, args);
        EXPECT_TRUE(App.waitForFinished(20000)) << App.errorString().toStdString();
        // Read after the program has ended, so the output is complete. Out and Err hold the last
        // run only, and a test must look at them before it runs the program again.
        Out = QString::fromLocal8Bit(App.readAllStandardOutput());
        Err = QString::fromLocal8Bit(App.readAllStandardError());
        return App.exitCode();
    }
    // Starts qysim on a linked pty recording what it receives.
    void StartSim() {
        Sim.start(BuiltProgramQ("QYSIM", "qysim"),
                  {QStringLiteral("--link"), Qs(Tmp.File("port")), QStringLiteral("--transcript"),
                   Qs(Tmp.File("transcript"))});
        // The link is the sign that the simulator is ready, and the program must not be started
        // before. exists() follows a symbolic link, so one whose target is gone does not count.
        ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(Qs(Tmp.File("port"))); }, 10000));
    }
    bool SensorSpokenTo(int timeoutMs) {
        // QFileInfo remembers the size it has read, so each poll makes a new one. A transcript
        // that does not exist yet has size 0 and simply counts as silence.
        return WaitUntil([&] { return QFileInfo(Qs(Tmp.File("transcript"))).size() > 0; },
                         timeoutMs);
    }

    // Declared before the processes and therefore destroyed after them, so the folder outlives
    // both.
    TTempDir Tmp{false};
    QString Program;
    // A copy of the tests' own environment: changes to it reach the started program but not this
    // process, so nothing has to be undone.
    QProcessEnvironment Env_ = QProcessEnvironment::systemEnvironment();
    QProcess App, Sim;
    QString Out, Err;
};

TEST_F(ProgramRun, HelpAndVersionNeedNoDisplay) {
    // A platform that cannot start here: the options must answer before Qt is set up.
    Env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    Env_.remove(QStringLiteral("DISPLAY"));
    Env_.remove(QStringLiteral("WAYLAND_DISPLAY"));
    EXPECT_EQ(RunToEnd({QStringLiteral("--help")}), 0) << Err.toStdString();
    EXPECT_TRUE(Out.startsWith(QStringLiteral("Usage: qyxcnt "))) << Out.toStdString();
    EXPECT_TRUE(Out.contains(QStringLiteral("--settings-dir DIR")));
    EXPECT_EQ(RunToEnd({QStringLiteral("--version")}), 0) << Err.toStdString();
    // The whole output is compared, so a stray line before or after the version would fail the
    // test too.
    EXPECT_EQ(
        Out,
        QStringLiteral("QYX Control %1\nLicence: Apache-2.0\n").arg(QStringLiteral(QYX_VERSION)));
}

TEST_F(ProgramRun, BadOptionEndsWithStatus2AndAHint) {
    // A misspelt option must stop the program, or it would run on with settings from the wrong
    // folder.
    EXPECT_EQ(RunToEnd({QStringLiteral("--settings-dri"), QStringLiteral("x")}), 2);
    EXPECT_TRUE(Err.contains(QStringLiteral("unknown option '--settings-dri'")))
        << Err.toStdString();
    EXPECT_TRUE(Err.contains(QStringLiteral("qyxcnt --help")));
    // Both options are known, but they exclude each other. That counts as a usage error with
    // status 2, unlike a folder that cannot be created, which gives 1.
    EXPECT_EQ(RunToEnd({QStringLiteral("--desktop"), QStringLiteral("--settings-dir"),
                        QStringLiteral("x")}),
              2);
}

TEST_F(ProgramRun, SettingsFileComesFromTheChosenFolder) {
    // The start directory's own settings file names a port that does not exist; the chosen
    // folder's names the simulator. Only the second lets the program talk to the sensor.
    const struct {
        const char* What;
        QStringList Args;
        // Where the program should look for QyxCnt.ini with these arguments; the test puts the
        // working settings there.
        std::string Folder;
    } cases[] = {
        {"--desktop", {QStringLiteral("--desktop")}, Tmp.File("config/qyx-control")},
        {"--settings-dir",
         {QStringLiteral("--settings-dir"), Qs(Tmp.File("mine"))},
         Tmp.File("mine")},
    };
    // Set for both cases, but only --desktop takes its folder from it.
    Env_.insert(QStringLiteral("XDG_CONFIG_HOME"), Qs(Tmp.File("config")));
    WriteFileBytes(Tmp.File("cwd/QyxCnt.ini"), "[RS]\nCH=" + Tmp.File("no-such-port") + "\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case gets its own simulator, started before the program so that the port exists
        // when the settings name it.
        StartSim();
        QDir().mkpath(Qs(c.Folder));
        WriteFileBytes(c.Folder + "/QyxCnt.ini", "[RS]\nCH=" + Tmp.File("port") + "\n");
        // RunToEnd does not fit here, because the program is meant to stay up until the test ends
        // it.
        App.setProcessEnvironment(Env_);
        App.setWorkingDirectory(Qs(Tmp.File("cwd")));
        App.start(Program, c.Args);
        ASSERT_TRUE(App.waitForStarted(10000));
        EXPECT_TRUE(SensorSpokenTo(15000)) << App.readAllStandardError().toStdString();
        // Having spoken to the sensor is not enough: the program must still be running afterwards.
        EXPECT_EQ(App.state(), QProcess::Running);
        App.kill();
        App.waitForFinished(5000);
        Sim.terminate();
        Sim.waitForFinished(5000);
        // A transcript left from the first case would already be larger than 0, and SensorSpokenTo
        // could then succeed in the second without the program having sent a byte. The simulator
        // is ended first, as it writes this file.
        std::remove(Tmp.File("transcript").c_str());
    }
}
