// qyxrec's command line: what to record from, where to, how long and how often.
#pragma once

#include "mqtt/MqttOptions.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

enum class TOutputFormat { Csv, Jsonl };

struct TRecorderOptions {
    std::string port; // as the window's settings file names it
    std::string out;  // a file, or "-" for standard output; empty: none (with --mqtt)
    std::optional<std::chrono::milliseconds> duration; // none: until a signal
    std::optional<int> intervalMs;                     // none: the sensor's interval stays
    TOutputFormat format = TOutputFormat::Csv;
    bool truncate = false;   // the output starts afresh instead of being appended to
    bool service = false;    // run unattended: SIGHUP reopens the output, failed writes retry
    bool exitOnLoss = false; // a lost port ends the run (status 1) instead of being waited for
    TMqttOptions mqtt;       // the broker, when there is one
    bool help = false;
    bool version = false;
};

// A command line qyxrec cannot run with; what() is the one-line reason.
struct TUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// args without the program's name. Options are taken in order, a later one replacing an
// earlier one; --config FILE (and --config-if-present FILE) takes the file's options where it
// stands.
TRecorderOptions ParseRecorderOptions(const std::vector<std::string>& args);
// "8h", "30m", "90s" or plain seconds; more than zero.
std::chrono::milliseconds ParseDuration(const std::string& text);

extern const char* const RecorderHelpText;
