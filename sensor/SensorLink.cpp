#include "sensor/SensorLink.h"

#include "comm/ByteTransport.h"
#include "platform/MessageLoop.h"
#include "platform/Timer.h"
#include "sensor/SensorCommands.h"
#include "sensor/SensorLinkLines.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

TSensorLink::TSensorLink(TByteTransport& transport, TTimer& countdownTimer,
                         const int32_t& debugMode, const TSensorSettings& settings)
    : FTransport(transport), FCountdownTimer(countdownTimer),
      FBeforeFirstLook([] { ProcessMessages(); }), FDebugMode(debugMode), FSettings(settings) {}

static_assert(TSensorLink::LineCapacity == LineBufCapacity, "one line size");

namespace {
// RAII: the letter a wait looks for, restored for the wait around it.
struct TAwaiting {
    std::atomic<char>& slot;
    char old;
    TAwaiting(std::atomic<char>& s, char letter) : slot(s), old(s.exchange(letter)) {}
    ~TAwaiting() { slot = old; }
};
} // namespace

void TSensorLink::Receive(const char* buffer, uint32_t size) {
    std::string text = FHoldBack.Append(buffer);
    // Bytes after a zero byte are lost; mark the spot so the line they belonged to is not
    // joined to the next one as if it were whole.
    if (buffer && std::strlen(buffer) < size)
        text += LostMark;
    if (text.empty())
        return;
    bool first;
    {
        std::lock_guard<std::mutex> lock(FRxLock);
        first = FRxPending.empty();
        FRxPending += text;
        // The hand-off timer is stopped while some setups run: keep the pending text bounded
        // as well.
        if (FRxPending.size() > MaxRxText)
            BoundRxText(FRxPending, 0, MaxRxText, FAwaited.load(), true);
    }
    if (first && FOnPending && FNotifyOnPending) {
        ++FNotices;
        FOnPending();
    }
}

void TSensorLink::TakePending() {
    ++FTakes;
    std::string moved;
    {
        std::lock_guard<std::mutex> lock(FRxLock);
        moved.swap(FRxPending);
    }
    if (moved.empty())
        return;
    ++FMoves;
    // Drop what the reader has taken before appending, so the text does not grow with time.
    if (FRxPos > 0) {
        FRxText.erase(0, FRxPos);
        FRxPos = 0;
    }
    FRxText += moved;
    // A sensor that sends faster than the reader takes would grow the text without end; the
    // bound drops old data lines first and never the reply a wait needs.
    if (FRxText.size() > MaxRxText)
        BoundRxText(FRxText, 0, MaxRxText, FAwaited.load(), false);
    FMaxBacklog = std::max(FMaxBacklog, FRxText.size());
}

void TSensorLink::ClearReceived() {
    FRxText.clear();
    FRxPos = 0;
    std::lock_guard<std::mutex> lock(FRxLock);
    FRxPending.clear();
}

size_t TSensorLink::RxPendingSize() {
    std::lock_guard<std::mutex> lock(FRxLock);
    return FRxPending.size();
}

TSensorLink::THandOffCounts TSensorLink::TakeHandOffCounts() {
    THandOffCounts c;
    c.notices = FNotices.exchange(0);
    c.takes = std::exchange(FTakes, 0);
    c.moves = std::exchange(FMoves, 0);
    return c;
}

size_t TSensorLink::TakeMaxBacklog() {
    size_t m = FMaxBacklog;
    FMaxBacklog = 0;
    return m;
}

void TSensorLink::CountDown() {
    if (FDebugMode == 2) {
        FCountdownTimer.SetEnabled(false);
        return;
    }
    if (--FCountdown < 1) {
        FCountdownTimer.SetEnabled(false);
        if (FWaitState == TWaitState::Line)
            FWaitState = TWaitState::TimedOut;
    }
}

void TSensorLink::ExpectLine() {
    if (FWaitState != TWaitState::Closing)
        FWaitState = TWaitState::Line;
}

void TSensorLink::SendFrame(const uint8_t* frame, int n) {
    ClearReceived();
    FTransport.Write(frame, uint32_t(n));
}

void TSensorLink::WriteRaw(int n) {
    FTransport.Write(FTxBuf, uint32_t(n));
}

void TSensorLink::ArmTimeout() {
    ExpectLine();
    FCountdown = 4;
    FCountdownTimer.SetEnabled(true);
}

void TSensorLink::ResumeWaitTimeout() {
    if (FWaitDepth > 0)
        ArmTimeout();
}

TLineResult TSensorLink::ReadReplyLine(int index) {
    return ReadLine(index, nullptr);
}

TLineResult TSensorLink::ReadNewestDataLine(const TDroppedLine& dropped) {
    return ReadLine(0, &dropped);
}

void TSensorLink::SkipToNewestDataLine(const TDroppedLine& dropped) {
    std::vector<TRxLine> lines;
    TRxLine l;
    for (size_t pos = FRxPos; ScanRxLine(FRxText, pos, l); pos = l.end + 1)
        lines.push_back(l);
    if (lines.size() < 2)
        return;
    size_t newest = lines.size();
    for (size_t k = lines.size(); k-- > 0;)
        if (KindOf(lines[k]) == TRxLineKind::Data) {
            newest = k;
            break;
        }
    if (newest == lines.size() || newest == 0)
        return;
    uint8_t text[LineCapacity];
    for (size_t k = 0; k < newest; ++k)
        if (KindOf(lines[k]) == TRxLineKind::Data) {
            CopyRxLine(FRxText, lines[k], text);
            dropped(text);
        }
    FRxPos = lines[newest].begin;
}

void TSensorLink::LineReplaced() {
    ClearReceived();
    ++FLineNumber;
}

TLineResult TSensorLink::ReadLine(int index, const TDroppedLine* dropped) {
    const uint64_t lineNumber = FLineNumber;
    ++FWaitDepth;
    ArmTimeout();
    // A line is taken only once its CR has come, so a wait that fails leaves the buffer with
    // the last whole line (and a reply buffer's filler) and the unfinished line in the text.
    TLineResult result;
    for (bool firstPass = true;; firstPass = false) {
        if (firstPass) {
            if (FBeforeFirstLook)
                FBeforeFirstLook();
        } else
            ProcessMessagesWait(); // no complete line yet: sleep until the next event
        if (FWaitState == TWaitState::Closing || FPortGone || FLineNumber != lineNumber) {
            result.kind = TLineResult::Failed;
            break;
        }
        TRxLine line;
        bool complete = ScanRxLine(FRxText, FRxPos, line);
        while (complete && KindOf(line) == TRxLineKind::OverLong) {
            FRxPos = line.end + 1;
            complete = ScanRxLine(FRxText, FRxPos, line);
        }
        if (complete && dropped) {
            SkipToNewestDataLine(*dropped);
            complete = ScanRxLine(FRxText, FRxPos, line);
        }
        // Checked before the countdown: a line that came while a box kept this wait from
        // taking it is an answer, not a silent sensor.
        if (complete) {
            if (line.lost)
                result.lost = true;
            else
                CopyRxLine(FRxText, line, FLineBuf[index]);
            FRxPos = line.end + 1;
            result.kind = TLineResult::Line;
            result.length = line.count;
            break;
        }
        if (FWaitState == TWaitState::TimedOut && FDebugMode == 0) {
            if (FOnNoReply)
                FOnNoReply();
            result.kind = TLineResult::Failed;
            break;
        }
        if (FSettings.FDataOutput == 0 && index == 0) {
            result.kind = TLineResult::NoData;
            break;
        }
    }
    FCountdownTimer.SetEnabled(false);
    --FWaitDepth;
    if (FWaitState != TWaitState::Closing) {
        FWaitState = TWaitState::Idle;
        // A wait around this one keeps a time limit of its own.
        if (FWaitDepth > 0)
            ArmTimeout();
    }
    return result;
}

TReply TSensorLink::WaitForLetter(char letter) {
    TAwaiting awaiting(FAwaited, letter);
    for (;;) {
        const TLineResult r = ReadReplyLine(1);
        if (!r.IsLine())
            return TReply::Failed;
        if (!r.lost && FLineBuf[1][0] == uint8_t(letter))
            return TReply::Ok;
    }
}

TReply TSensorLink::Query(char letter, int16_t& field) {
    const TSettingCommand* command = FindSettingCommand(letter);
    if (!command)
        throw std::invalid_argument(std::string("No settings command '") + letter + "'");
    return Query(*command, field);
}

TReply TSensorLink::Query(const TSettingCommand& command, int16_t& field) {
    const char letter = command.letter;
    TAwaiting awaiting(FAwaited, letter);
    BuildQueryFrame(FTxBuf, letter);
    if (command.purgeFirst)
        FTransport.RxPurge();
    SendFrame(FTxBuf, 2);
    for (;;) {
        // Refilled before every read so a letter-only reply never parses bytes of a line
        // skipped before it.
        std::memset(FLineBuf[1], 0x03, size_t(command.filler));
        const TLineResult r = ReadReplyLine(1);
        if (!r.IsLine())
            return TReply::Failed;
        if (!r.lost && FLineBuf[1][0] == uint8_t(letter)) {
            field = ParseReplyValue(letter, FLineBuf[1], size_t(r.length));
            return TReply::Ok;
        }
        ProcessMessages();
    }
}

TReply TSensorLink::QueryAllButDataOutput(TSensorSettings& s) {
    for (const TSettingCommand& command : SettingCommands)
        if (command.letter != DataOutputLetter && Query(command, s.*command.field) != TReply::Ok)
            return TReply::Failed;
    return TReply::Ok;
}

TReply TSensorLink::SendSetting(const uint8_t* frame, int frameLength) {
    SendFrame(frame, frameLength);
    return ReadReplyLine(1).IsLine() ? TReply::Ok : TReply::Failed;
}

void TSensorLink::SendCalibrate() {
    BuildQueryFrame(FTxBuf, CalibrateLetter);
    WriteRaw(2);
}

void TSensorLink::SendReset() {
    BuildQueryFrame(FTxBuf, ResetLetter);
    WriteRaw(2);
}
