// The spool on real files: order across segments and reopens, a killed process, torn and
// damaged records, the bound, and the lock.
#include "mqtt/Spool.h"
#include "tests/mqtt/MqttTestSupport.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Message(int n) {
    return "{\"seq\":" + std::to_string(n) + ",\"pad\":\"" + std::string(150, 'p') + "\"}";
}

// Everything from the head on, in order.
std::vector<std::string> ReadAll(TSpool& spool) {
    std::vector<std::string> all;
    TSpoolPos pos = spool.Head();
    std::string payload;
    while (spool.Read(pos, payload))
        all.push_back(payload);
    return all;
}

std::vector<std::string> Messages(int from, int to) {
    std::vector<std::string> v;
    for (int n = from; n <= to; ++n)
        v.push_back(Message(n));
    return v;
}

// The position after the first n messages from the head.
TSpoolPos After(TSpool& spool, int n) {
    TSpoolPos pos = spool.Head();
    std::string payload;
    for (int i = 0; i < n; ++i)
        EXPECT_TRUE(spool.Read(pos, payload));
    return pos;
}

std::vector<std::string> Segments(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".seg")
            names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs fn in a child process that then dies by SIGKILL, as a recorder killed with kill -9.
void InKilledChild(const std::function<void()>& fn) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        fn();
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

} // namespace

TEST(MqttSpool, InOrderAcrossSegmentsAndReopens) {
    TMqttTempDir dir;
    const std::string path = dir.File("spool");
    {
        TSpool spool(path, 64 << 10); // 4 KiB segments: about twenty messages each
        for (int n = 1; n <= 200; ++n)
            ASSERT_TRUE(spool.Append(Message(n))) << spool.Error();
        EXPECT_GT(Segments(path).size(), 5u);
        EXPECT_EQ(spool.Pending(), 200u);
        EXPECT_EQ(ReadAll(spool), Messages(1, 200));
        spool.Delivered(After(spool, 70));
        EXPECT_EQ(spool.Pending(), 130u);
        EXPECT_EQ(ReadAll(spool), Messages(71, 200));
    }
    TSpool again(path, 64 << 10);
    EXPECT_EQ(again.Pending(), 130u);
    EXPECT_EQ(again.Dropped(), 0u);
    EXPECT_EQ(ReadAll(again), Messages(71, 200));
    ASSERT_TRUE(again.Append(Message(201)));
    EXPECT_EQ(ReadAll(again), Messages(71, 201));
    // Segments the broker has all of are gone.
    again.Delivered(After(again, 120));
    EXPECT_EQ(ReadAll(again), Messages(191, 201));
    EXPECT_LE(Segments(path).size(), 2u);
    EXPECT_TRUE(again.TakeRepairs().empty());
}

TEST(MqttSpool, AKilledProcessLosesNothingAndKeepsWhatWasDelivered) {
    TMqttTempDir dir;
    const std::string path = dir.File("spool");
    InKilledChild([&] {
        TSpool spool(path, 1 << 20);
        for (int n = 1; n <= 50; ++n)
            spool.Append(Message(n));
        // Acknowledged while streaming: only the next record says so, no state file write.
        spool.Delivered(After(spool, 30), true);
        spool.Append(Message(51));
        for (int n = 52; n <= 60; ++n)
            spool.Append(Message(n));
    });
    TSpool spool(path, 1 << 20);
    EXPECT_EQ(spool.Pending(), 30u);
    EXPECT_EQ(ReadAll(spool), Messages(31, 60));
}

TEST(MqttSpool, DeliveredWithoutARecordToCarryItIsWrittenAtOnce) {
    TMqttTempDir dir;
    const std::string path = dir.File("spool");
    InKilledChild([&] {
        TSpool spool(path, 1 << 20);
        for (int n = 1; n <= 20; ++n)
            spool.Append(Message(n));
        spool.Delivered(After(spool, 12)); // a drain: no reading follows
    });
    TSpool spool(path, 1 << 20);
    EXPECT_EQ(ReadAll(spool), Messages(13, 20));
}

TEST(MqttSpool, ATornRecordAtTheEndIsCutOff) {
    TMqttTempDir dir;
    const std::string path = dir.File("spool");
    {
        TSpool spool(path, 1 << 20);
        for (int n = 1; n <= 5; ++n)
            spool.Append(Message(n));
    }
    const std::string segment = Segments(path).back();
    const auto size = std::filesystem::file_size(segment);
    // Half a record, as a power cut in the middle of its write leaves it.
    const std::string whole = ReadBytes(segment);
    WriteBytes(segment, whole.substr(whole.size() - 100, 60), std::ios::binary | std::ios::app);
    TSpool spool(path, 1 << 20);
    const auto repairs = spool.TakeRepairs();
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_NE(repairs[0].find("damaged at byte " + std::to_string(size)), std::string::npos)
        << repairs[0];
    EXPECT_EQ(std::filesystem::file_size(segment), size);
    ASSERT_TRUE(spool.Append(Message(6)));
    EXPECT_EQ(ReadAll(spool), Messages(1, 6));
}

TEST(MqttSpool, ADamagedRecordEndsWhatCanBeReadOfItsSegment) {
    TMqttTempDir dir;
    const std::string path = dir.File("spool");
    {
        TSpool spool(path, 1 << 20);
        for (int n = 1; n <= 5; ++n)
            spool.Append(Message(n));
    }
    const std::string segment = Segments(path).back();
    std::string bytes = ReadBytes(segment);
    const std::size_t third = bytes.find(Message(3));
    ASSERT_NE(third, std::string::npos);
    bytes[third + 20] ^= 0x20;
    WriteBytes(segment, bytes);
    TSpool spool(path, 1 << 20);
    EXPECT_EQ(spool.TakeRepairs().size(), 1u);
    EXPECT_EQ(ReadAll(spool), Messages(1, 2));
    EXPECT_EQ(spool.Pending(), 2u);
}

TEST(MqttSpool, FullDropsTheOldestAndCountsThem) {
    TMqttTempDir dir;
    const std::string path = dir.File("spool");
    const uint64_t max = 16 << 10;
    uint64_t largest = 0;
    {
        TSpool spool(path, max);
        for (int n = 1; n <= 1000; ++n) {
            ASSERT_TRUE(spool.Append(Message(n)));
            largest = std::max(largest, spool.Bytes());
        }
        EXPECT_LE(largest, max);
        EXPECT_GT(spool.Dropped(), 800u);
        EXPECT_EQ(spool.Dropped() + spool.Pending(), 1000u);
        // What is left is the newest, without a gap.
        EXPECT_EQ(ReadAll(spool), Messages(int(spool.Dropped()) + 1, 1000));
    }
    uint64_t onDisk = 0;
    for (const std::string& s : Segments(path))
        onDisk += std::filesystem::file_size(s);
    EXPECT_LE(onDisk, max);
    TSpool again(path, max);
    EXPECT_EQ(again.Dropped() + again.Pending(), 1000u);
}

TEST(MqttSpool, OnlyUndeliveredMessagesCountAsDropped) {
    TMqttTempDir dir;
    TSpool spool(dir.File("spool"), 16 << 10);
    for (int n = 1; n <= 40; ++n)
        spool.Append(Message(n));
    spool.Delivered(After(spool, 40));
    EXPECT_EQ(spool.Pending(), 0u);
    for (int n = 41; n <= 140; ++n)
        spool.Append(Message(n));
    EXPECT_EQ(spool.Dropped() + spool.Pending(), 100u);
    EXPECT_EQ(ReadAll(spool), Messages(int(40 + spool.Dropped()) + 1, 140));
}

TEST(MqttSpool, ReadingAtADroppedPositionGoesOnAtTheOldestLeft) {
    TMqttTempDir dir;
    TSpool spool(dir.File("spool"), 16 << 10);
    for (int n = 1; n <= 10; ++n)
        spool.Append(Message(n));
    TSpoolPos sending = After(spool, 3);
    for (int n = 11; n <= 200; ++n)
        spool.Append(Message(n));
    std::string payload;
    ASSERT_TRUE(spool.Read(sending, payload));
    EXPECT_EQ(payload, Message(int(spool.Dropped()) + 1));
}

TEST(MqttSpool, ASecondUserIsKeptOut) {
    TMqttTempDir dir;
    TSpool first(dir.File("spool"), 1 << 20);
    try {
        TSpool second(dir.File("spool"), 1 << 20);
        ADD_FAILURE() << "opened twice";
    } catch (const TSpoolError& e) {
        EXPECT_NE(std::string(e.what()).find("in use by another qyxrec"), std::string::npos);
    }
}

TEST(MqttSpool, ATornStateWriteFallsBackToTheWriteBefore) {
    TMqttTempDir dir;
    const std::string path = dir.File("spool");
    {
        TSpool spool(path, 1 << 20);
        for (int n = 1; n <= 10; ++n)
            spool.Append(Message(n));
        spool.Delivered(After(spool, 2));
        spool.Delivered(After(spool, 1)); // 3 in all, written to the other slot
    }
    std::string state = ReadBytes(path + "/state");
    ASSERT_EQ(state.size(), 64u);
    const auto generation = [&](int slot) {
        uint32_t g = 0;
        for (int i = 3; i >= 0; --i)
            g = (g << 8) | static_cast<unsigned char>(state[slot * 32 + 4 + i]);
        return g;
    };
    // The newer slot torn: the one before holds, and nothing is taken for delivered that was
    // not.
    const int newer = generation(0) > generation(1) ? 0 : 1;
    state[newer * 32 + 10] ^= 0x01;
    WriteBytes(path + "/state", state);
    TSpool spool(path, 1 << 20);
    EXPECT_EQ(ReadAll(spool), Messages(3, 10));
}

TEST(MqttSpool, AFolderThatCannotBeMadeIsSaidSo) {
    TMqttTempDir dir;
    WriteBytes(dir.File("file"), "x");
    try {
        TSpool spool(dir.File("file") + "/spool", 1 << 20);
        ADD_FAILURE() << "made";
    } catch (const TSpoolError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot make the MQTT spool"), std::string::npos)
            << e.what();
    }
}
