// The command protocol on the user-interface thread and the receive path from the serial
// worker: frames out, reply and data lines in, with the shared timeout of Timer3.
#pragma once

#include "platform/Multibyte.h"
#include "sensor/Protocol.h"
#include "sensor/SensorSettings.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class TComm;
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

enum : int32_t { WaitIdle = 0, WaitLine = 2, WaitTimedOut = 15, WaitClosing = -2 };

class TSensorLink {
public:
    static constexpr int LineCapacity = 128; // a stored line holds at most 127 characters
    // Unread received text kept at most (over half a minute of a saturated 19200 baud line).
    static constexpr size_t MaxRxText = 64 * 1024;

    // debugMode: the settings file's [DEBUG] MODE, read on every wait; settings: FDataOutput
    // decides whether a data line can still come.
    TSensorLink(TComm& comm, TTimer& timer3, const int32_t& debugMode,
                const TSensorSettings& settings);

    // Receive worker: the serial component's OnCommReceive (size bytes were received; fewer
    // before the first zero byte means bytes were lost there).
    void Comm1CommReceive(const char* buffer, uint32_t size);
    // User-interface thread, every 100 ms: FRxPending -> FRxText.
    void Timer4Timer();
    // Empties FRxText, then FRxPending.
    void ClearReceived();
    // Reply countdown.
    void Timer3Timer();

    // Empties both receive texts, then writes the first n bytes of FTxBuf.
    void SendFrame(int n);
    // Index 0: a data line into FLineBuf[0]; 1: a reply into FLineBuf[1]. A line too long for
    // the buffer is dropped as if it had not come.
    TLineResult ReadReplyLine(int index);
    // The reading pass's wait: like ReadReplyLine(0), but whenever more than one complete line
    // is waiting it takes the newest data line; each older data line it drops goes to
    // dropped (zero-terminated), so the holds still see it.
    using TDroppedLine = std::function<void(const uint8_t* line)>;
    TLineResult ReadNewestDataLine(const TDroppedLine& dropped);
    // Reads lines until one begins with letter; ReplyOk or ReplyFailed.
    int WaitForLetter(char letter);

    // The seven queries; the field is written only on ReplyOk.
    int QueryDistance(int16_t& field);
    int QueryOutputInterval(int16_t& field);
    int QueryUpperLimit(int16_t& field);
    int QueryLowerLimit(int16_t& field);
    int QueryRangeCheck(int16_t& field);
    int QueryOperationMode(int16_t& field);
    int QueryDataOutput(int16_t& field);
    // The six after the data output state, in the order the program always reads them.
    int QueryAllButDataOutput(TSensorSettings& s);

    // A setting frame followed by its one acknowledgement line (content not examined).
    int SendSetting(int frameLength);

    // 'z' CR and 'r' CR: written as they are, no reply read, receive texts left alone.
    void SendCalibrate();
    void SendReset();

    // A setup that stopped Timer3 under a wait in progress gives that wait a time limit again.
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
    size_t RxTextSize() const { return FRxText.size() - FRxPos; }
    size_t RxPendingSize();

    int32_t FWaitState = WaitIdle;
    uint8_t FLineBuf[2][LineCapacity] = {};
    uint8_t FTxBuf[8] = {};

private:
    int Query(char letter, int filler, bool purgeFirst, int16_t& field);
    TLineResult ReadLine(int index, const TDroppedLine* dropped);
    void SkipToNewestDataLine(const TDroppedLine& dropped);
    void WriteRaw(int n);

    void ArmTimeout();

    TComm& FComm;
    TTimer& FTimer3;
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
