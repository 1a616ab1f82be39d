// Whether the alarm hook may run: the settings file and the program must be the user's (the
// program may be root's) and writable by nobody else, nor replaceable through their folders.
#include "alarm/HookTrust.h"
#include "tests/platform/ScratchDir.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
void Write(const std::string& path, const std::string& text, mode_t mode) {
    std::ofstream(path) << text;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

struct TTrustCase {
    const char* name;
    mode_t settingsMode, programMode, folderMode;
    bool otherUser;      // judged for a user who owns neither
    const char* refused; // the start of the reason, "" when it may run
};

const TTrustCase TrustCases[] = {
    {"OwnFilesMayRun", 0600, 0700, 0700, false, ""},
    {"ReadableByOthersIsFine", 0644, 0755, 0755, false, ""},
    {"GroupWritableSettings", 0660, 0700, 0700, false, "the settings file is writable by others"},
    {"WorldWritableSettings", 0602, 0700, 0700, false, "the settings file is writable by others"},
    {"GroupWritableProgram", 0600, 0770, 0700, false, "the program is writable by others"},
    {"WorldWritableProgram", 0600, 0707, 0700, false, "the program is writable by others"},
    {"ProgramNotExecutable", 0600, 0600, 0700, false, "the program cannot be run"},
    {"FolderWritableByOthers", 0600, 0700, 0777, false, "the folder "},
    {"StickyFolderKeepsOthersOut", 0600, 0700, 01777, false, ""},
    {"SettingsOfAnotherUser", 0600, 0700, 0700, true, "the settings file is not the user's own"},
};

class HookTrustTest : public ::testing::TestWithParam<TTrustCase> {};

TEST_P(HookTrustTest, Judged) {
    const TTrustCase& c = GetParam();
    ScratchDir dir;
    const std::string bin = dir.File("bin");
    ASSERT_EQ(::mkdir(bin.c_str(), 0700), 0);
    const std::string program = bin + "/hook";
    Write(program, "#!/bin/sh\n", c.programMode);
    const std::string settings = dir.File("QyxCnt.ini");
    Write(settings, "[RS]\nCH=COM1\n[ALARM]\nCOMMAND=" + program + "\nARG1=a b\nARG2=\n",
          c.settingsMode);
    ASSERT_EQ(::chmod(bin.c_str(), c.folderMode), 0);
    // root reads and runs what its modes forbid: judged as another user, whose uid it is not.
    const unsigned uid = c.otherUser ? unsigned(::geteuid()) + 4321 : unsigned(::geteuid());
    const THookCommand h = ReadHookCommand(settings, uid);
    EXPECT_TRUE(h.configured);
    if (std::string(c.refused).empty()) {
        EXPECT_EQ(h.refused, "");
        EXPECT_EQ(h.program, program);
        EXPECT_EQ(h.args, (std::vector<std::string>{"a b", ""}));
    } else {
        EXPECT_EQ(h.refused.rfind(c.refused, 0), 0u) << h.refused;
    }
    ::chmod(bin.c_str(), 0700);
}

INSTANTIATE_TEST_SUITE_P(Modes, HookTrustTest, ::testing::ValuesIn(TrustCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HookCommand, NoneSetIsNeitherRunNorJudged) {
    ScratchDir dir;
    const std::string settings = dir.File("QyxCnt.ini");
    Write(settings, "[RS]\nCH=COM1\n", 0666); // writable by all, but there is nothing to run
    const THookCommand h = ReadHookCommand(settings, unsigned(::geteuid()));
    EXPECT_FALSE(h.configured);
    EXPECT_EQ(h.refused, "");
    EXPECT_FALSE(ReadHookCommand(dir.File("missing.ini"), unsigned(::geteuid())).configured);
}

TEST(HookCommand, ProgramPaths) {
    ScratchDir dir;
    std::string real;
    EXPECT_EQ(ProgramRefusal("hook.sh", unsigned(::geteuid()), real),
              "the command is not an absolute path");
    EXPECT_EQ(ProgramRefusal(dir.File("nothing"), unsigned(::geteuid()), real)
                  .rfind("the program cannot be found", 0),
              0u);
    EXPECT_EQ(ProgramRefusal(dir.Path(), unsigned(::geteuid()), real),
              "the program is not a regular file");
    // Root's programs in root's folders are anyone's to use.
    EXPECT_EQ(ProgramRefusal("/bin/sh", unsigned(::geteuid()) + 4321, real), "");
    // A link is judged, and run, where it leads.
    const std::string target = dir.File("hook");
    Write(target, "#!/bin/sh\n", 0700);
    ASSERT_EQ(::symlink(target.c_str(), dir.File("link").c_str()), 0);
    EXPECT_EQ(ProgramRefusal(dir.File("link"), unsigned(::geteuid()), real), "");
    EXPECT_EQ(real, target);
    // A program of another user is refused: judged for a user who is not its owner. Run as
    // root, the program is root's, which anyone may use.
    if (::geteuid() != 0)
        EXPECT_EQ(ProgramRefusal(target, unsigned(::geteuid()) + 4321, real)
                      .rfind("the program is neither the user's nor root's", 0),
                  0u);
    else
        EXPECT_EQ(ProgramRefusal(target, 4321, real), "");
}
} // namespace
