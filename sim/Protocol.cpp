/*
 * Turns received bytes into answers in three steps: the splitter cuts the stream into frames,
 * ParseFrame classifies one frame as a command, and Respond applies that command to the settings
 * and describes the answer. Only the splitter's unfinished frame is remembered between calls; the
 * settings belong to the caller, which must guard them if threads share them. Delays and the
 * making of readings are also left to the caller.
 */
#include "sim/Protocol.h"

#include <cstdio>
#include <cstring>

namespace qysim {

namespace {

constexpr const char* SettingLetters = "dvuteab";

// strchr also finds the terminating NUL, so without the first test a zero byte would pass as a
// setting letter.
bool IsSettingLetter(char c) {
    return c != 0 && std::strchr(SettingLetters, c) != nullptr;
}

// Parses an optional '-' and at least one decimal digit, all of text, into a 16-bit value.
bool ParseValue(const std::string& text, int& value) {
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && text[pos] == '-') {
        negative = true;
        ++pos;
    }
    if (pos == text.size())
        return false;
    long magnitude = 0;
    for (; pos < text.size(); ++pos) {
        if (text[pos] < '0' || text[pos] > '9')
            return false;
        magnitude = magnitude * 10 + (text[pos] - '0');
        // Checked after each digit, so a long run of digits cannot overflow. The limit is 32768
        // rather than 32767 to let -32768 through; the test after the loop then rejects a positive
        // 32768.
        if (magnitude > 32768)
            return false;
    }
    long result = negative ? -magnitude : magnitude;
    if (result > 32767)
        return false;
    value = static_cast<int>(result);
    return true;
}

} // namespace

bool operator==(const Settings& a, const Settings& b) {
    return a.distance == b.distance && a.interval == b.interval && a.mode == b.mode &&
           a.dataOutput == b.dataOutput && a.rangeCheck == b.rangeCheck && a.upper == b.upper &&
           a.lower == b.lower;
}

int IntervalMs(int index) {
    static const int table[] = {1000, 500, 200, 100};
    return index >= 0 && index < 4 ? table[index] : 1000;
}

std::vector<std::string> FrameSplitter::Feed(const char* bytes, size_t size) {
    std::vector<std::string> frames;
    for (size_t i = 0; i < size; ++i) {
        FPending += bytes[i];
        // FPending survives between calls, so a frame split over several reads is joined here. One
        // read may also complete several frames, returned in order of arrival.
        if (bytes[i] == '\r' || FPending.size() >= MaxFrameBytes) {
            frames.push_back(std::move(FPending));
            FPending.clear();
        }
    }
    return frames;
}

Command ParseFrame(const std::string& frame) {
    Command command;
    std::string text;
    for (char c : frame)
        if (c != '\n')
            text += c;
    // A run cut off at MaxFrameBytes without a CR ends here as Unknown, and so does a lone CR.
    if (text.size() < 2 || text.back() != '\r')
        return command;
    text.pop_back();
    // The letter comes last: "50d" and a CR leave letter 'd' and text "50", which becomes Store
    // with value 50. With no text left, the letter alone decides between query, calibrate and
    // reset.
    const char letter = text.back();
    text.pop_back();
    command.letter = letter;

    if (text.empty()) {
        if (IsSettingLetter(letter))
            command.kind = CommandKind::Query;
        else if (letter == 'z')
            command.kind = CommandKind::Calibrate;
        else if (letter == 'r')
            command.kind = CommandKind::Reset;
        return command;
    }
    int value = 0;
    if (!IsSettingLetter(letter) || !ParseValue(text, value))
        return command;
    // "0t" and "1t" get kinds of their own, and "2t" stays Unknown, so a Store from this parser
    // never carries 't'.
    if (letter == 't') {
        // Data output knows only off and on.
        if (value == 0)
            command.kind = CommandKind::StopData;
        else if (value == 1)
            command.kind = CommandKind::StartData;
        return command;
    }
    command.kind = CommandKind::Store;
    command.value = value;
    return command;
}

int SettingValue(const Settings& s, char letter) {
    switch (letter) {
    case 'd':
        return s.distance;
    case 'v':
        return s.interval;
    case 'u':
        return s.mode;
    case 't':
        return s.dataOutput;
    case 'e':
        return s.rangeCheck;
    case 'a':
        return s.upper;
    case 'b':
        return s.lower;
    default:
        return 0;
    }
}

void StoreSetting(Settings& s, char letter, int value) {
    switch (letter) {
    case 'd':
        s.distance = value;
        break;
    case 'v':
        s.interval = value;
        break;
    case 'u':
        s.mode = value;
        break;
    case 't':
        s.dataOutput = value;
        break;
    case 'e':
        s.rangeCheck = value;
        break;
    case 'a':
        s.upper = value;
        break;
    case 'b':
        s.lower = value;
        break;
    default:
        break;
    }
}

std::string ReplyLine(char letter, int value) {
    return std::string(1, letter) + " " + std::to_string(value) + "\r\n";
}

std::string DataLine(int reading) {
    return std::to_string(reading) + "\r\n";
}

Response Respond(Settings& settings, const Command& command) {
    Response response;
    switch (command.kind) {
    case CommandKind::Query:
        response.kind = Response::Kind::Answer;
        response.line = ReplyLine(command.letter, SettingValue(settings, command.letter));
        break;
    case CommandKind::Store:
        // No range check beyond the 16 bits ParseValue enforces: an interval of 9 is stored and
        // acknowledged as 9, while IntervalMs treats it as 1000 ms.
        StoreSetting(settings, command.letter, command.value);
        response.kind = Response::Kind::Answer;
        response.line = ReplyLine(command.letter, command.value);
        break;
    case CommandKind::StopData:
        settings.dataOutput = 0;
        response.kind = Response::Kind::Answer;
        response.line = ReplyLine('t', 0);
        break;
    case CommandKind::StartData:
        settings.dataOutput = 1;
        // The line stays empty because the caller supplies it: the first data line, or a 't'
        // acknowledgement if so configured.
        response.kind = Response::Kind::AnswerWithData;
        break;
    case CommandKind::Calibrate:
        response.kind = Response::Kind::Calibrate;
        break;
    case CommandKind::Reset:
        // Restores the defaults, data output on included, and leaves the kind at None, so a reset
        // is not answered.
        settings = Settings{};
        break;
    case CommandKind::Unknown:
        break;
    }
    return response;
}

std::string EscapeBytes(const std::string& bytes) {
    std::string out;
    // Unsigned, so a byte from 0x80 up is not sign-extended when passed to snprintf: 0xFF prints
    // as "\xFF".
    for (unsigned char c : bytes) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            // Backslash, 'x', two digits and the terminating NUL.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

} // namespace qysim
