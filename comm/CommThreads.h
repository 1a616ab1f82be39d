// The two workers of an open TComm.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class TComm;

// Waits for port events and raises the component's handlers.
class TCommThread {
public:
    explicit TCommThread(TComm* owner) : OwnerComm(owner) {}
    ~TCommThread();
    void Start();
    void RequestStop() { FStop.store(true, std::memory_order_release); }
    void Join();

    TComm* const OwnerComm;

private:
    void Execute();
    // False when the port hung up during the dispatch: the worker then ends.
    bool Dispatch(uint32_t mask);
    void ReportHangUp();
    bool Stopping() const { return FStop.load(std::memory_order_acquire); }

    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// Sends what Write queued, from two buffers used in turn.
class TSendThread {
public:
    TSendThread(TComm* owner, uint32_t capacity);
    ~TSendThread();
    void Start();
    void RequestStop();
    void Join();
    // Appends to the fill buffer and wakes the worker; false when it lacks room.
    bool Queue(const void* data, uint32_t count);
    uint32_t Capacity() const { return FCapacity; }
    // Drops the rest of the block being written.
    void AbortBlock();

    TComm* const OwnerComm;

private:
    void Execute();
    bool WaitForWork();   // false: stop
    bool WaitHandshake(); // false: stop or the status cannot be read
    bool WaitRoom(uint32_t count);
    bool Send(const char* data, uint32_t count);
    bool Nap(); // about 1 ms, cut short by Close; false: stop
    bool Stopping() const { return FStop.load(std::memory_order_acquire); }

    const uint32_t FCapacity;
    std::unique_ptr<char[]> FBuffer[2];
    // Guarded by FLock: which buffer fills, both pending counts, the stop flag for the sleep.
    std::mutex FLock;
    std::condition_variable FWake;
    uint32_t FPending[2] = {0, 0};
    int FFill = 0;
    int FDrain = 1;
    std::atomic<bool> FStop{false};
    std::atomic<uint64_t> FAborts{0};
    bool StateReapplied = false;
    bool FTxEmptyArmed = false;
    std::thread FThread;
};
