// qysim: plays the QY Sensor on a pseudo-terminal until SIGINT or SIGTERM.
#include "sim/Simulator.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// Printed to stdout for --help only; a bad option gets a one-line hint on stderr instead. The
// ranges and the defaults in brackets are plain text, tied to nothing in the code, so a change to
// the limits in ParseOptions or to the initial settings must be repeated here. In a raw string
// "\r" stays a backslash and a letter, as the reader should see it.
const char* const HelpText = R"(Usage: qysim [options]

Plays the QY Sensor (RS-232, 19200 8N1, ASCII line protocol) on a pseudo-terminal.
Prints the terminal's path (e.g. /dev/pts/7) on one line and runs until SIGINT or SIGTERM.
The program under test opens that path as its serial port; it may close and reopen it.
A program killed while it held the terminal exclusively cannot clear the terminal's exclusive
flag; qysim clears it as soon as no other program has the terminal open.
Like the sensor on a real line, it understands the program only while the port is set to
19200 baud, one stop bit, no RTS/CTS and no XON/XOFF flow control (the terminal starts at its
own default speed, so the program must set it); otherwise it answers nothing, sends no data
lines and says why on stderr. A pseudo-terminal always has 8 data bits and no parity.

The sensor keeps seven settings, each queried with its letter and a CR ("d\r" -> "d 10\r\n")
and set with the value before the letter ("25d\r" -> "d 25\r\n"). "0t\r" stops the data lines
and answers "t 0"; "1t\r" starts them and its answer is the first data line; "z\r" calibrates,
"r\r" resets to the defaults, neither answers. While data output is on, one data line
("-123\r\n", -999 = over range) goes out per interval. Bytes go out as fast as the terminal
takes them unless --pace is given.

Options:
  --help                 this text
  --link PATH            make PATH a symbolic link to the terminal (an old link is replaced,
                         any other file is left alone); removed again at the end
  --transcript FILE      write every received frame to FILE: seconds since start, a blank,
                         the frame's bytes escaped (CR as \r, other non-printables as \xNN)
  --seed N               seed of the reading's wave and of every random choice (default 1)
  --pace                 send at the wire rate of 19200 baud (about 1920 bytes/s)
  --ack-t                answer "1t\r" with "t 1\r\n" like every other setting; the data
                         lines follow one interval later

Misbehaviour:
  --silent               as if disconnected: received frames change nothing (they are still
                         in the transcript), nothing is answered, no data lines are sent
  --delay MS             send every answer MS milliseconds late
  --split                write every line in random pieces with short gaps
  --garbage N            a line of random bytes after every N lines
  --flood                data lines as fast as the terminal takes them while output is on
  --long N               every Nth data line is longer than 127 bytes
  --hangup-after S       close the terminal after S seconds (fractions allowed, 0 never)
  --reappear-after S     S seconds after the terminal was closed, open a new one and point
                         --link at it, as an adapter plugged in again (the settings stay);
                         with --hangup-after, pull and replug go on repeating

Initial settings (defaults in brackets):
  --distance MM          distance to the target, 0..999 [10]
  --interval-index I     output interval 0..3 = 1000/500/200/100 ms [2]
  --mode M               0 average data, 1 real data, 2 IB monitor [0]
  --data-output T        0 off, 1 on [1]
  --range-check E        comparison output 0 off, 1 on [1]
  --upper A              upper limit in data units, -999..999 [300]
  --lower B              lower limit in data units, -999..999 [-300]

Example: run the sensor behind a fixed name, then point the program at it:
  qysim --link /tmp/qysensor --interval-index 3 &
  printf '[RS]\nCH=/tmp/qysensor\n' > QyxCnt.ini && qyxcnt
  kill %1

Exit status: 0 after SIGINT/SIGTERM, 1 when the terminal cannot be set up, 2 for bad options.
)";

// A mistake on the command line, kept apart from other exceptions: main turns this type into exit
// status 2, while a failure in Start() gives 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Both limits are inclusive and the whole text must be used up: with 0..999, "25" passes while
// "25x", "1000" and an empty text throw.
long ParseInt(const std::string& option, const std::string& text, long min, long max) {
    // strtol sets errno on overflow but does not clear it on success, so an ERANGE left from
    // earlier would refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The test for empty text is needed because strtol leaves end at the terminator there, and the
    // text would pass as 0.
    if (text.empty() || *end != '\0' || errno == ERANGE || value < min || value > max)
        throw UsageError(option + " wants a whole number from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", not '" + text + "'");
    return value;
}

// Rounds to the nearest millisecond: "1.5" gives 1500, and "0.0004" would round to 0 but is raised
// to 1, since 0 means never. The upper limit of 86400 s is 86400000 ms, which still fits an int.
int ParseSecondsToMs(const std::string& option, const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // Written as !(seconds >= 0) so that "nan", which strtod accepts, is refused too; seconds < 0
    // would be false for it.
    if (text.empty() || *end != '\0' || errno == ERANGE || !(seconds >= 0) || seconds > 86400)
        throw UsageError(option + " wants seconds from 0 (never) to 86400, not '" + text + "'");
    // A positive time shorter than a millisecond still hangs up.
    return seconds > 0 ? std::max(1, static_cast<int>(seconds * 1000 + 0.5)) : 0;
}

// Returns false for --help.
bool ParseOptions(int argc, char** argv, qysim::Options& o) {
    // Options apply in order, so a repeated one overrides the earlier: "--seed 1 --seed 2" leaves
    // 2. The index also moves inside next(), when a value is a word of its own.
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        std::string value;
        // Tells "--link=" (a value was given, but empty) from "--link" (the value is the next
        // word).
        bool hasValue = false;
        const size_t eq = option.find('=');
        // Splits at the first '=' only, so "--link=/tmp/a=b" gives the option "--link" and the
        // value "/tmp/a=b".
        if (option.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = option.substr(eq + 1);
            option.erase(eq);
            hasValue = true;
        }
        auto flag = [&] {
            if (hasValue)
                throw UsageError(option + " takes no value");
        };
        // Call it once per option, as each call without '=' uses up another word. The word is
        // taken whatever it starts with, which is what lets "--lower -300" work.
        auto next = [&]() -> std::string {
            if (hasValue)
                return value;
            if (i + 1 >= argc)
                throw UsageError(option + " needs a value");
            return argv[++i];
        };
        auto path = [&] {
            std::string text = next();
            if (text.empty())
                throw UsageError(option + " needs a path");
            return text;
        };
        // The cast to int loses nothing as long as callers pass limits that fit an int, because
        // ParseInt has already held the value to them.
        auto number = [&](long min, long max) {
            const std::string text = next();
            return static_cast<int>(ParseInt(option, text, min, max));
        };

        // Options that take no value and switch one behaviour on.
        static const std::pair<const char*, bool qysim::Options::*> Switches[] = {
            {"--silent", &qysim::Options::silent}, {"--pace", &qysim::Options::pace},
            {"--ack-t", &qysim::Options::ackT},    {"--split", &qysim::Options::splitChunks},
            {"--flood", &qysim::Options::flood},
        };
        // Matches whole names only, with no abbreviations. Without a match it is the end iterator,
        // so it may be dereferenced only after the test below.
        const auto on = std::find_if(std::begin(Switches), std::end(Switches),
                                     [&](const auto& s) { return option == s.first; });

        // Stops at once, leaving later words unchecked; a mistake before --help is still reported
        // first.
        if (option == "--help") {
            flag();
            return false;
        } else if (on != std::end(Switches)) {
            flag();
            o.*(on->second) = true;
        } else if (option == "--delay") {
            o.replyDelayMs = number(0, 600000);
        } else if (option == "--garbage") {
            // Starts at 1 because 0 is the default that means off, reached by leaving the option
            // out.
            o.garbageEvery = number(1, INT_MAX);
        } else if (option == "--long") {
            o.longLineEvery = number(1, INT_MAX);
        } else if (option == "--hangup-after") {
            o.hangupAfterMs = ParseSecondsToMs(option, next());
        } else if (option == "--reappear-after") {
            o.reappearAfterMs = ParseSecondsToMs(option, next());
        } else if (option == "--seed") {
            // Does not go through number(), whose cast to int could not hold seeds above INT_MAX.
            o.seed = static_cast<unsigned>(ParseInt(option, next(), 0, UINT_MAX));
        } else if (option == "--transcript") {
            o.transcriptPath = path();
        } else if (option == "--link") {
            o.linkPath = path();
        } else if (option == "--distance") {
            o.initial.distance = number(0, 999);
        } else if (option == "--interval-index") {
            o.initial.interval = number(0, 3);
        } else if (option == "--mode") {
            o.initial.mode = number(0, 2);
        } else if (option == "--data-output") {
            o.initial.dataOutput = number(0, 1);
        } else if (option == "--range-check") {
            o.initial.rangeCheck = number(0, 1);
        } else if (option == "--upper") {
            o.initial.upper = number(-999, 999);
        } else if (option == "--lower") {
            o.initial.lower = number(-999, 999);
        } else {
            // Stray words without dashes end up here too, as the program takes no positional
            // arguments.
            throw UsageError("unknown option '" + option + "'");
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    qysim::Options options;
    try {
        if (!ParseOptions(argc, argv, options)) {
            std::cout << HelpText;
            return 0;
        }
    } catch (const UsageError& e) {
        std::cerr << "qysim: " << e.what() << "\nTry 'qysim --help'.\n";
        return 2;
    }

    // Block the signals before the simulator's thread starts, so it inherits the mask and
    // sigwait() below is the only one that takes them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // A signal that arrives from here on stays pending until sigwait() takes it, so Ctrl-C during
    // Start() still leads to the orderly Stop(). The mask is not lifted again, so a second Ctrl-C
    // does not cut Stop() short.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    qysim::Simulator sim(options);
    try {
        sim.Start();
    } catch (const std::exception& e) {
        std::cerr << "qysim: " << e.what() << "\n";
        return 1;
    }
    // The flush matters when stdout is a pipe: the path would otherwise sit in the buffer while
    // main waits below. It is printed once, so after a reappearance only the --link name leads to
    // the new terminal.
    std::cout << sim.SlavePath() << std::endl;

    int received = 0;
    // Which signal came is not looked at, as both end the program the same way, with status 0.
    sigwait(&signals, &received);
    sim.Stop();
    return 0;
}
