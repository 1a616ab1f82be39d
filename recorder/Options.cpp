/*
 * Turns the command line into a TRecorderOptions, or throws a TUsageError with the reason.
 * ParseRecorderOptions walks the arguments once and hands each option to Apply, directly or
 * through ApplyConfigFile for the lines of a file. Both routes write into the same object, so the
 * order of options decides which value stays. What depends on several options together is checked
 * only after the walk, because a file may supply any of them.
 */
#include "recorder/Options.h"

#include "recorder/ConfigFile.h"
#include "recorder/OutputPath.h"
#include "sensor/SensorSettings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

// Option names, intervals and formats stand here a second time, so a change in TakesValue,
// IsSwitch or Apply needs one here too. The raw string ends at the first closing parenthesis
// followed by a double quote, so the text must not contain that pair.
const char* const RecorderHelpText = R"(Usage: qyxrec --port NAME --out FILE|- [options]
       qyxrec --port NAME --mqtt URL [--out FILE|-] [options]

Records the QY Sensor's readings without a window: opens FILE, then the port (19200 baud,
8N1, no flow control), reads the sensor's settings, sets the output interval when asked,
switches the sensor's data output on and appends every reading to FILE as it arrives, one line
each, and with --mqtt publishes each to an MQTT broker as well (or instead). SIGINT or SIGTERM
(Ctrl+C) ends the recording: the sensor's data output is put back as it was and the file is
complete. A port that goes away (an adapter unplugged) gets one row with the state "no
connection"; it is opened again when it is back, as the window does, and the recording goes
on. The port is opened exclusively: a window using it and qyxrec keep each other out. No
display is needed and no instance slot is taken.

Options:
  --port NAME        the sensor's port: COM1, ttyUSB0, /dev/ttyS0 or another device path,
                     or one on the network: tcp://HOST:PORT, rfc2217://HOST:PORT
  --out FILE|-       the recording; FILE is created or appended to (a CSV whose first line
                     is not this header is refused), - writes to standard output; a named
                     pipe is waited for, without the port, until a program reads it.
                     strftime fields name a file by the time of its rows (%Y-%m-%d.csv:
                     one a day; %% for a %)
  --truncate         start FILE afresh (emptied once the port is open) instead of appending
  --duration TIME    stop after TIME: 8h, 30m, 90s or plain seconds (default: until a signal);
                     also the longest wait for a named pipe's reader
  --interval MS      set the sensor's output interval first: 100, 200, 500 or 1000
  --format FORMAT    csv (default): a header row, then time,raw,volts,text,state,distance,mode
                     jsonl: one JSON object per line with the same fields (volts null when
                     the reading is no value)
  --exit-on-loss     end with status 1 when the port goes away instead of waiting for it
  --service          run unattended (the systemd unit passes it): SIGHUP reopens FILE, and a
                     file that cannot be written keeps the rows in memory (up to 8 MiB) and
                     is tried again every 10 s instead of ending the recording
  --config FILE      take options from FILE, one a line as here ("--interval 100"), where
                     --config stands; blank lines and lines starting with # are skipped
  --config-if-present FILE
                     the same, and nothing when FILE does not exist
  --help             this text
  --version          the version

MQTT (readings as JSON on PREFIX/reading, QoS 1; retained PREFIX/status "online", "lost",
"offline" and the broker's last will "offline"; retained PREFIX/settings after each settings
pass). Readings wait in a spool on disk until the broker has acknowledged them, also across a
restart, and go to it in order, oldest first. A --config file may hold these too:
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
output fails, no program reads the named pipe within --duration, the broker refuses the user,
the password or the TLS certificates before it has accepted this run once, or, with
--exit-on-loss, the port goes away (one line on standard error says why), 2 for a bad command
line. A broker that cannot be reached is no failure: it is tried again after 1 s, doubling to
30 s.
)";

namespace {

// strtoll reports overflow only through errno, which is therefore cleared first. Empty text needs
// its own test: nothing is converted, yet *end is '\0' as after a good number. Text left after the
// digits, as in "10x", is refused.
long long ParseCount(const std::string& option, const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || text[0] == '-' || text[0] == '+' || *end != '\0' || errno == ERANGE)
        throw TUsageError(option + " takes a whole number, not \"" + text + "\"");
    return v;
}

} // namespace

// The last letter picks the unit and is cut off; the rest must be a whole number. "30m" leaves
// "30" with a unit of 60000 ms and gives 1800000 ms. "h" alone leaves empty digits, which
// ParseCount refuses.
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
        // ParseCount saw only the digits; the message is made anew so that it shows the text as
        // the user typed it, unit included.
        throw TUsageError("--duration takes a time such as 8h, 30m or 90s, not \"" + text + "\"");
    }
    // A timer counts in int milliseconds: about 24 days at most.
    if (n <= 0 || n > INT_MAX / unitMs)
        throw TUsageError("--duration must be more than 0 and at most 596h, not \"" + text + "\"");
    // The bound was tested by division, so this product fits an int. For hours INT_MAX / 3600000
    // is 596: 596h passes and 597h does not.
    return std::chrono::milliseconds(n * unitMs);
}

namespace {

// Decides whether the parser takes the next argument as a value. An option that is neither here
// nor in IsSwitch never reaches Apply: it is refused as unknown.
bool TakesValue(const std::string& option) {
    return option == "--port" || option == "--out" || option == "--duration" ||
           option == "--interval" || option == "--format" || option == "--config" ||
           option == "--config-if-present" || IsMqttOption(option);
}

// One option with its value (empty for a switch).
void Apply(TRecorderOptions& o, const std::string& a, const std::string& v) {
    if (IsMqttOption(a)) {
        try {
            SetMqttOption(o.mqtt, a, v);
        } catch (const TMqttOptionError& e) {
            // Changed to TUsageError, the one type ApplyConfigFile catches to put the file and
            // line in front.
            throw TUsageError(e.what());
        }
    } else if (a == "--service") {
        o.service = true;
    } else if (a == "--exit-on-loss") {
        o.exitOnLoss = true;
    } else if (a == "--truncate") {
        o.truncate = true;
    } else if (a == "--port") {
        o.port = v;
    } else if (a == "--out") {
        if (v != "-") {
            const std::string fault = TimeFieldsFault(v);
            if (!fault.empty())
                throw TUsageError("--out \"" + v + "\" has " + fault);
        }
        o.out = v;
    } else if (a == "--duration") {
        o.duration = ParseDuration(v);
    } else if (a == "--interval") {
        // The test against 1000 comes before the cast, or 4294967396 would shrink to 100 where int
        // has 32 bits. The way to an index and back to text must then give the same number.
        const long long ms = ParseCount(a, v);
        // The sensor knows four intervals; any other would be set as 1000 ms unnoticed.
        if (ms > 1000 || IntervalText(IntervalIndex(int(ms))) != std::to_string(ms))
            throw TUsageError("the sensor cannot take an output interval of " + v +
                              " ms: 100, 200, 500 or 1000");
        o.intervalMs = int(ms);
    } else if (v == "csv") {
        // No test for --format is needed: it is the one name left, as the callers let only known
        // options through and keep the --config pair away. A new option without a branch of its
        // own above would be taken for a format.
        o.format = TOutputFormat::Csv;
    } else if (v == "jsonl") {
        o.format = TOutputFormat::Jsonl;
    } else {
        throw TUsageError("--format is csv or jsonl, not \"" + v + "\"");
    }
}

// --help and --version are missing on purpose of the file check: ParseRecorderOptions handles them
// itself, and in a file they count as unknown.
bool IsSwitch(const std::string& option) {
    return option == "--service" || option == "--truncate" || option == "--exit-on-loss";
}

// The file is read to its end before its first option is applied, so a read error changes nothing
// in o. A faulty line does leave the earlier ones applied, but the exception ends the whole parse.
void ApplyConfigFile(TRecorderOptions& o, const std::string& path, bool mayBeMissing) {
    for (const TConfigLine& line : ReadConfigFile(path, mayBeMissing)) {
        const std::string where = path + " line " + std::to_string(line.number) + ": ";
        // No files within files, and nothing that would end the run before it starts.
        const bool known = IsSwitch(line.option) ||
                           (TakesValue(line.option) && line.option.rfind("--config", 0) != 0);
        // rfind at position 0 is a prefix test, so it bars both --config and --config-if-present.
        if (!known)
            throw TUsageError(where + "\"" + line.option + "\" is no option a file may hold");
        // ReadConfigFile reports a missing value as an empty one, so these two tests catch
        // "--truncate yes" as well as a bare "--port".
        if (IsSwitch(line.option) && !line.value.empty())
            throw TUsageError(where + line.option + " takes no value");
        if (!IsSwitch(line.option) && line.value.empty())
            throw TUsageError(where + line.option + " needs a value");
        try {
            Apply(o, line.option, line.value);
        } catch (const TUsageError& e) {
            throw TUsageError(where + e.what());
        }
    }
}

} // namespace

TRecorderOptions ParseRecorderOptions(const std::vector<std::string>& args) {
    TRecorderOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Returns at once, without the checks for --port and an output, so --help works alone. A
        // faulty argument before it still throws first.
        if (a == "--help") {
            o.help = true;
            return o;
        }
        if (a == "--version") {
            o.version = true;
            return o;
        }
        if (IsSwitch(a)) {
            Apply(o, a, {});
            continue;
        }
        if (!TakesValue(a))
            throw TUsageError("unknown option \"" + a + "\" (see qyxrec --help)");
        if (i + 1 >= args.size())
            throw TUsageError(a + " needs a value");
        // The value is taken as it stands, even when it looks like an option: "--out --truncate"
        // names a file "--truncate". Stepping i here keeps the loop from reading the value as an
        // option.
        const std::string& v = args[++i];
        // The file takes effect at this point of the walk: with "--interval 500" in it,
        // "--interval 100 --config FILE" ends at 500 and the reverse order at 100.
        if (a == "--config" || a == "--config-if-present")
            ApplyConfigFile(o, v, a == "--config-if-present");
        else
            Apply(o, a, v);
    }
    // Tested after the loop, since the port may come from a file. An empty value counts as
    // missing.
    if (o.port.empty())
        throw TUsageError("--port is missing (see qyxrec --help)");
    try {
        CheckMqttOptions(o.mqtt);
    } catch (const TMqttOptionError& e) {
        throw TUsageError(e.what());
    }
    // One destination is enough: a run with --mqtt may leave out empty, which means no recording
    // file.
    if (o.out.empty() && !o.mqtt.Enabled())
        throw TUsageError("--out is missing, and no --mqtt either (see qyxrec --help)");
    return o;
}
