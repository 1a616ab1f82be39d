/*
 * Turns received Telnet bytes into data and commands, builds the bytes to send, and keeps the
 * state of each option. Feed is a state machine whose state lives in the reader, so a command cut
 * off at the end of one chunk goes on in the next. A WILL, WONT, DO or DONT it reports fits
 * TOptions::Receive, whose result is the reply to send, empty when none is due.
 */
#include "net/Telnet.h"

namespace telnet {

void TReader::Feed(const char* bytes, std::size_t n, std::string& data,
                   const TOnCommand& onCommand) {
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t byte = static_cast<uint8_t>(bytes[i]);
        switch (FState) {
        case TState::Data:
            if (byte == kIac) {
                FState = TState::Iac;
                break;
            }
            // CR NUL gives just CR: 13 0 65 becomes 13 65. Clearing the flag lets a second NUL
            // through as data.
            if (byte == 0 && FLastWasCr && !FPeerBinary) {
                FLastWasCr = false;
                break;
            }
            FLastWasCr = byte == '\r';
            data += static_cast<char>(byte);
            break;
        case TState::Iac:
            AfterIac(byte, data);
            break;
        case TState::Verb:
            FState = TState::Data;
            FCommand.option = byte;
            FCommand.payload.clear();
            if (onCommand)
                onCommand(FCommand);
            break;
        case TState::SbOption:
            FCommand.verb = kSb;
            FCommand.option = byte;
            FCommand.payload.clear();
            FOverflow = false;
            FState = TState::Sb;
            break;
        case TState::Sb:
            if (byte == kIac) {
                FState = TState::SbIac;
                break;
            }
            // Bytes past the cap are dropped but still read up to IAC SE, so the rest is not taken
            // for data; the overflow flag then withholds the command.
            if (FCommand.payload.size() < kMaxPayload)
                FCommand.payload += static_cast<char>(byte);
            else
                FOverflow = true;
            break;
        case TState::SbIac:
            if (byte == kIac) {
                if (FCommand.payload.size() < kMaxPayload)
                    FCommand.payload += static_cast<char>(byte);
                else
                    FOverflow = true;
                FState = TState::Sb;
            } else if (byte == kSe) {
                FState = TState::Data;
                if (!FOverflow && onCommand)
                    onCommand(FCommand);
            } else {
                // A command inside a sub-negotiation ends it unfinished: what came is dropped.
                AfterIac(byte, data);
            }
            break;
        }
    }
}

// Handles the byte after an IAC, both in plain data and where a sub-negotiation breaks off, and
// sets the next state in every case. For example, 255 250 44 1 255 253 3 drops the payload begun
// and reports DO 3.
void TReader::AfterIac(uint8_t byte, std::string& data) {
    switch (byte) {
    case kIac:
        FLastWasCr = false;
        data += static_cast<char>(kIac);
        FState = TState::Data;
        break;
    case kWill:
    case kWont:
    case kDo:
    case kDont:
        FCommand.verb = byte;
        FState = TState::Verb;
        break;
    case kSb:
        FState = TState::SbOption;
        break;
    default: // NOP, GA, DM, BRK, ... and a stray SE: nothing to do here
        FState = TState::Data;
        break;
    }
}

void AppendData(const char* bytes, std::size_t n, bool binary, std::string& wire) {
    for (std::size_t i = 0; i < n; ++i) {
        const char c = bytes[i];
        wire += c;
        // Without binary, 13 65 goes out as 13 0 65, while 13 10 stays as it is.
        if (static_cast<uint8_t>(c) == kIac)
            wire += c;
        else if (c == '\r' && !binary && (i + 1 >= n || bytes[i + 1] != '\n'))
            wire += '\0';
    }
}

std::string OptionCommand(uint8_t verb, uint8_t option) {
    // A string built from a character list keeps zero bytes, so option 0 (binary) still gives
    // three characters.
    return std::string{char(kIac), char(verb), char(option)};
}

std::string SubNegotiation(uint8_t option, const std::string& payload) {
    std::string wire{char(kIac), char(kSb), char(option)};
    for (char c : payload) {
        wire += c;
        if (static_cast<uint8_t>(c) == kIac)
            wire += c;
    }
    wire += char(kIac);
    wire += char(kSe);
    return wire;
}

std::string TOptions::RequestLocal(uint8_t option) {
    TSide& side = FLocal[option];
    if (side.state != TOptionState::No)
        return {};
    // Set here too, so that if the peer refuses now and sends DO later, the option is still wanted
    // and gets a WILL.
    side.accept = true;
    side.state = TOptionState::WantYes;
    return OptionCommand(kWill, option);
}

std::string TOptions::RequestRemote(uint8_t option) {
    TSide& side = FRemote[option];
    if (side.state != TOptionState::No)
        return {};
    side.accept = true;
    side.state = TOptionState::WantYes;
    return OptionCommand(kDo, option);
}

std::string TOptions::Receive(uint8_t verb, uint8_t option) {
    switch (verb) {
    case kWill:
        return Answer(FRemote[option], true, kDo, kDont, option);
    case kWont:
        return Answer(FRemote[option], false, kDo, kDont, option);
    case kDo:
        return Answer(FLocal[option], true, kWill, kWont, option);
    case kDont:
        return Answer(FLocal[option], false, kWill, kWont, option);
    default:
        return {};
    }
}

// Serves both sides; the caller picks the side and the verbs. With option 3 accepted and off, a DO
// turns it on and returns WILL 3; the same DO again returns nothing.
std::string TOptions::Answer(TSide& side, bool yes, uint8_t yesVerb, uint8_t noVerb,
                             uint8_t option) {
    switch (side.state) {
    case TOptionState::No:
        if (!yes)
            return {}; // confirms what holds
        if (side.accept) {
            side.state = TOptionState::Yes;
            return OptionCommand(yesVerb, option);
        }
        return OptionCommand(noVerb, option);
    case TOptionState::Yes:
        if (yes)
            return {};
        side.state = TOptionState::No;
        return OptionCommand(noVerb, option);
    case TOptionState::WantYes:
        // The answer to our request: agreed or refused, and not to be answered again.
        side.state = yes ? TOptionState::Yes : TOptionState::No;
        return {};
    case TOptionState::WantNo:
        side.state = TOptionState::No;
        return {};
    }
    return {};
}

} // namespace telnet
