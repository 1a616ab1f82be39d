// Settings files that are not what they seem: a FIFO, a device, a huge file, a huge value.
// Reading them must neither block nor cost memory, and the write at close must neither block
// nor cut a file short.
#include "platform/IniFile.h"

#include "ChildProcess.h"
#include "ScratchDir.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t MiB = std::size_t(1) << 20;

class IniFileLimitsTest : public ::testing::Test {
protected:
    ScratchDir Dir;
    std::string Path = Dir.File("QyxCnt.ini");

    // In a child that is killed after a few seconds: what [RS] CH reads as, then what the
    // write of CH=COM2 said ("written" when it did not throw).
    std::string ReadThenWrite(bool asOrdinaryUser = false) const {
        return InChild(
            [this]() -> std::string {
                TIniFile ini(Path);
                std::string report = ini.ReadString("RS", "CH", "COM1") + " | ";
                try {
                    ini.WriteString("RS", "CH", "COM2");
                    report += "written";
                } catch (const std::runtime_error& e) {
                    report += e.what();
                }
                return report;
            },
            asOrdinaryUser, 10);
    }
};

TEST_F(IniFileLimitsTest, AFifoReadsAsAbsentAndIsNotWrittenAtClose) {
    ASSERT_EQ(::mkfifo(Path.c_str(), 0600), 0);
    const std::string report = ReadThenWrite();
    EXPECT_EQ(report, "COM1 | Unable to write to " + Path + ": it is not a regular file");
    struct stat st;
    ASSERT_EQ(::lstat(Path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO stays as it was";
}

TEST_F(IniFileLimitsTest, ALinkToADeviceReadsAsAbsentAndIsNotWritten) {
    // /dev/zero never ends and /dev/null is empty: neither is a settings file.
    for (const char* device : {"/dev/zero", "/dev/null"}) {
        SCOPED_TRACE(device);
        std::filesystem::remove(Path);
        std::filesystem::create_symlink(device, Path);
        EXPECT_EQ(ReadThenWrite(),
                  "COM1 | Unable to write to " + Path + ": it is not a regular file");
        EXPECT_TRUE(std::filesystem::is_symlink(Path));
    }
}

TEST_F(IniFileLimitsTest, AFileOverOneMebibyteReadsAsAbsentAndIsNeverCutShort) {
    // One-character lines after a valid section: the shape that once took gigabytes.
    std::string big = "[RS]\nCH=COM7\n";
    big += std::string((MiB - big.size()) / 2 * 2, '\n');
    big.resize(MiB, 'x');
    ScratchDir::Write(Path, big);
    EXPECT_EQ(ReadThenWrite(), "COM7 | written") << "exactly 1 MiB is still read";
    EXPECT_EQ(TIniFile(Path).ReadString("RS", "CH", ""), "COM2");

    big = "[RS]\nCH=COM7\n" + std::string(MiB, '\n');
    ScratchDir::Write(Path, big);
    EXPECT_EQ(ReadThenWrite(), "COM1 | Unable to write to " + Path + ": it is larger than 1 MiB");
    EXPECT_EQ(std::filesystem::file_size(Path), big.size());
    EXPECT_EQ(ScratchDir::Read(Path), big);
}

TEST_F(IniFileLimitsTest, AValueOverFourKibibytesReadsAsAbsent) {
    const struct {
        std::size_t size;
        bool read;
    } cases[] = {{4096, true}, {4097, false}, {MiB / 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string value(c.size, 'v');
        ScratchDir::Write(Path, "[RS]\nCH=" + value + "\n[DEBUG]\nMODE=1\n");
        TIniFile ini(Path);
        EXPECT_EQ(ini.ReadString("RS", "CH", "COM1"), c.read ? value : "COM1");
        EXPECT_EQ(ini.ReadInteger("DEBUG", "MODE", 0), 1) << "the other keys still read";
        // The file itself is sound: the port chosen later replaces the long value.
        ini.WriteString("RS", "CH", "COM3");
        EXPECT_EQ(ScratchDir::Read(Path), "[RS]\nCH=COM3\n[DEBUG]\nMODE=1\n");
    }
}

TEST_F(IniFileLimitsTest, AFileWithoutReadPermissionReadsAsAbsentAndIsNotReplaced) {
    ScratchDir::Write(Path, "[RS]\nCH=COM4\n[Other]\nK=v\n");
    ::chmod(Path.c_str(), 0200);
    ::chmod(Dir.Path().c_str(), 0777);
    const std::string report = ReadThenWrite(true);
    ::chmod(Path.c_str(), 0644);
    EXPECT_EQ(report, "COM1 | Unable to write to " + Path + ": " + std::strerror(EACCES));
    EXPECT_EQ(ScratchDir::Read(Path), "[RS]\nCH=COM4\n[Other]\nK=v\n");
}

} // namespace
