// What reaches the medium: a recording's file is flushed at most once a second while lines
// come and once more at its close, the log's recovery file before it is reported written. The
// calls are the system's own, seen through the linker's wrap (tests/recording/SyncCalls.h).
#include "tests/recording/SyncCalls.h"
#include "app/RecoveryFile.h"
#include "recording/RecordFile.h"
#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

std::string RealPath(const std::string& path) {
    return std::filesystem::canonical(path).string();
}

} // namespace

// The window's recording opens its file by name, qyxrec's hands over a descriptor it opened.
class RecordingSyncs : public ::testing::TestWithParam<bool> {};

TEST_P(RecordingSyncs, EachSecondAndAtTheCloseCoveringWhatWasWritten) {
    const bool byDescriptor = GetParam();
    TTempDir dir(false);
    const std::string path = dir.File("run.csv");
    std::chrono::steady_clock::time_point now{};
    TRecordFile file([&now] { return now; });
    TakeSyncCalls();
    if (byDescriptor) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(file.OpenDescriptor(fd, path, "h\n")) << file.Error();
        ::close(fd);
    } else {
        ASSERT_TRUE(file.Open(path, "h\n")) << file.Error();
    }
    const std::string real = RealPath(path);
    long long written = 2;

    // Ten lines inside the first second: none flushed yet.
    for (int i = 0; i < 10; ++i) {
        now += std::chrono::milliseconds(99);
        ASSERT_TRUE(file.Append("line\n"));
        written += 5;
    }
    EXPECT_TRUE(SyncCallsOn(TakeSyncCalls(), real).empty());

    // The line that completes the second is flushed with everything before it.
    now += std::chrono::milliseconds(10);
    ASSERT_TRUE(file.Append("second\n"));
    written += 7;
    auto calls = SyncCallsOn(TakeSyncCalls(), real);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].call, "fdatasync");
    EXPECT_EQ(calls[0].size, written);
    EXPECT_EQ(calls[0].result, 0);

    // A line soon after is not; the close flushes it.
    now += std::chrono::milliseconds(100);
    ASSERT_TRUE(file.Append("last\n"));
    written += 5;
    EXPECT_TRUE(SyncCallsOn(TakeSyncCalls(), real).empty());
    ASSERT_TRUE(file.Close()) << file.Error();
    calls = SyncCallsOn(TakeSyncCalls(), real);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].call, "fdatasync");
    EXPECT_EQ(calls[0].size, written);
    EXPECT_EQ(calls[0].result, 0);
}

INSTANTIATE_TEST_SUITE_P(OpenedBy, RecordingSyncs, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Descriptor" : "Name");
                         });

TEST(RecoveryFileSync, TheWholeTextIsFlushedBeforeThePathIsReturned) {
    TTempDir dir(false);
    const QByteArray text(5000, 'x');
    TakeSyncCalls();
    const std::string path =
        WriteRecoveryFile(dir.Path(), 1, QDateTime(QDate(2026, 12, 22), QTime(14, 5, 9)), text);
    const auto calls = SyncCallsOn(TakeSyncCalls(), RealPath(path));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].call == "fsync" || calls[0].call == "fdatasync") << calls[0].call;
    EXPECT_EQ(calls[0].size, text.size());
    EXPECT_EQ(calls[0].result, 0);
    EXPECT_EQ(ReadFileBytes(path), text.toStdString());
}
