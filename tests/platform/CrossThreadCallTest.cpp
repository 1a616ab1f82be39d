// Calls handed over from worker threads run on the thread that owns the receiver, each once
// and in the order each thread posted them.
#include "platform/CrossThreadCall.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// All 800 calls (4 threads of 200) are posted and the workers joined before the event loop first
// runs, so every later result comes from calls that had to be kept in a queue.
TEST(CrossThreadCall, PostsFromWorkersRunOnTheOwnThreadOnceEachInTheirOrder) {
    TCrossThreadCall calls;
    constexpr int kThreads = 4, kPosts = 200;
    const std::thread::id own = std::this_thread::get_id();
    std::map<int, std::vector<int>> seen; // only touched on this thread
    int wrongThread = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i)
                calls.Post([&, t, i] {
                    // The counter and the map have no lock: they rely on the calls running on one
                    // thread, which is what this comparison checks.
                    if (std::this_thread::get_id() != own)
                        ++wrongThread;
                    seen[t].push_back(i);
                });
        });
    for (auto& w : workers)
        w.join();
    EXPECT_TRUE(seen.empty()) << "nothing runs before the loop does";

    QElapsedTimer clock;
    clock.start();
    auto total = [&] {
        size_t n = 0;
        for (const auto& [t, v] : seen)
            n += v.size();
        return n;
    };
    // The loop ends at the 800th call; the 5 second limit makes a lost call fail the checks below
    // instead of hanging the test.
    while (total() < size_t(kThreads * kPosts) && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    EXPECT_EQ(wrongThread, 0);
    ASSERT_EQ(seen.size(), size_t(kThreads));
    std::vector<int> inOrder(kPosts);
    for (int i = 0; i < kPosts; ++i)
        inOrder[i] = i;
    // Comparing whole lists catches a lost, doubled or swapped call within a thread. The order
    // between different threads is left open.
    for (const auto& [t, v] : seen)
        EXPECT_EQ(v, inOrder) << "thread " << t;
}

TEST(CrossThreadCall, AThrowingCallIsReportedAndTheOthersStillRun) {
    TMessageBoxRecorder boxes;
    TCrossThreadCall calls;
    int after = 0;
    // The throwing call is posted first, so the second one counts only if the exception did not
    // stop the queue.
    std::thread([&] {
        calls.Post([] { throw std::runtime_error("worker call failed"); });
        calls.Post([&] { ++after; });
    }).join();
    QElapsedTimer clock;
    clock.start();
    while (after == 0 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(after, 1);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, QStringLiteral("worker call failed."));
}

} // namespace
