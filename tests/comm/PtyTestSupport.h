// Pseudo-terminal pairs standing in for serial ports, plus the small helpers the serial tests
// share: waiting on a condition, counting descriptors and threads, a recording host.
#pragma once

#include "comm/Comm.h"
#include "comm/CommHost.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace commtest {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// Polls pred every millisecond until it holds or the deadline passes.
bool WaitUntil(const std::function<bool()>& pred,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

int CountOpenFds();
int CountThreads();
// The thread count to compare against later: first starts and joins one thread, so helper
// threads a sanitizer runtime adds at the first thread start already exist.
int BaselineThreads();
double ProcessCpuSeconds();
Bytes Pattern(size_t n, uint32_t seed = 1);

// A pseudo-terminal: the component opens SlavePath(); the test plays the peer on the master.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return FSlavePath; }
    int Master() const { return FMaster; }
    // Sends bytes as the peer; waits for room while the slave's input is full.
    void Send(const void* data, size_t n);
    void Send(const Bytes& data) { Send(data.data(), data.size()); }
    // Reads what the component sent until n bytes arrived or the timeout passed.
    Bytes Receive(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Whatever arrives within the given time.
    Bytes ReceiveFor(std::chrono::milliseconds time);
    // Hangs up, as an unplugged adapter does.
    void CloseMaster();

private:
    int FMaster = -1;
    int FSlaveKeep = -1; // keeps the slave side alive between the component's opens
    std::string FSlavePath;
};

// Records the chunks an OnCommReceive handler gets.
class ChunkRecorder {
public:
    TComm::TCommReceiveEvent Handler();
    Bytes All() const;
    std::vector<Bytes> Chunks() const;
    size_t Size() const;
    bool WaitForSize(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // True while every chunk had its zero byte at index Size.
    bool EveryChunkZeroTerminated() const;

private:
    mutable std::mutex FLock;
    std::vector<Bytes> FChunks;
    size_t FSize = 0;
    bool FZeroAfterEach = true;
};

// A host installed for one test: counts message-loop passes, can be told to terminate, keeps
// the reported exception texts. Restores the built-in host when destroyed.
class RecordingHost : public comm::CommHost {
public:
    RecordingHost();
    ~RecordingHost() override;
    void ProcessMessages() override;
    bool Terminated() const override;
    void HandleException(const std::string& message) override;

    // Run inside ProcessMessages (on the caller of Write or SendBreak).
    std::function<void()> OnProcessMessages;
    void SetTerminated(bool on);
    int Passes() const;
    std::vector<std::string> Reports() const;

private:
    mutable std::mutex FLock;
    bool FTerminated = false;
    int FPasses = 0;
    std::vector<std::string> FReports;
};

// A component set up for the tests: no handshake, 19200 8N1, on the given pty.
void PrepareComm(TComm& comm, const PtyPair& pty);

} // namespace commtest
