#include "recorder/Options.h"

#include "sensor/SensorSettings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

const char* const RecorderHelpText = R"(Usage: qyxrec --port NAME --out FILE|- [options]

Records the QY Sensor's readings without a window: opens FILE, then the port (19200 baud,
8N1, no flow control), reads the sensor's settings, sets the output interval when asked,
switches the sensor's data output on and appends every reading to FILE as it arrives, one line
each. SIGINT or SIGTERM (Ctrl+C) ends the recording: the sensor's data output is put back as it
was and the file is complete. The port is opened exclusively: a window using it and qyxrec
keep each other out. No display is needed and no instance slot is taken.

Options:
  --port NAME        the sensor's port: COM1, ttyUSB0, /dev/ttyS0 or another device path
  --out FILE|-       the recording; FILE is created, or emptied once the port is open;
                     a named pipe is waited for, without the port, until a program reads it;
                     - writes to standard output
  --duration TIME    stop after TIME: 8h, 30m, 90s or plain seconds (default: until a signal);
                     also the longest wait for a named pipe's reader
  --interval MS      set the sensor's output interval first: 100, 200, 500 or 1000
  --format FORMAT    csv (default): a header row, then time,raw,volts,text,state,distance,mode
                     jsonl: one JSON object per line with the same fields (volts null when
                     the reading is no value)
  --help             this text
  --version          the version

Exit status: 0 after a signal or the end of --duration, 1 when the port, the sensor or the
output fails or no program reads the named pipe within --duration (one line on standard error
says why), 2 for a bad command line.
)";

namespace {

long long ParseCount(const std::string& option, const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || text[0] == '-' || text[0] == '+' || *end != '\0' || errno == ERANGE)
        throw TUsageError(option + " takes a whole number, not \"" + text + "\"");
    return v;
}

} // namespace

std::chrono::milliseconds ParseDuration(const std::string& text) {
    long long unitMs = 1000;
    std::string digits = text;
    if (!text.empty()) {
        switch (text.back()) {
        case 'h':
            unitMs = 3600 * 1000;
            digits.pop_back();
            break;
        case 'm':
            unitMs = 60 * 1000;
            digits.pop_back();
            break;
        case 's':
            digits.pop_back();
            break;
        default:
            break;
        }
    }
    long long n = 0;
    try {
        n = ParseCount("--duration", digits);
    } catch (const TUsageError&) {
        throw TUsageError("--duration takes a time such as 8h, 30m or 90s, not \"" + text + "\"");
    }
    // A timer counts in int milliseconds: about 24 days at most.
    if (n <= 0 || n > INT_MAX / unitMs)
        throw TUsageError("--duration must be more than 0 and at most 596h, not \"" + text + "\"");
    return std::chrono::milliseconds(n * unitMs);
}

TRecorderOptions ParseRecorderOptions(const std::vector<std::string>& args) {
    TRecorderOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help") {
            o.help = true;
            return o;
        }
        if (a == "--version") {
            o.version = true;
            return o;
        }
        const bool takesValue = a == "--port" || a == "--out" || a == "--duration" ||
                                a == "--interval" || a == "--format";
        if (!takesValue)
            throw TUsageError("unknown option \"" + a + "\" (see qyxrec --help)");
        if (i + 1 >= args.size())
            throw TUsageError(a + " needs a value");
        const std::string& v = args[++i];
        if (a == "--port") {
            o.port = v;
        } else if (a == "--out") {
            o.out = v;
        } else if (a == "--duration") {
            o.duration = ParseDuration(v);
        } else if (a == "--interval") {
            const long long ms = ParseCount(a, v);
            // The sensor knows four intervals; any other would be set as 1000 ms unnoticed.
            if (ms > 1000 || IntervalText(IntervalIndex(int(ms))) != std::to_string(ms))
                throw TUsageError("the sensor cannot take an output interval of " + v +
                                  " ms: 100, 200, 500 or 1000");
            o.intervalMs = int(ms);
        } else if (v == "csv") {
            o.format = TOutputFormat::Csv;
        } else if (v == "jsonl") {
            o.format = TOutputFormat::Jsonl;
        } else {
            throw TUsageError("--format is csv or jsonl, not \"" + v + "\"");
        }
    }
    if (o.port.empty())
        throw TUsageError("--port is missing (see qyxrec --help)");
    if (o.out.empty())
        throw TUsageError("--out is missing (see qyxrec --help)");
    return o;
}
