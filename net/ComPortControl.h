// The COM-PORT-OPTION of a Telnet connection to a serial device server (RFC 2217): the commands
// the program sends and the check of the line the server says it set.
#pragma once

#include "comm/OpenReason.h"

#include <cstdint>
#include <string>

namespace rfc2217 {

// Command codes from the client; the server answers with the code plus kServerOffset.
constexpr uint8_t kSignature = 0;
constexpr uint8_t kSetBaudRate = 1;
constexpr uint8_t kSetDataSize = 2;
constexpr uint8_t kSetParity = 3;
constexpr uint8_t kSetStopSize = 4;
constexpr uint8_t kSetControl = 5;
constexpr uint8_t kPurgeData = 12;
constexpr uint8_t kServerOffset = 100;

constexpr uint8_t kParityNone = 1;
constexpr uint8_t kStopSizeOne = 1;
constexpr uint8_t kControlNoFlowControl = 1;
constexpr uint8_t kControlBreakOn = 5;
constexpr uint8_t kControlBreakOff = 6;
constexpr uint8_t kPurgeReceiveBuffer = 1;

// "IAC SB COM-PORT-OPTION code value IAC SE".
std::string Command(uint8_t code, const std::string& value);
std::string ControlCommand(uint8_t control);
std::string PurgeCommand(uint8_t which);
// The program's signature, for a server that asks for it.
std::string SignatureCommand(const std::string& text);
// Whether a COM-PORT-OPTION payload from the server asks for the client's signature.
bool AsksSignature(const std::string& payload);

// The line as the sensor speaks it.
struct TLine {
    uint32_t baud = 19200;
    uint8_t dataSize = 8;
    uint8_t parity = kParityNone;
    uint8_t stopSize = kStopSizeOne;
    uint8_t control = kControlNoFlowControl;
};

// Sets the line and checks, answer by answer, that the server set what was asked.
class TLineSetup {
public:
    enum class TVerdict {
        Pending, // answers still missing
        Agreed,  // every setting answered as asked
        Refused, // the server set something else: Refusal() says what
    };

    explicit TLineSetup(TLine line = {}) : FLine(line) {}
    // The five commands, in the order the RFC recommends (baud rate, data size, parity, stop
    // size), then no flow control.
    std::string Requests() const;
    // Takes a COM-PORT-OPTION payload from the server; answers to other commands are ignored.
    TVerdict Take(const std::string& payload);
    TVerdict Verdict() const { return FVerdict; }
    // "the server refused 19200 baud (it answered 9600 baud)".
    const std::string& Refusal() const { return FRefusal; }
    // The same as values.
    const TOpenReason& RefusalReason() const { return FRefusalReason; }

private:
    static constexpr int kSettings = 5;
    void Refuse(TOpenReason::TSetting setting, uint32_t got, bool readable,
                const std::string& asked, const std::string& answered);

    TLine FLine;
    bool FAnswered[kSettings] = {};
    TVerdict FVerdict = TVerdict::Pending;
    std::string FRefusal;
    TOpenReason FRefusalReason;
};

} // namespace rfc2217
