/*
 * Checks how settings are read from and written to an ini file, mostly by comparing the whole file
 * with the exact text expected after a write. Each test starts from a path in a scratch folder
 * where no file exists until the test or a write creates it. The reading tests cover name
 * matching, trimming and defaults; the writing tests cover where a key lands and what must stay
 * unchanged. The failure tests demand an exception and, where a file already existed, that it is
 * still there unharmed. Those that need lower rights or a resource limit run the write in a child
 * process and check the message it sends back.
 */
#include "platform/IniFile.h"

#include "ChildProcess.h"
#include "ScratchDir.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    ScratchDir Dir;
    // Initialised from Dir, so it must stay declared after it.
    std::string Path = Dir.File("QyxCnt.ini");
};

TEST_F(IniFileTest, ReadsByCaseInsensitiveNamesWithTrimmedValues) {
    ScratchDir::Write(Path, "orphan=before any section\n"
                            "; comment=not a key\n"
                            "[RS]\n"
                            "  Ch =  COM7  \n"
                            "Empty=\n"
                            "eq=a=b = c\n"
                            "tabbed\t=\tvalue\t\n"
                            "no equals sign here\n"
                            "\n"
                            "[ debug ]\n"
                            "MODE=0x2\n"
                            "[Other]\n"
                            "ch=COM9\n"
                            "[RS]\n"
                            "late=second RS section\n");
    TIniFile ini(Path);
    // A line is split at its first equals sign, so "eq" keeps "a=b = c". A key that is present but
    // empty gives the empty string, not the default. A key before the first section, a comment and
    // a line without an equals sign cannot be read as keys.
    struct Case {
        const char *section, *key, *expected;
    } cases[] = {
        {"RS", "CH", "COM7"},      {"rs", "ch", "COM7"},      {"RS", "Empty", ""},
        {"RS", "eq", "a=b = c"},   {"RS", "TABBED", "value"}, {"DEBUG", "mode", "0x2"},
        {"Other", "CH", "COM9"},   {"RS", "orphan", "dflt"},  {"RS", "; comment", "dflt"},
        {"RS", "missing", "dflt"}, {"Nope", "CH", "dflt"},    {"RS", "no equals sign here", "dflt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.expected);
    }
}

TEST_F(IniFileTest, ReadIntegerTakesDecimalAndHexElseTheDefault) {
    // The default 77 appears nowhere in the file, so getting it proves the text was refused. 0X1F
    // gives 16 + 15 = 31; 2147483648 is one more than an int32_t holds and is refused rather than
    // wrapped; "1 2" is refused as a whole instead of being read as 1.
    ScratchDir::Write(Path, "[DEBUG]\nhex=0x2\nHEX2=0X1F\ndec= 12 \nneg=-5\nbad=abc\n"
                            "empty=\nspaced=1 2\nbig=2147483648\nplus=+3\n");
    TIniFile ini(Path);
    struct Case {
        const char* key;
        int32_t expected;
    } cases[] = {{"hex", 2},    {"hex2", 31},   {"dec", 12}, {"neg", -5}, {"bad", 77},
                 {"empty", 77}, {"spaced", 77}, {"big", 77}, {"plus", 3}, {"absent", 77}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.ReadInteger("DEBUG", c.key, 77), c.expected);
    }
}

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndFirstWriteCreatesIt) {
    TIniFile ini(Path);
    EXPECT_EQ(ini.ReadString("RS", "CH", "COM1"), "COM1");
    EXPECT_EQ(ini.ReadInteger("DEBUG", "MODE", 0), 0);
    EXPECT_FALSE(std::filesystem::exists(Path)) << "reading must not create the file";
    // The value equals the default that was just read, yet it must still be stored.
    ini.WriteString("RS", "CH", "COM1");
    EXPECT_EQ(ScratchDir::Read(Path), "[RS]\nCH=COM1\n");
}

TEST_F(IniFileTest, WriteKeepsEveryOtherLineAsItWas) {
    const std::string before = "; settings\n"
                               "[rs]\n"
                               "  ch = COM3   \n"
                               "Speed=19200\n"
                               "odd line\n"
                               "\n"
                               "[DEBUG]\n"
                               "MODE=1\n";
    ScratchDir::Write(Path, before);
    TIniFile ini(Path);
    ini.WriteString("RS", "CH", "ttyUSB0");
    // Only the value is replaced: the indent, the key's own spelling and the spaces around the
    // equals sign stay, while the blanks after the old value go.
    EXPECT_EQ(ScratchDir::Read(Path), "; settings\n"
                                      "[rs]\n"
                                      "  ch = ttyUSB0\n"
                                      "Speed=19200\n"
                                      "odd line\n"
                                      "\n"
                                      "[DEBUG]\n"
                                      "MODE=1\n");
    EXPECT_EQ(ini.ReadString("RS", "CH", ""), "ttyUSB0");
}

TEST_F(IniFileTest, MissingKeyGoesToTheEndOfItsSectionAndMissingSectionToTheEnd) {
    // Two awkward spots: a blank line and a comment stand between the last key of [DEBUG] and the
    // next header, and the last line has no line end. Level must land directly below MODE=1, above
    // the blank line, and X=1 must get a line end before CH is added, or the two would run
    // together.
    ScratchDir::Write(Path, "[DEBUG]\nMODE=1\n\n; next\n[RS]\nX=1");
    TIniFile ini(Path);
    ini.WriteString("debug", "Level", "3");
    ini.WriteString("RS", "CH", "COM2");
    ini.WriteString("New", "K", "v");
    EXPECT_EQ(ScratchDir::Read(Path), "[DEBUG]\nMODE=1\nLevel=3\n\n; next\n[RS]\nX=1\nCH=COM2\n"
                                      "[New]\nK=v\n");
    EXPECT_EQ(ini.ReadString("DEBUG", "LEVEL", ""), "3");
    EXPECT_EQ(ini.ReadString("New", "k", ""), "v");
}

TEST_F(IniFileTest, KeyInAnEmptySectionFollowsItsHeader) {
    ScratchDir::Write(Path, "[RS]\n[DEBUG]\nMODE=0\n");
    TIniFile(Path).WriteString("RS", "CH", "COM4");
    EXPECT_EQ(ScratchDir::Read(Path), "[RS]\nCH=COM4\n[DEBUG]\nMODE=0\n");
}

// Files from Windows editors: CR LF or CR-only line ends, with or without a UTF-8 byte-order
// mark. Each is read, and written back in its own style with the mark kept (not taken for an
// unreadable file that gets a second [RS] section).
TEST_F(IniFileTest, LineEndStyleAndByteOrderMarkAreReadAndKept) {
    const std::string bom = "\xEF\xBB\xBF";
    for (const std::string& eol : {std::string("\n"), std::string("\r\n"), std::string("\r")})
        for (const std::string& mark : {std::string(), bom}) {
            SCOPED_TRACE((eol == "\n"   ? "LF"
                          : eol == "\r" ? "CR"
                                        : "CRLF") +
                         std::string(mark.empty() ? "" : " + BOM"));
            // Builds both the input and the expected text with the same mark and line end, so a
            // single added line in another style makes the comparison fail.
            auto lines = [&](std::initializer_list<const char*> texts) {
                std::string out = mark;
                for (const char* t : texts)
                    out += t + eol;
                return out;
            };
            ScratchDir::Write(Path, lines({"[RS]", "CH=COM3", "[DEBUG]", "MODE=2"}));
            TIniFile ini(Path);
            EXPECT_EQ(ini.ReadString("RS", "CH", ""), "COM3");
            EXPECT_EQ(ini.ReadInteger("DEBUG", "MODE", 0), 2);
            // The three writes take the three different paths: replacing a value, adding a key to
            // a section and adding a section.
            ini.WriteString("RS", "CH", "COM5");
            ini.WriteString("RS", "Extra", "1");
            ini.WriteString("Added", "A", "b");
            EXPECT_EQ(ScratchDir::Read(Path),
                      lines({"[RS]", "CH=COM5", "Extra=1", "[DEBUG]", "MODE=2", "[Added]", "A=b"}));
        }
}

TEST_F(IniFileTest, AByteOrderMarkAloneOrBeforeALastLineWithoutEnd) {
    const std::string bom = "\xEF\xBB\xBF";
    // A mark alone offers no line end to copy, so the new lines get a plain LF.
    ScratchDir::Write(Path, bom);
    TIniFile(Path).WriteString("RS", "CH", "COM2");
    EXPECT_EQ(ScratchDir::Read(Path), bom + "[RS]\nCH=COM2\n");

    // The last line has no line end, and replacing its value must not add one.
    ScratchDir::Write(Path, bom + "[rs]\rch = COM7");
    EXPECT_EQ(TIniFile(Path).ReadString("RS", "CH", ""), "COM7");
    TIniFile(Path).WriteString("RS", "CH", "COM8");
    EXPECT_EQ(ScratchDir::Read(Path), bom + "[rs]\rch = COM8");
}

TEST_F(IniFileTest, TwoObjectsOnOneFileSeeEachOthersWrites) {
    // Both objects are built before the file exists, so an object that kept the contents it found
    // at the start would miss the other's write.
    TIniFile a(Path), b(Path);
    a.WriteString("RS", "CH", "COM2");
    EXPECT_EQ(b.ReadString("RS", "CH", ""), "COM2");
    b.WriteString("RS", "CH", "COM3");
    EXPECT_EQ(a.ReadString("RS", "CH", ""), "COM3");
}

TEST_F(IniFileTest, WriteKeepsTheFileModeAndWritesThroughALink) {
    const std::string real = Dir.File("real.ini");
    ScratchDir::Write(real, "[RS]\nCH=COM1\n");
    ::chmod(real.c_str(), 0640);
    // The target is relative, so it is resolved from the folder that holds the link.
    std::filesystem::create_symlink("real.ini", Path);
    TIniFile(Path).WriteString("RS", "CH", "COM6");
    EXPECT_TRUE(std::filesystem::is_symlink(Path));
    EXPECT_EQ(ScratchDir::Read(real), "[RS]\nCH=COM6\n");
    struct stat st;
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions. A file newly created under the
    // common umask of 022 would show 0644 here, not 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(IniFileTest, LineBreakInANameOrValueIsRefusedAndTheFileUntouched) {
    ScratchDir::Write(Path, "[RS]\nCH=COM1\n");
    TIniFile ini(Path);
    // Written as it stands, this value would add a [DEBUG] section that sets MODE to 2. A lone CR
    // is refused too, because the reader takes it as a line end.
    EXPECT_THROW(ini.WriteString("RS", "CH", "COM2\n[DEBUG]\nMODE=2"), std::runtime_error);
    EXPECT_THROW(ini.WriteString("RS\r", "CH", "COM2"), std::runtime_error);
    EXPECT_THROW(ini.WriteString("RS", "C\nH", "COM2"), std::runtime_error);
    EXPECT_EQ(ScratchDir::Read(Path), "[RS]\nCH=COM1\n");
}

TEST_F(IniFileTest, FailedWriteNamesTheFileAndTheReason) {
    // The folder does not exist either, and the write is expected to report that instead of
    // creating it.
    const std::string missing = Dir.File("no-such-dir/QyxCnt.ini");
    try {
        TIniFile(missing).WriteString("RS", "CH", "COM1");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(missing), std::string::npos) << what;
        EXPECT_NE(what.find(std::strerror(ENOENT)), std::string::npos) << what;
    }
}

TEST_F(IniFileTest, ReadOnlyFolderFailsTheWriteAndKeepsTheFile) {
    const std::string ro = Dir.File("ro");
    std::filesystem::create_directory(ro);
    const std::string path = ro + "/QyxCnt.ini";
    ScratchDir::Write(path, "[RS]\nCH=COM1\n");
    ::chmod(Dir.Path().c_str(), 0755);
    ::chmod(path.c_str(), 0644);
    ::chmod(ro.c_str(), 0555);
    // Root is not held back by permission bits, so the write runs as an ordinary user. The scratch
    // folder is opened to others above so that this user can reach the file at all.
    const std::string message = InChild(
        [&]() -> std::string {
            TIniFile ini(path);
            // Reading must work first; otherwise a path the child cannot reach would look like the
            // refused write.
            if (ini.ReadString("RS", "CH", "") != "COM1")
                return "cannot read";
            try {
                ini.WriteString("RS", "CH", "COM2");
            } catch (const std::runtime_error& e) {
                return e.what();
            }
            return "no exception";
        },
        true);
    ::chmod(ro.c_str(), 0755);
    // The other texts the child can return do not contain the path, so they fail here.
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find(std::strerror(EACCES)), std::string::npos) << message;
    EXPECT_EQ(ScratchDir::Read(path), "[RS]\nCH=COM1\n");
}

TEST_F(IniFileTest, UnreadableFileIsNotReplaced) {
    // A folder where the file should be cannot be read as text: the write must fail rather
    // than replace it with a file of one key.
    std::filesystem::create_directory(Path);
    // The exception alone is not enough: the folder must also still be there afterwards.
    EXPECT_THROW(TIniFile(Path).WriteString("RS", "CH", "COM1"), std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_directory(Path));
}

TEST_F(IniFileTest, WriteThatRunsOutOfSpaceLeavesTheOldFileWhole) {
    const std::string before = "[RS]\nCH=COM1\n[DEBUG]\nMODE=0\n";
    ScratchDir::Write(Path, before);
    // The ignored signal and the lowered limit last as long as the process, so they are set in a
    // child. By default SIGXFSZ would end it before the write could return an error.
    const std::string message = InChild([&]() -> std::string {
        // A file size limit below the new content makes the write itself fail (EFBIG).
        ::signal(SIGXFSZ, SIG_IGN);
        // In bytes: the old file has 28, and the new one would need 28 - 4 + 200 = 224. The limit
        // does not affect the pipe that carries the message back.
        struct rlimit lim = {16, 16};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        try {
            TIniFile(Path).WriteString("RS", "CH", std::string(200, 'x'));
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "no exception";
    });
    EXPECT_NE(message.find(Path), std::string::npos) << message;
    EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
    EXPECT_EQ(ScratchDir::Read(Path), before);
    // The settings file must be the only entry left in the folder after the failed write.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(Dir.Path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1) << "the temporary file must be removed";
}

} // namespace
