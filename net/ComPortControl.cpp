/*
 * Builds the Telnet commands that set up a remote serial port and judges the server's answers to
 * them. TLineSetup::Requests gives five commands to send; each payload that comes back goes to
 * Take, which compares it with the line asked for. The verdict stays pending until all five
 * settings have been confirmed, or turns to refused at the first mismatch, and after that it no
 * longer changes. A refusal is kept both as a sentence and as values.
 */
#include "net/ComPortControl.h"

#include "net/Telnet.h"

#include <cerrno>

namespace rfc2217 {

namespace {

// A string of length one even for the value 0, which a C string would lose.
std::string Byte(uint8_t value) {
    return std::string(1, static_cast<char>(value));
}

std::string BaudText(uint32_t baud) {
    return std::to_string(baud) + " baud";
}

std::string DataSizeText(uint8_t size) {
    return std::to_string(size) + " data bits";
}

// A server may answer with a code not listed here; it is then shown by number, so 9 reads "parity
// 9".
std::string ParityText(uint8_t parity) {
    switch (parity) {
    case 1:
        return "no parity";
    case 2:
        return "odd parity";
    case 3:
        return "even parity";
    case 4:
        return "mark parity";
    case 5:
        return "space parity";
    default:
        return "parity " + std::to_string(parity);
    }
}

std::string StopSizeText(uint8_t size) {
    switch (size) {
    case 1:
        return "1 stop bit";
    case 2:
        return "2 stop bits";
    case 3:
        return "1.5 stop bits";
    default:
        return "stop size " + std::to_string(size);
    }
}

std::string ControlText(uint8_t control) {
    switch (control) {
    case 1:
        return "no flow control";
    case 2:
        return "XON/XOFF flow control";
    case 3:
        return "hardware flow control";
    default:
        return "flow control " + std::to_string(control);
    }
}

} // namespace

std::string Command(uint8_t code, const std::string& value) {
    return telnet::SubNegotiation(telnet::kOptComPort, Byte(code) + value);
}

std::string ControlCommand(uint8_t control) {
    return Command(kSetControl, Byte(control));
}

std::string PurgeCommand(uint8_t which) {
    return Command(kPurgeData, Byte(which));
}

std::string SignatureCommand(const std::string& text) {
    return Command(kSignature, text);
}

// The request is the code byte alone, 100 + 0. The same code followed by text is a signature being
// told, not asked for, so the size must be exactly one.
bool AsksSignature(const std::string& payload) {
    return payload.size() == 1 && static_cast<uint8_t>(payload[0]) == kServerOffset + kSignature;
}

std::string TLineSetup::Requests() const {
    // Four bytes, highest first: 19200 is 0x4B00 and goes out as 00 00 4B 00. The brace form keeps
    // the zero bytes in the string.
    const std::string baud{char(FLine.baud >> 24), char(FLine.baud >> 16), char(FLine.baud >> 8),
                           char(FLine.baud)};
    return Command(kSetBaudRate, baud) + Command(kSetDataSize, Byte(FLine.dataSize)) +
           Command(kSetParity, Byte(FLine.parity)) + Command(kSetStopSize, Byte(FLine.stopSize)) +
           ControlCommand(FLine.control);
}

// Once agreed or refused, later payloads change nothing, so a late answer cannot overturn the
// result.
TLineSetup::TVerdict TLineSetup::Take(const std::string& payload) {
    if (FVerdict != TVerdict::Pending || payload.empty())
        return FVerdict;
    // Answer 101 gives 1, the baud rate. The result is an int, so a byte below 100 turns negative
    // and is ignored instead of wrapping round to a valid code.
    const int code = static_cast<uint8_t>(payload[0]) - kServerOffset;
    if (code < kSetBaudRate || code > kSetControl)
        return FVerdict; // a notification, a signature, a purge's answer
    const std::string value = payload.substr(1);
    const std::size_t size = code == kSetBaudRate ? 4 : 1;
    uint32_t got = 0;
    // Highest byte first, so 00 00 25 80 gives 9600. The unsigned type keeps bytes above 127 from
    // being sign-extended.
    for (unsigned char c : value)
        got = (got << 8) | c;
    // The length counts as well as the number: 4B 00 adds up to 19200 but is two bytes short, so
    // it is refused as unreadable.
    const bool readable = value.size() == size;
    switch (code) {
    case kSetBaudRate:
        if (!readable || got != FLine.baud)
            Refuse(TOpenReason::TSetting::Baud, got, readable, BaudText(FLine.baud),
                   readable ? BaudText(got) : std::string());
        break;
    case kSetDataSize:
        if (!readable || got != FLine.dataSize)
            Refuse(TOpenReason::TSetting::DataSize, got, readable, DataSizeText(FLine.dataSize),
                   readable ? DataSizeText(uint8_t(got)) : "");
        break;
    case kSetParity:
        if (!readable || got != FLine.parity)
            Refuse(TOpenReason::TSetting::Parity, got, readable, ParityText(FLine.parity),
                   readable ? ParityText(uint8_t(got)) : "");
        break;
    case kSetStopSize:
        if (!readable || got != FLine.stopSize)
            Refuse(TOpenReason::TSetting::StopSize, got, readable, StopSizeText(FLine.stopSize),
                   readable ? StopSizeText(uint8_t(got)) : "");
        break;
    case kSetControl:
        // The same command also carries break and modem line answers; only a flow control
        // answer (0..3) answers this request.
        if (readable && got > 3)
            return FVerdict;
        if (!readable || got != FLine.control)
            Refuse(TOpenReason::TSetting::Control, got, readable, ControlText(FLine.control),
                   readable ? ControlText(uint8_t(got)) : "");
        break;
    }
    // Leaves before the setting is marked as answered, since the cases above only record the
    // refusal and fall through to here.
    if (FVerdict == TVerdict::Refused)
        return FVerdict;
    // Codes 1 to 5 map to places 0 to 4. Marking a place instead of counting answers means that a
    // repeated answer cannot stand in for a missing one, and the order of arrival does not matter.
    FAnswered[code - kSetBaudRate] = true;
    for (bool answered : FAnswered)
        if (!answered)
            return FVerdict;
    FVerdict = TVerdict::Agreed;
    return FVerdict;
}

// Take passes an empty answered text when the value had the wrong length, and the sentence then
// says the answer could not be read. The asked value is taken from FLine by setting, so a new
// setting needs a case here too.
void TLineSetup::Refuse(TOpenReason::TSetting setting, uint32_t got, bool readable,
                        const std::string& asked, const std::string& answered) {
    FVerdict = TVerdict::Refused;
    FRefusalReason = {};
    FRefusalReason.kind = TOpenReason::TKind::SettingRefused;
    // No system call failed here, so a protocol error code is given.
    FRefusalReason.err = EPROTO;
    FRefusalReason.setting = setting;
    FRefusalReason.answered = got;
    FRefusalReason.answerReadable = readable;
    switch (setting) {
    case TOpenReason::TSetting::Baud:
        FRefusalReason.asked = FLine.baud;
        break;
    case TOpenReason::TSetting::DataSize:
        FRefusalReason.asked = FLine.dataSize;
        break;
    case TOpenReason::TSetting::Parity:
        FRefusalReason.asked = FLine.parity;
        break;
    case TOpenReason::TSetting::StopSize:
        FRefusalReason.asked = FLine.stopSize;
        break;
    case TOpenReason::TSetting::Control:
        FRefusalReason.asked = FLine.control;
        break;
    }
    FRefusal = "the server refused " + asked + " (" +
               (answered.empty() ? std::string("its answer could not be read")
                                 : "it answered " + answered) +
               ")";
}

} // namespace rfc2217
