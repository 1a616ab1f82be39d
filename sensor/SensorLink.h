// The command protocol on the user-interface thread and the receive path from the serial
// worker: frames out, reply and data lines in, with one reply countdown shared by every wait.
#pragma once

#include "platform/Multibyte.h"
#include "sensor/Protocol.h"
#include "sensor/SensorSettings.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class TByteTransport;
class TTimer;

// Outcome of one ReadReplyLine: a complete line (with its length) is always told apart from a
// failure, whatever the length.
struct TLineResult {
    enum Kind { Line, Failed, NoData };
    Kind kind = Failed;
    int length = 0;
    // Bytes were lost inside the line: it ends the wait but its text is not stored.
    bool lost = false;
    bool IsLine() const { return kind == Line; }
};

// The one wait state every wait shares.
enum class TWaitState : int32_t {
    Idle = 0,      // no wait, or the last one ended
    Line = 2,      // a line is expected
    TimedOut = 15, // the countdown ran out while a line was expected
    Closing = -2,  // the program is closing: every wait ends, and no new one begins
};

struct TSettingCommand;

class TSensorLink {
public:
    static constexpr int LineCapacity = 128; // a stored line holds at most 127 characters
    static constexpr int FrameCapacity = 8;  // the longest frame the program sends, and more
    // Unread received text kept at most (over half a minute of a saturated 19200 baud line).
    static constexpr size_t MaxRxText = 64 * 1024;

    // countdownTimer: ticks CountDown while a wait runs (this class starts and stops it);
    // debugMode: the settings file's [DEBUG] MODE, read on every wait; settings: FDataOutput
    // decides whether a data line can still come.
    TSensorLink(TByteTransport& transport, TTimer& countdownTimer, const int32_t& debugMode,
                const TSensorSettings& settings);

    // Runs when a wait has had no reply in time (with no debug mode set); the shell tells the
    // operator. Nothing installed: the wait just fails.
    void SetNoReplyHandler(std::function<void()> handler) { FOnNoReply = std::move(handler); }

    // What a wait does before its first look at the text read: the window runs its message
    // loop (timers, input, the worker's text). A caller that hands the text over itself just
    // before it polls installs nothing, and the first look comes at once.
    void SetBeforeFirstLook(std::function<void()> f) { FBeforeFirstLook = std::move(f); }

    // The transport's reading thread: a chunk it received (size bytes were received; fewer
    // before the first zero byte means bytes were lost there).
    void Receive(const char* buffer, uint32_t size);
    // Runs on the receive worker once a chunk has made the pending text non-empty, so that the
    // reader's thread can take it at once; chunks that come before it is taken join it without
    // another call. Set before the port opens. Nothing set: the text waits for TakePending.
    void SetOnPending(std::function<void()> f) { FOnPending = std::move(f); }
    // On unless turned off: off, pending text waits for the periodic TakePending alone (the
    // reading benchmark measures that hand-off against the one on arrival).
    void SetNotifyOnPending(bool on) { FNotifyOnPending = on; }
    // User-interface thread, every 100 ms and when told of pending text: the worker's pending
    // text joins the text read.
    void TakePending();
    // Empties the text read, then the pending text.
    void ClearReceived();
    // One tick of the reply countdown: at zero the wait in progress has timed out.
    void CountDown();
    // Ticks left before the countdown ends a wait; a wait sets it afresh.
    void SetCountdown(int ticks) { FCountdown = ticks; }

    // The program is closing: every wait ends, and no new one begins.
    void BeginClosing() { FWaitState = TWaitState::Closing; }
    bool Closing() const { return FWaitState == TWaitState::Closing; }
    // No wait in progress and none timed out.
    void ResetWait() { FWaitState = TWaitState::Idle; }
    // A line is expected from now on (unless the program is closing).
    void ExpectLine();
    TWaitState WaitState() const { return FWaitState; }

    // Empties both receive texts, then writes the first n bytes of frame.
    void SendFrame(const uint8_t* frame, int n);
    // Index 0: a data line into Line(0); 1: a reply into Line(1). A line too long for the
    // buffer is dropped as if it had not come.
    TLineResult ReadReplyLine(int index);
    // The last line stored at index (zero-terminated).
    const uint8_t* Line(int index) const { return FLineBuf[index]; }
    // The reading pass's wait: like ReadReplyLine(0), but whenever more than one complete line
    // is waiting it takes the newest data line; each older data line it drops goes to
    // dropped (zero-terminated), so the holds still see it.
    using TDroppedLine = std::function<void(const uint8_t* line)>;
    TLineResult ReadNewestDataLine(const TDroppedLine& dropped);
    // Reads lines until one begins with letter.
    TReply WaitForLetter(char letter);

    // Asks for the setting of a settings command (sensor/SensorCommands.h) by its letter; the
    // field is written only on TReply::Ok. A letter that is no settings command throws.
    TReply Query(char letter, int16_t& field);
    // Every setting but the data output state, in the table's order, each into its field.
    TReply QueryAllButDataOutput(TSensorSettings& s);

    // A setting frame followed by its one acknowledgement line (content not examined).
    TReply SendSetting(const uint8_t* frame, int frameLength);

    // 'z' CR and 'r' CR: written as they are, no reply read, receive texts left alone.
    void SendCalibrate();
    void SendReset();

    // A setup that stopped the countdown under a wait in progress gives that wait a time limit
    // again.
    void ResumeWaitTimeout();
    bool Waiting() const { return FWaitDepth > 0; }
    // The port is gone (its line hung up): every wait ends at once as failed, with no box,
    // since no answer can come; set back once the port is open again.
    void SetPortGone(bool gone) { FPortGone = gone; }
    bool PortGone() const { return FPortGone; }
    // The port was opened anew: what came on the old line is dropped, and a wait that began
    // before ends as failed, without a box, for its question went to the old line (and data
    // lines on the new one would otherwise keep it waiting for good).
    void LineReplaced();

    // Largest FRxText seen since the last call (for benchmarks).
    size_t TakeMaxBacklog();
    // How received text has crossed from the receive worker since the last call (for
    // benchmarks): the notices of pending text, the TakePending calls, and those that moved text.
    struct THandOffCounts {
        uint64_t notices = 0, takes = 0, moves = 0;
    };
    THandOffCounts TakeHandOffCounts();
    size_t RxTextSize() const { return FRxText.size() - FRxPos; }
    size_t RxPendingSize();

private:
    TReply Query(const TSettingCommand& command, int16_t& field);
    TLineResult ReadLine(int index, const TDroppedLine* dropped);
    void SkipToNewestDataLine(const TDroppedLine& dropped);
    void WriteRaw(int n);

    void ArmTimeout();

    TByteTransport& FTransport;
    TTimer& FCountdownTimer;
    std::function<void()> FOnNoReply;
    std::function<void()> FBeforeFirstLook;
    std::function<void()> FOnPending; // called on the receive worker
    std::atomic<bool> FNotifyOnPending{true};
    std::atomic<uint64_t> FNotices{0};
    uint64_t FTakes = 0, FMoves = 0;
    TWaitState FWaitState = TWaitState::Idle;
    int FCountdown = 0;
    uint8_t FLineBuf[2][LineCapacity] = {};
    uint8_t FTxBuf[FrameCapacity] = {};
    const int32_t& FDebugMode;
    const TSensorSettings& FSettings;

    std::string FRxText; // user-interface thread only; taken from FRxPos on
    size_t FRxPos = 0;
    std::mutex FRxLock;          // guards FRxPending
    std::string FRxPending;      // appended by the receive worker
    MultibyteHoldBack FHoldBack; // receive worker only (PendingLeadByte's successor)
    int FWaitDepth = 0;
    bool FPortGone = false;
    uint64_t FLineNumber = 0; // counts LineReplaced
    // The letter a query waits for (0: none); read by the receive worker's bound too.
    std::atomic<char> FAwaited{0};
    size_t FMaxBacklog = 0;
};
