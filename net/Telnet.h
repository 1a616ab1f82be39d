// The Telnet layer of a network port (RFC 854, RFC 855): the reader that takes the commands out
// of the received stream, the writing of data and commands, and the negotiation of options.
// Nothing here does I/O; the port feeds it what arrived and sends what it returns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace telnet {

constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;

constexpr uint8_t kOptBinary = 0;
constexpr uint8_t kOptEcho = 1;
constexpr uint8_t kOptSuppressGoAhead = 3;
constexpr uint8_t kOptComPort = 44;

// A command found in the stream: an option verb (WILL, WONT, DO, DONT) with its option, or a
// whole sub-negotiation (verb kSb) with its payload, doubled IACs already undone.
struct TCommand {
    uint8_t verb = 0;
    uint8_t option = 0;
    std::string payload;
};

// Splits the received stream into data bytes and commands, across chunk borders. Commands
// without meaning here (NOP, GA, DM, ...) are dropped; so is a sub-negotiation longer than
// kMaxPayload. Unless the peer sends binary, a NUL after a CR is the NVT's padding and dropped.
class TReader {
public:
    static constexpr std::size_t kMaxPayload = 512;
    using TOnCommand = std::function<void(const TCommand&)>;

    // Appends the data bytes to data; calls onCommand for each command, in stream order, before
    // the bytes after it are read (an answer may change how they are read).
    void Feed(const char* bytes, std::size_t n, std::string& data, const TOnCommand& onCommand);
    void SetPeerBinary(bool on) { FPeerBinary = on; }

private:
    enum class TState { Data, Iac, Verb, SbOption, Sb, SbIac };
    void AfterIac(uint8_t byte, std::string& data);

    TState FState = TState::Data;
    bool FPeerBinary = false;
    bool FLastWasCr = false;
    bool FOverflow = false;
    TCommand FCommand;
};

// Appends data bytes as they go on the wire: IAC doubled, and unless we send binary, a CR that
// no LF follows padded with NUL.
void AppendData(const char* bytes, std::size_t n, bool binary, std::string& wire);
// "IAC verb option".
std::string OptionCommand(uint8_t verb, uint8_t option);
// "IAC SB option payload IAC SE", an IAC in the payload doubled.
std::string SubNegotiation(uint8_t option, const std::string& payload);

// The state of one option on one side.
enum class TOptionState {
    No,
    Yes,
    WantYes, // asked for, no answer yet
    WantNo,  // switching off, no answer yet
};

// Option negotiation. Each side of each option has a state; a request is sent only to change
// a state and never answered when it confirms the state in force, so two parties cannot loop.
// Options the program does not want are refused (DONT, WONT).
class TOptions {
public:
    // Which options the program lets itself (WILL) and the peer (DO) use.
    void AcceptLocal(uint8_t option) { FLocal[option].accept = true; }
    void AcceptRemote(uint8_t option) { FRemote[option].accept = true; }

    // Offers WILL option / asks DO option; the text to send (empty when nothing changes).
    std::string RequestLocal(uint8_t option);
    std::string RequestRemote(uint8_t option);
    // The answer to a received WILL, WONT, DO or DONT (empty when none is due).
    std::string Receive(uint8_t verb, uint8_t option);

    TOptionState Local(uint8_t option) const { return FLocal[option].state; }
    TOptionState Remote(uint8_t option) const { return FRemote[option].state; }

private:
    struct TSide {
        TOptionState state = TOptionState::No;
        bool accept = false;
    };
    // yes: WILL or DO received; the answer goes out with yesVerb / noVerb.
    static std::string Answer(TSide& side, bool yes, uint8_t yesVerb, uint8_t noVerb,
                              uint8_t option);

    std::array<TSide, 256> FLocal{};
    std::array<TSide, 256> FRemote{};
};

} // namespace telnet
