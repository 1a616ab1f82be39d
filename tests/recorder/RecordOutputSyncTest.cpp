// What of qyxrec's rows reaches the medium and when: every row is in the file the moment it is
// taken, the file is flushed once per RowsSyncInterval while rows come, covering every row
// before, and once more at the close. The calls are the system's own, seen through the
// linker's wrap (tests/recording/SyncCalls.h).
#include "recorder/RecordOutput.h"
#include "tests/recording/SyncCalls.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

long long SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

} // namespace

TEST(RecordOutputSyncs, EachRowAtOnceAndTheMediumEverySyncIntervalAndAtTheClose) {
    std::string pattern = (fs::temp_directory_path() / "qyxrec-sync-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string dir = fs::canonical(pattern).string();
    const std::string path = dir + "/run.csv";
    system_clock::time_point wall{milliseconds(1798761600000LL)};
    steady_clock::time_point steady{};
    TOutputSettings settings;
    settings.path = path;
    TRecordOutput out(
        settings, std::make_unique<TCsvFormat>(), [](TPriority, const std::string&) {},
        [&] { return wall; }, [&] { return steady; });
    std::string message;
    ASSERT_EQ(out.OpenTarget(&message), TOutputTarget::TState::Open) << message;
    ASSERT_TRUE(out.Begin(&message)) << message;
    TakeSyncCalls();

    // Rows every 100 ms for two and a half intervals.
    const auto step = milliseconds(100);
    const long long rows = 25 * (duration_cast<milliseconds>(RowsSyncInterval) / step) / 10;
    std::vector<long long> syncedAt; // the file's size after each row that was followed by a sync
    for (long long i = 0; i < rows; ++i) {
        wall += step;
        steady += step;
        TReading r;
        r.time = time_point_cast<milliseconds>(wall);
        r.raw = int16_t(i);
        const long long before = SizeOf(path);
        ASSERT_TRUE(out.Take(r, &message)) << message;
        // In the kernel at once: a crash of the program loses nothing taken.
        ASSERT_EQ(SizeOf(path), before + (long long)TCsvFormat().Line(r).size()) << i;
        const auto calls = SyncCallsOn(TakeSyncCalls(), path);
        ASSERT_LE(calls.size(), 1u) << i;
        if (calls.empty())
            continue;
        EXPECT_EQ(calls[0].call, "fdatasync");
        EXPECT_EQ(calls[0].result, 0);
        // The flush covers every row so far.
        EXPECT_EQ(calls[0].size, SizeOf(path));
        syncedAt.push_back(i);
    }
    // One flush per interval, the first a whole interval after the start, not one per row.
    const long long perInterval = duration_cast<milliseconds>(RowsSyncInterval) / step;
    ASSERT_EQ(syncedAt.size(), 2u);
    EXPECT_EQ(syncedAt[0], perInterval - 1);
    EXPECT_EQ(syncedAt[1], 2 * perInterval - 1);

    // The close flushes the rows of the last half interval.
    ASSERT_TRUE(out.Close(&message)) << message;
    const auto calls = SyncCallsOn(TakeSyncCalls(), path);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].call, "fdatasync");
    EXPECT_EQ(calls[0].size, SizeOf(path));
    fs::remove_all(dir);
}
