// Which symbolic links the file replacement follows: those another user cannot have planted,
// as the kernel's protected-symlinks rule decides, whatever the machine's own setting.
#include "platform/SafeFile.h"
#include "log/LogFile.h"
#include "platform/IniFile.h"

#include "ScratchDir.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string Before = "[RS]\nCH=COM1\n";
const std::string After = "[RS]\nCH=COM2\n";
const std::string Refusal = ": it is a symbolic link in a shared folder, made by another user";

// A folder with the given mode and owner holding QyxCnt.ini, a link owned by linkOwner to a
// settings file in a private folder.
class SharedFolderLink {
public:
    SharedFolderLink(mode_t mode, uid_t folderOwner, uid_t linkOwner) {
        ScratchDir::Write(Target(), Before);
        std::filesystem::create_symlink(Target(), Link());
        Ok = ::lchown(Link().c_str(), linkOwner, gid_t(-1)) == 0 &&
             ::chown(FShared.Path().c_str(), folderOwner, gid_t(-1)) == 0 &&
             ::chmod(FShared.Path().c_str(), mode) == 0;
    }
    std::string Link() const { return FShared.File("QyxCnt.ini"); }
    std::string Target() const { return FPrivate.File("real.ini"); }
    // The shared folder holds only the link: no temporary file was left there.
    bool OnlyTheLink() const {
        int entries = 0;
        for (const auto& e : std::filesystem::directory_iterator(FShared.Path()))
            entries += e.path() == Link() ? 1 : 100;
        return entries == 1 && std::filesystem::is_symlink(Link());
    }
    bool Ok = false;

private:
    ScratchDir FShared, FPrivate;
};

// Writing CH=COM2 through the link; "" when written, else the message.
std::string WriteThrough(const std::string& link) {
    try {
        TIniFile(link).WriteString("RS", "CH", "COM2");
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(SafeFile, LinksAreFollowedOnlyWhereNoOtherUserCanHavePlantedThem) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "links owned by other users can only be made as root";
    const uid_t me = ::geteuid(), other = 4242, third = 4343;
    const struct {
        const char* name;
        mode_t mode;
        uid_t folderOwner, linkOwner;
        bool followed;
    } cases[] = {
        {"sticky shared folder, another user's link", 01777, me, other, false},
        {"sticky shared folder of a third user", 01777, other, third, false},
        {"sticky shared folder, its owner's link", 01777, other, other, true},
        {"sticky shared folder, this user's link", 01777, other, me, true},
        {"world-writable but not sticky", 0777, me, other, true},
        {"sticky but not world-writable", 01775, me, other, true},
        {"a private folder", 0700, me, other, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedFolderLink f(c.mode, c.folderOwner, c.linkOwner);
        ASSERT_TRUE(f.Ok);
        const std::string message = WriteThrough(f.Link());
        EXPECT_EQ(message, c.followed ? "" : "Unable to write to " + f.Link() + Refusal);
        EXPECT_EQ(ScratchDir::Read(f.Target()), c.followed ? After : Before);
        EXPECT_TRUE(f.OnlyTheLink());
    }
}

TEST(SafeFile, ALinkFurtherOnInTheChainIsJudgedInItsOwnFolder) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "links owned by other users can only be made as root";
    SharedFolderLink shared(01777, ::geteuid(), 4242);
    ASSERT_TRUE(shared.Ok);
    ScratchDir mine;
    const std::string first = mine.File("QyxCnt.ini");
    std::filesystem::create_symlink(shared.Link(), first);
    EXPECT_EQ(WriteThrough(first), "Unable to write to " + first +
                                       ": it leads through a symbolic link (" + shared.Link() +
                                       ") in a shared folder, made by another user");
    EXPECT_EQ(ScratchDir::Read(shared.Target()), Before);
    EXPECT_TRUE(std::filesystem::is_symlink(first));
}

TEST(SafeFile, TheLogsReplacementRefusesTheSameLinks) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "links owned by other users can only be made as root";
    SharedFolderLink f(01777, ::geteuid(), 4242);
    ASSERT_TRUE(f.Ok);
    // Even where it would write a file in place rather than leave it unwritten.
    const TFileWriteError e = ReplaceFileContents(f.Link(), "log\r\n", TInPlace::WhenNoTemporary);
    EXPECT_EQ(e.error, EACCES);
    EXPECT_EQ(": " + e.Reason(), Refusal);
    // The log's Save box gives the refusal's own words, not only "Permission denied".
    std::string saveMessage;
    try {
        WriteLogFile(f.Link(), QByteArray("log\r\n"));
    } catch (const std::runtime_error& failure) {
        saveMessage = failure.what();
    }
    EXPECT_NE(saveMessage.find(Refusal.substr(2)), std::string::npos) << saveMessage;
    EXPECT_EQ(ScratchDir::Read(f.Target()), Before);
    EXPECT_TRUE(f.OnlyTheLink());
}

TEST(SafeFile, OwnLinksAreFollowedRelativeDanglingAndInAChain) {
    ScratchDir dir;
    // Relative, through a second link, to a file not made yet: the write creates the target.
    std::filesystem::create_directory(dir.File("sub"));
    std::filesystem::create_symlink("sub/second", dir.File("QyxCnt.ini"));
    std::filesystem::create_symlink("new.ini", dir.File("sub/second"));
    EXPECT_EQ(WriteThrough(dir.File("QyxCnt.ini")), "");
    EXPECT_EQ(ScratchDir::Read(dir.File("sub/new.ini")), "[RS]\nCH=COM2\n");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("QyxCnt.ini")));

    // A loop ends in the system's own reason.
    std::filesystem::create_symlink("b", dir.File("a"));
    std::filesystem::create_symlink("a", dir.File("b"));
    EXPECT_EQ(WriteThrough(dir.File("a")),
              "Unable to write to " + dir.File("a") + ": " + std::strerror(ELOOP));
}

} // namespace
