// The names qyxrec publishes under and what it publishes: PREFIX/reading (each reading),
// PREFIX/status (online, lost, offline; a drop notice) and PREFIX/settings (after every
// settings pass).
#pragma once

#include "platform/Reading.h"
#include "sensor/SensorSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

// name as one topic level: every character outside [A-Za-z0-9._-] becomes '_', so that no
// '+', '#' or '/' from a host or port name reaches a topic.
std::string TopicLevel(std::string_view name);
// The port's own name: a path's last part (ttyUSB0, a /dev/serial/by-id name), else the
// name as it was given (COM1, tcp://h:7000), as one topic level.
std::string PortLevel(const std::string& port);
// "qyx/HOST/PORT".
std::string DefaultTopicPrefix(const std::string& host, const std::string& port);
// "qyxrec-HOST-PORT": the same for every run on this port, so the broker's session for it
// carries over a restart.
std::string DefaultClientId(const std::string& host, const std::string& port);
// A client id as a folder name: as a topic level, and never "." or "..".
std::string SpoolFolderName(std::string_view clientId);
// This machine's name (gethostname).
std::string ThisHostName();
// A new identifier for this run: 32 hexadecimal digits from the system's random source.
std::string NewRunId();

struct TTopics {
    explicit TTopics(const std::string& prefix)
        : reading(prefix + "/reading"), status(prefix + "/status"), settings(prefix + "/settings") {
    }
    std::string reading, status, settings;
};

// The JSON Lines fields of the reading, then "seq" and "run".
std::string ReadingPayload(const TReading& reading, uint64_t seq, std::string_view run);
// The sensor's settings after a settings pass: distance, mode, output interval in ms, whether
// the comparison output is on, and the limits in data units and in volts.
std::string SettingsPayload(const TSensorSettings& settings, TReading::Clock::time_point time,
                            std::string_view run);
// {"status":"online","dropped":N}: readings the spool had to leave out to stay in its bound.
std::string DropNoticePayload(std::string_view status, uint64_t dropped);
