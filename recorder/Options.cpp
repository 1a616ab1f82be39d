#include "recorder/Options.h"

#include "sensor/SensorSettings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

const char* const RecorderHelpText = R"(Usage: qyxrec --port NAME --out FILE|- [options]
       qyxrec --port NAME --mqtt URL [--out FILE|-] [options]

Records the QY Sensor's readings without a window: opens the port (19200 baud, 8N1, no flow
control), reads the sensor's settings, sets the output interval when asked, switches the
sensor's data output on and appends every reading to FILE as it arrives, one line each, and
with --mqtt publishes each to an MQTT broker as well (or instead).
SIGINT or SIGTERM (Ctrl+C) ends the recording: the sensor's data output is put back as it was
and the file is complete. The port is opened exclusively: a window using it and qyxrec keep
each other out. No display is needed and no instance slot is taken.

Options:
  --port NAME        the sensor's port: COM1, ttyUSB0, /dev/ttyS0 or another device path
  --out FILE|-       the recording; FILE is created or emptied, - writes to standard output
  --duration TIME    stop after TIME: 8h, 30m, 90s or plain seconds (default: until a signal)
  --interval MS      set the sensor's output interval first: 100, 200, 500 or 1000
  --format FORMAT    csv (default): a header row, then time,raw,volts,text,state,distance,mode
                     jsonl: one JSON object per line with the same fields (volts null when
                     the reading is no value)
  --help             this text
  --version          the version

MQTT (readings as JSON on PREFIX/reading, QoS 1; retained PREFIX/status "online", "lost",
"offline" and the broker's last will "offline"; retained PREFIX/settings after each settings
pass). Readings wait in a spool on disk until the broker has acknowledged them, also across a
restart, and go to it in order, oldest first:
  --mqtt URL                 mqtt://HOST[:PORT] (1883) or mqtts://HOST[:PORT] (8883, TLS)
  --mqtt-topic PREFIX        default qyx/HOSTNAME/PORT (characters other than A-Z a-z 0-9 . _ -
                             of the names become _)
  --mqtt-client-id ID        default qyxrec-HOSTNAME-PORT, the same at every start
  --mqtt-user NAME           the user name to log in with
  --mqtt-password-file FILE  its password: the file's first line; refused when the file can be
                             read by its group or others (never a password on a command line)
  --mqtt-cafile FILE         the CA certificates to check the broker by (default: the system's)
  --mqtt-cert FILE           a client certificate, with --mqtt-key FILE, its private key
  --mqtt-key FILE
  --mqtt-spool DIR           the spool (default: mqtt-spool/CLIENT-ID in $STATE_DIRECTORY, else
                             in $XDG_STATE_HOME/qyx-control or ~/.local/state/qyx-control)
  --mqtt-spool-max SIZE      its bound, e.g. 64M (default 256M, at least 16K); when full, the
                             oldest readings are dropped and counted on PREFIX/status

Exit status: 0 after a signal or the end of --duration, 1 when the port, the sensor or the
output fails, or the broker refuses the user, the password or the TLS certificates before it
has accepted this run once (one line on standard error says why), 2 for a bad command line.
A broker that cannot be reached is no failure: it is tried again after 1 s, doubling to 30 s.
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
        const bool mqtt = IsMqttOption(a);
        const bool takesValue = mqtt || a == "--port" || a == "--out" || a == "--duration" ||
                                a == "--interval" || a == "--format";
        if (!takesValue)
            throw TUsageError("unknown option \"" + a + "\" (see qyxrec --help)");
        if (i + 1 >= args.size())
            throw TUsageError(a + " needs a value");
        const std::string& v = args[++i];
        if (mqtt) {
            try {
                SetMqttOption(o.mqtt, a, v);
            } catch (const TMqttOptionError& e) {
                throw TUsageError(e.what());
            }
        } else if (a == "--port") {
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
    try {
        CheckMqttOptions(o.mqtt);
    } catch (const TMqttOptionError& e) {
        throw TUsageError(e.what());
    }
    if (o.out.empty() && !o.mqtt.Enabled())
        throw TUsageError("--out is missing, and no --mqtt either (see qyxrec --help)");
    return o;
}
