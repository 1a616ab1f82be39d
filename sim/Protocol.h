// The sensor's side of the line protocol: its seven settings, how received bytes become frames,
// what each frame does to the settings and which line answers it. No I/O and no threads here.
#pragma once

#include <string>
#include <vector>

namespace qysim {

// The sensor's own settings, as it keeps them. The defaults are what a reset restores.
struct Settings {
    int distance = 10, interval = 2, mode = 0, dataOutput = 1, rangeCheck = 1, upper = 300,
        lower = -300;
};

bool operator==(const Settings& a, const Settings& b);
inline bool operator!=(const Settings& a, const Settings& b) {
    return !(a == b);
}

// Output interval in milliseconds for an interval index; an index off the table means 1000.
int IntervalMs(int index);

// Cuts the received byte stream into frames. A frame is every byte up to and including a CR;
// LF bytes stay in the frame (it is recorded byte for byte) and are ignored when it is read.
class FrameSplitter {
public:
    // A run this long without a CR is handed out as a frame of its own, so a master that never
    // sends a CR cannot make the simulator hold an ever-growing buffer.
    static constexpr size_t MaxFrameBytes = 1024;
    std::vector<std::string> Feed(const char* bytes, size_t size);

private:
    std::string FPending;
};

enum class CommandKind { Query, Store, StartData, StopData, Calibrate, Reset, Unknown };

struct Command {
    CommandKind kind = CommandKind::Unknown;
    char letter = 0;
    int value = 0; // for Store
};

// Reads one frame: LF bytes ignored, the trailing CR required, a lower-case command letter
// last, optionally preceded by a decimal value ('-' allowed) that must fit 16 bits.
Command ParseFrame(const std::string& frame);

// The value a query letter reports; 0 for a letter that is not a setting.
int SettingValue(const Settings& settings, char letter);
void StoreSetting(Settings& settings, char letter, int value);

// "<letter> <value>\r\n", the form of every query reply and acknowledgement.
std::string ReplyLine(char letter, int value);
// A data line: the reading in decimal, '-' first when negative, then CR LF.
std::string DataLine(int reading);

// What the sensor does about one command, apart from data output timing.
struct Response {
    enum class Kind { None, Answer, AnswerWithData, Calibrate } kind = Kind::None;
    std::string line; // the answer for Kind::Answer
};

// Applies the command to the settings and says what to send back.
Response Respond(Settings& settings, const Command& command);

// Printable ASCII as it is, CR "\r", LF "\n", backslash "\\", every other byte "\xNN".
std::string EscapeBytes(const std::string& bytes);

} // namespace qysim
