/*
 * Gives the serial tests a fake line and ways to observe the component. A PtyPair holds the master
 * end, which the test drives as the peer, while a TComm opens the slave by its path. The master is
 * non-blocking, so Send and Receive pair poll with a deadline and a stalled test ends instead of
 * hanging. ChunkRecorder and RecordingHost collect what callbacks deliver, each behind its own
 * mutex, and hand out copies. RecordingHost installs itself through comm::SetHost and resets that
 * to null on destruction, so the lifetimes of two hosts must not overlap.
 */
#include "tests/comm/PtyTestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace commtest {

bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (pred())
            return true;
        // The last check after the deadline counts a condition that came true during the final
        // sleep.
        if (std::chrono::steady_clock::now() > end)
            return pred();
        std::this_thread::sleep_for(1ms);
    }
}

namespace {
// Returns -1 if the directory can't be opened. Names starting with a dot are skipped, which drops
// the "." and ".." entries.
int CountEntries(const char* dir) {
    DIR* d = ::opendir(dir);
    if (!d)
        return -1;
    int n = 0;
    while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.')
            ++n;
    ::closedir(d);
    return n - (std::string(dir) == "/proc/self/fd" ? 1 : 0); // the directory's own descriptor
}
} // namespace

int CountOpenFds() {
    return CountEntries("/proc/self/fd");
}
// Linux lists one entry per thread, the main one included, so a single-threaded process gives 1.
int CountThreads() {
    return CountEntries("/proc/self/task");
}

int BaselineThreads() {
    std::thread([] {}).join();
    return CountThreads();
}

// Sums the CPU time of all threads in the process. Sleeping adds almost nothing, so a busy wait
// stands out.
double ProcessCpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The same seed gives the same bytes, and a shorter pattern is a prefix of a longer one. The
// unsigned arithmetic wraps by design.
Bytes Pattern(size_t n, uint32_t seed) {
    Bytes out(n);
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the lowest bits of such a generator repeat after short
        // cycles.
        out[i] = uint8_t(x >> 16);
    }
    return out;
}

PtyPair::PtyPair() {
    FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The slave can be opened only after grantpt and unlockpt, so both come before the open below.
    if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
        throw std::runtime_error("cannot create a pseudo-terminal");
    char name[128];
    if (::ptsname_r(FMaster, name, sizeof name) != 0)
        throw std::runtime_error("no slave name");
    FSlavePath = name;
    ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
    // With no slave descriptor open, a read on the master fails with EIO on Linux, and Receive
    // would stop early.
    FSlaveKeep = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    // The peer's side passes bytes untouched too.
    termios t{};
    ::tcgetattr(FMaster, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(FMaster, TCSANOW, &t);
}

PtyPair::~PtyPair() {
    if (FSlaveKeep >= 0)
        ::close(FSlaveKeep);
    CloseMaster();
}

void PtyPair::CloseMaster() {
    if (FMaster >= 0)
        ::close(FMaster);
    // The -1 makes a second call harmless, as when a test hangs up and the destructor follows.
    FMaster = -1;
}

void PtyPair::Send(const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    // One deadline covers the whole transfer, however many partial writes it takes.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (n > 0) {
        const ssize_t w = ::write(FMaster, p, n);
        if (w > 0) {
            p += w;
            n -= size_t(w);
            continue;
        }
        // A full pty (EAGAIN) or an interrupted call falls through to the deadline check and a
        // poll of at most 10 ms; other errors throw.
        if (w < 0 && errno != EAGAIN && errno != EINTR)
            throw std::runtime_error("peer write failed");
        if (std::chrono::steady_clock::now() > end)
            throw std::runtime_error("peer write stuck");
        pollfd pfd{FMaster, POLLOUT, 0};
        ::poll(&pfd, 1, 10);
    }
}

// Can return fewer than n bytes, on timeout or a read error, so callers must compare the size.
Bytes PtyPair::Receive(size_t n, std::chrono::milliseconds timeout) {
    Bytes out;
    const auto end = std::chrono::steady_clock::now() + timeout;
    uint8_t buf[4096];
    while (out.size() < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd pfd{FMaster, POLLIN, 0};
        if (::poll(&pfd, 1, int(left.count())) <= 0)
            continue;
        // Never reads beyond n in total, so later bytes stay in the pty for the next Receive.
        const ssize_t r = ::read(FMaster, buf, std::min(sizeof buf, n - out.size()));
        if (r > 0)
            out.insert(out.end(), buf, buf + r);
        else if (r < 0 && errno != EAGAIN && errno != EINTR)
            break;
    }
    return out;
}

Bytes PtyPair::ReceiveFor(std::chrono::milliseconds time) {
    // No test reaches this count, so the time limit or a read error ends the call.
    return Receive(size_t(-1) / 2, time);
}

TComm::TCommReceiveEvent ChunkRecorder::Handler() {
    // The handler captures this, so the recorder must outlive every call the component makes to
    // it.
    return [this](TComm*, char* buffer, uint32_t size) {
        std::lock_guard<std::mutex> lock(FLock);
        FChunks.emplace_back(buffer, buffer + size);
        FSize += size;
        // Reads one byte past the data, so the buffer must hold at least size + 1 bytes. One
        // missing zero clears the flag for good.
        if (buffer[size] != '\0')
            FZeroAfterEach = false;
    };
}

Bytes ChunkRecorder::All() const {
    std::lock_guard<std::mutex> lock(FLock);
    Bytes out;
    for (const Bytes& c : FChunks)
        out.insert(out.end(), c.begin(), c.end());
    return out;
}

std::vector<Bytes> ChunkRecorder::Chunks() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FChunks;
}

size_t ChunkRecorder::Size() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FSize;
}

bool ChunkRecorder::WaitForSize(size_t n, std::chrono::milliseconds timeout) const {
    // Size takes the lock on each poll, so FLock must not be held here.
    return WaitUntil([&] { return Size() >= n; }, timeout);
}

bool ChunkRecorder::EveryChunkZeroTerminated() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FZeroAfterEach;
}

RecordingHost::RecordingHost() {
    comm::SetHost(this);
}
RecordingHost::~RecordingHost() {
    comm::SetHost(nullptr);
}

void RecordingHost::ProcessMessages() {
    {
        // The lock ends before the callback runs, because callbacks call SetTerminated or Passes,
        // which take the same non-recursive mutex and would deadlock.
        std::lock_guard<std::mutex> lock(FLock);
        ++FPasses;
    }
    if (OnProcessMessages)
        OnProcessMessages();
    // Keeps a caller that loops while waiting for room from spinning.
    std::this_thread::sleep_for(1ms);
}

bool RecordingHost::Terminated() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FTerminated;
}

void RecordingHost::HandleException(const std::string& message) {
    std::lock_guard<std::mutex> lock(FLock);
    FReports.push_back(message);
}

void RecordingHost::SetTerminated(bool on) {
    std::lock_guard<std::mutex> lock(FLock);
    FTerminated = on;
}

int RecordingHost::Passes() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FPasses;
}

std::vector<std::string> RecordingHost::Reports() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FReports;
}

void PrepareComm(TComm& comm, const PtyPair& pty) {
    comm.CommName = pty.SlavePath();
    comm.SetBaudRate(19200);
    // Clears the default cfRtsCts, since a pty has no modem lines to answer a handshake.
    comm.SetFlowControls({});
}

} // namespace commtest
