// Writing a saved log on disk: what replacing a file keeps, and what a failed write leaves.
#include "log/LogFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The length is taken up to the first zero byte, so expected bytes given this way cannot contain
// one.
QByteArray B(const char* s) {
    return QByteArray(s);
}

// lstat looks at a symbolic link itself rather than its target, which the link test needs. If the
// call fails, the zeroed struct yields mode 0 and the type checks fail as well.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

// An empty result means that the write succeeded. Other exception types are not caught here and
// fail the test.
std::string FailureOf(const std::string& path, const QByteArray& bytes) {
    try {
        WriteLogFile(path, bytes);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

// Hidden and System widen the listing to dot files and device nodes, so a leftover temporary is
// seen whatever its name begins with, and the device test finds its node.
QStringList EntriesOf(const TTempDir& dir) {
    return QDir(QString::fromStdString(dir.Path()))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TEST(LogFileBytes, LineBreaksBecomeCrLfAndNothingIsAdded) {
    EXPECT_EQ(LogFileBytes(QString()), QByteArray());
    EXPECT_EQ(LogFileBytes(QStringLiteral("12:00:00 0V\n")), B("12:00:00 0V\r\n"));
    // The empty line keeps its own CR LF, and the last line, which had no break, gets none.
    EXPECT_EQ(LogFileBytes(QStringLiteral("a\nb\n\nc")), B("a\r\nb\r\n\r\nc"));
    // Paragraph and line separators of the text control are line breaks too.
    EXPECT_EQ(LogFileBytes(QStringLiteral("a") + QChar::ParagraphSeparator + "b" +
                           QChar::LineSeparator + "c"),
              B("a\r\nb\r\nc"));
    // A line end that already is CR LF does not double.
    EXPECT_EQ(LogFileBytes(QStringLiteral("a\r\nb")), B("a\r\nb"));
}

TEST(LogFileBytes, TextIsEncodedInTheCharsetAndWhatItCannotHoldIsAQuestionMark) {
    // One EUC-JP literal below is split before "05" because a hex escape takes in all hex digits
    // that follow: "\xFE05" would be read as one oversized character.
    struct Case {
        const char* charset;
        QString text;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", QStringLiteral("\u00FC \u505C\n"), B("\xC3\xBC \xE5\x81\x9C\r\n")},
        // The C locale's ASCII keeps what it cannot hold as UTF-8 rather than losing it.
        {"ANSI_X3.4-1968", QStringLiteral("\u00FC\n"), B("\xC3\xBC\r\n")},
        {"ISO-8859-1", QStringLiteral("Probe \u00FC \u00B5\n"), B("Probe \xFC \xB5\r\n")},
        {"ISO-8859-1", QStringLiteral("\u00FC\u505C\u00FC"), B("\xFC?\xFC")},
        {"ISO-8859-1", QStringLiteral("a\U0001F600b"), B("a?b")}, // outside the BMP
        {"EUC-JP", QStringLiteral("14\u664205\u5206 \u00FC\n"),
         B("14\xBB\xFE"
           "05\xCA\xAC \x8F\xAB\xE4\r\n")},
        {"EUC-JP", QStringLiteral("\u6642\u20AC\u6642"), B("\xBB\xFE?\xBB\xFE")},
        // With shift states the "?" is written in the ASCII state, and the text ends in it.
        {"ISO-2022-JP", QStringLiteral("\u6642\u00FC\u6642"), B("\x1B$B;~\x1B(B?\x1B$B;~\x1B(B")},
        // A charset the system does not know keeps the text as UTF-8.
        {"NO-SUCH-CHARSET", QStringLiteral("\u00FC"), B("\xC3\xBC")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.charset) + " " + c.text.toStdString());
        // Compared as hex, so that a failure prints readable bytes instead of broken text.
        EXPECT_EQ(LogFileBytes(c.text, c.charset).toHex(' '), c.bytes.toHex(' '));
    }
}

TEST(LogFile, NewFileIsCreatedWithTheUsualMode) {
    TTempDir dir(false);
    // The mask is fixed so that the result does not hang on the caller's: 0666 without 022 is
    // 0644. It belongs to the whole process and is put back before the checks.
    const mode_t old = ::umask(022);
    WriteLogFile(dir.File("new.log"), B("x\r\n"));
    ::umask(old);
    EXPECT_EQ(ReadFileBytes(dir.File("new.log")), "x\r\n");
    EXPECT_EQ(ModeOf(dir.File("new.log")) & 07777, 0644u);
    EXPECT_EQ(EntriesOf(dir), QStringList{"new.log"});
}

TEST(LogFile, ReplacedFileKeepsItsModeAndNoTemporaryRemains) {
    TTempDir dir(false);
    const std::string path = dir.File("old.log");
    // The old content is much longer than the 7 new bytes, so a tail left by overwriting without
    // truncation would show.
    WriteFileBytes(path, std::string(10000, 'o'));
    // 0640 differs from the 0644 that a new file gets under the common mask, so a replacement that
    // takes the default mode is caught.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    WriteLogFile(path, B("short\r\n"));
    EXPECT_EQ(ReadFileBytes(path), "short\r\n");
    EXPECT_EQ(ModeOf(path) & 07777, 0640u);
    EXPECT_EQ(EntriesOf(dir), QStringList{"old.log"});
}

TEST(LogFile, SymbolicLinkStaysAndItsTargetIsReplaced) {
    TTempDir dir(false);
    const std::string target = dir.File("target.log");
    const std::string link = dir.File("link.log");
    WriteFileBytes(target, "old");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    WriteLogFile(link, B("new\r\n"));
    // Renaming a new file onto the link's own name would turn the link into a plain file and leave
    // the target old.
    EXPECT_TRUE(S_ISLNK(ModeOf(link)));
    EXPECT_EQ(ReadFileBytes(target), "new\r\n");
}

TEST(LogFile, DeviceIsWrittenInPlaceNotReplaced) {
    TTempDir dir(false);
    const std::string device = dir.File("null");
    // Making a device node needs privileges that an ordinary user lacks, hence the skip.
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device node can be made here: " << std::strerror(errno);
    WriteLogFile(device, B("gone\r\n"));
    EXPECT_TRUE(S_ISCHR(ModeOf(device)));
    EXPECT_EQ(EntriesOf(dir), QStringList{"null"});
}

TEST(LogFile, FailedWriteLeavesTheOldFileWhole) {
    TTempDir dir(false);
    const std::string path = dir.File("keep.log");
    WriteFileBytes(path, "old line\r\n");
    // Files of this process may not grow past 16 bytes now: the write of the new text fails
    // half-way, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit goes down, so the process may raise it again without privileges. With
    // SIGXFSZ ignored, the write returns EFBIG instead of the signal ending the process.
    rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // FailureOf catches the exception, so the line that restores the limit is reached.
    const std::string message = FailureOf(path, QByteArray(4096, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
    // Writing in place could have left the first 16 new bytes here instead of the old line.
    EXPECT_EQ(ReadFileBytes(path), "old line\r\n");
    // The failed write must also clear away what it had begun.
    EXPECT_EQ(EntriesOf(dir), QStringList{"keep.log"});
}

TEST(LogFile, FailuresNameTheFileAndTheReason) {
    TTempDir dir(false);
    WriteFileBytes(dir.File("plain"), "p");
    ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0755), 0);
    struct Case {
        std::string path;
        int error;
    };
    // In order: the parent folder is absent, the parent is a plain file, the target is itself a
    // folder, and the path is empty.
    const Case cases[] = {{dir.File("missing/x.log"), ENOENT},
                          {dir.File("plain/x.log"), ENOTDIR},
                          {dir.File("folder"), EISDIR},
                          {std::string(), ENOENT}};
    for (const Case& c : cases) {
        const std::string message = FailureOf(c.path, B("x"));
        // The quotes matter for the empty path: a search for an empty string matches every
        // message, while a search for two adjacent quotes does not.
        EXPECT_NE(message.find("\"" + c.path + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(std::strerror(c.error)), std::string::npos)
            << c.path << ": " << message;
    }
    // The file that served as a parent folder must come through unchanged.
    EXPECT_EQ(ReadFileBytes(dir.File("plain")), "p");
}

} // namespace
