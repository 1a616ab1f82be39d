#include "sensor/SensorLink.h"

#include "comm/Comm.h"
#include "platform/MessageBox.h"
#include "platform/MessageLoop.h"
#include "platform/Timer.h"

#include <algorithm>
#include <cstring>

TSensorLink::TSensorLink(TComm& comm, TTimer& timer3, const int32_t& debugMode,
                         const TSensorSettings& settings)
    : FComm(comm), FTimer3(timer3), FDebugMode(debugMode), FSettings(settings) {}

void TSensorLink::Comm1CommReceive(const char* buffer) {
    std::string text = FHoldBack.Append(buffer);
    if (text.empty())
        return;
    std::lock_guard<std::mutex> lock(FRxLock);
    FRxPending += text;
}

void TSensorLink::Timer4Timer() {
    std::string moved;
    {
        std::lock_guard<std::mutex> lock(FRxLock);
        moved.swap(FRxPending);
    }
    if (moved.empty())
        return;
    // Drop what the reader has taken before appending, so the text does not grow with time.
    if (FRxPos > 0) {
        FRxText.erase(0, FRxPos);
        FRxPos = 0;
    }
    FRxText += moved;
    // A sensor that sends faster than one line per tick would grow the text without end: keep
    // the newest whole lines only.
    if (FRxText.size() > MaxRxText) {
        size_t cut = FRxText.size() - MaxRxText / 2;
        const size_t cr = FRxText.find(char(CR), cut);
        cut = cr == std::string::npos ? cut : cr + 1;
        FRxText.erase(0, cut);
    }
    FMaxBacklog = std::max(FMaxBacklog, FRxText.size());
}

void TSensorLink::ClearReceived() {
    FRxText.clear();
    FRxPos = 0;
    std::lock_guard<std::mutex> lock(FRxLock);
    FRxPending.clear();
}

size_t TSensorLink::TakeMaxBacklog() {
    size_t m = FMaxBacklog;
    FMaxBacklog = 0;
    return m;
}

void TSensorLink::Timer3Timer() {
    if (FDebugMode == 2) {
        FTimer3.SetEnabled(false);
        return;
    }
    if (--FTimer3.Tag < 1) {
        FTimer3.SetEnabled(false);
        if (FWaitState == WaitLine)
            FWaitState = WaitTimedOut;
    }
}

void TSensorLink::SendFrame(int n) {
    ClearReceived();
    FComm.Write(FTxBuf, uint32_t(n));
}

void TSensorLink::WriteRaw(int n) {
    FComm.Write(FTxBuf, uint32_t(n));
}

void TSensorLink::ArmTimeout() {
    if (FWaitState != WaitClosing)
        FWaitState = WaitLine;
    FTimer3.Tag = 4;
    FTimer3.SetEnabled(true);
}

void TSensorLink::ResumeWaitTimeout() {
    if (FWaitDepth > 0)
        ArmTimeout();
}

TLineResult TSensorLink::ReadReplyLine(int index) {
    ++FWaitDepth;
    ArmTimeout();
    // The line is gathered aside and stored only when complete, so a wait that fails leaves
    // the buffer with the last whole line (and a reply buffer's filler) intact.
    uint8_t line[LineCapacity];
    int count = 0;
    TLineResult result;
    for (bool firstPass = true;; firstPass = false) {
        if (firstPass || RxAvailable())
            ProcessMessages();
        else
            ProcessMessagesWait(); // nothing to take: sleep until the next event
        if (FWaitState == WaitTimedOut && FDebugMode == 0) {
            ShowMessageBox({QStringLiteral("No responce from QY Sensor    "),
                            QStringLiteral("Communication error"), TMsgButtons::Ok,
                            TMsgIcon::Error});
            result.kind = TLineResult::Failed;
            break;
        }
        if (FWaitState == WaitClosing) {
            result.kind = TLineResult::Failed;
            break;
        }
        bool complete = false;
        while (RxAvailable()) {
            const uint8_t c = uint8_t(FRxText[FRxPos++]);
            if (c == CR) {
                complete = true;
                break;
            }
            if (c == LF)
                continue;
            // Past 127 characters the rest of the line is dropped up to its CR.
            if (count < LineCapacity - 1)
                line[count++] = c;
        }
        if (complete) {
            line[count] = 0;
            std::memcpy(FLineBuf[index], line, size_t(count) + 1);
            result.kind = TLineResult::Line;
            result.length = count;
            break;
        }
        if (FSettings.FDataOutput == 0 && index == 0) {
            result.kind = TLineResult::NoData;
            break;
        }
    }
    FTimer3.SetEnabled(false);
    --FWaitDepth;
    if (FWaitState != WaitClosing) {
        FWaitState = WaitIdle;
        // A wait around this one keeps a time limit of its own.
        if (FWaitDepth > 0)
            ArmTimeout();
    }
    return result;
}

int TSensorLink::WaitForLetter(char letter) {
    for (;;) {
        const TLineResult r = ReadReplyLine(1);
        if (!r.IsLine())
            return ReplyFailed;
        if (FLineBuf[1][0] == uint8_t(letter))
            return ReplyOk;
    }
}

int TSensorLink::Query(char letter, int filler, bool purgeFirst, int16_t& field) {
    BuildQueryFrame(FTxBuf, letter);
    if (purgeFirst)
        FComm.RxPurge();
    SendFrame(2);
    for (;;) {
        // Refilled before every read so a letter-only reply never parses bytes of a line
        // skipped before it.
        std::memset(FLineBuf[1], 0x03, size_t(filler));
        const TLineResult r = ReadReplyLine(1);
        if (!r.IsLine())
            return ReplyFailed;
        if (FLineBuf[1][0] == uint8_t(letter)) {
            field = ParseReplyValue(letter, FLineBuf[1], size_t(r.length));
            return ReplyOk;
        }
        ProcessMessages();
    }
}

int TSensorLink::QueryDistance(int16_t& f) {
    return Query('d', 5, false, f);
}
int TSensorLink::QueryOutputInterval(int16_t& f) {
    return Query('v', 5, false, f);
}
int TSensorLink::QueryUpperLimit(int16_t& f) {
    return Query('a', 5, true, f);
}
int TSensorLink::QueryLowerLimit(int16_t& f) {
    return Query('b', 5, true, f);
}
int TSensorLink::QueryRangeCheck(int16_t& f) {
    return Query('e', 4, false, f);
}
int TSensorLink::QueryOperationMode(int16_t& f) {
    return Query('u', 4, false, f);
}
int TSensorLink::QueryDataOutput(int16_t& f) {
    return Query('t', 4, false, f);
}

int TSensorLink::QueryAllButDataOutput(TSensorSettings& s) {
    if (QueryDistance(s.FDistance) != ReplyOk ||
        QueryOutputInterval(s.FOutputInterval) != ReplyOk ||
        QueryUpperLimit(s.FUpperLimit) != ReplyOk || QueryLowerLimit(s.FLowerLimit) != ReplyOk ||
        QueryRangeCheck(s.FRangeCheck) != ReplyOk ||
        QueryOperationMode(s.FOperationMode) != ReplyOk)
        return ReplyFailed;
    return ReplyOk;
}

int TSensorLink::SendSetting(int frameLength) {
    SendFrame(frameLength);
    return ReadReplyLine(1).IsLine() ? ReplyOk : ReplyFailed;
}

void TSensorLink::SendCalibrate() {
    BuildQueryFrame(FTxBuf, 'z');
    WriteRaw(2);
}

void TSensorLink::SendReset() {
    BuildQueryFrame(FTxBuf, 'r');
    WriteRaw(2);
}
