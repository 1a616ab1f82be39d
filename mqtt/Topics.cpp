/*
 * Turns host, port and client names into MQTT topic levels and builds the JSON texts to be
 * published. Topic prefix, client id and folder name all pass through TopicLevel, so they share
 * one small set of characters. The payload functions join the JSON by hand, quoting text with
 * JsonString and writing numbers bare. Nothing is remembered between calls, so the run id and
 * sequence number come from the caller.
 */
#include "mqtt/Topics.h"

#include "recording/JsonlFormat.h"
#include "recording/RecordFormat.h"

#include <QRandomGenerator>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Works byte by byte, so a two-byte UTF-8 letter becomes two underscores. Different names can end
// up equal: "a+b" and "a#b" both give "a_b". An empty name gives "_", which keeps an empty level
// out of the topic.
std::string TopicLevel(std::string_view name) {
    std::string level(name);
    for (char& c : level) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!kept)
            c = '_';
    }
    return level.empty() ? "_" : level;
}

std::string PortLevel(const std::string& port) {
    if (!port.empty() && port.front() == '/') {
        std::string path = port;
        // Without this, "/dev/ttyUSB0/" would have an empty last part; with it the result is
        // "ttyUSB0". A lone "/" is kept by the size test and ends as "_".
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return TopicLevel(path.substr(path.rfind('/') + 1));
    }
    return TopicLevel(port);
}

std::string DefaultTopicPrefix(const std::string& host, const std::string& port) {
    return "qyx/" + TopicLevel(host) + "/" + PortLevel(port);
}

std::string DefaultClientId(const std::string& host, const std::string& port) {
    return "qyxrec-" + TopicLevel(host) + "-" + PortLevel(port);
}

std::string SpoolFolderName(std::string_view clientId) {
    std::string name = TopicLevel(clientId);
    // "." becomes "_" and ".." becomes "_.". TopicLevel never returns an empty string, so front()
    // is valid.
    if (name.front() == '.')
        name.front() = '_';
    return name;
}

std::string ThisHostName() {
    // Zero-filled and one byte longer than the size passed on, so a truncated name is still
    // terminated.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0])
        return "localhost";
    return name;
}

std::string NewRunId() {
    // Two 64-bit numbers, each padded to 16 digits, plus the terminating zero.
    char text[33];
    QRandomGenerator* random = QRandomGenerator::system();
    std::snprintf(text, sizeof text, "%016llx%016llx", (unsigned long long)random->generate64(),
                  (unsigned long long)random->generate64());
    return text;
}

std::string ReadingPayload(const TReading& reading, uint64_t seq, std::string_view run) {
    // The closing brace is added last; the comma before "seq" relies on JsonReadingFields giving
    // at least one field.
    std::string payload = "{" + JsonReadingFields(reading);
    payload += ",\"seq\":" + std::to_string(seq);
    payload += ",\"run\":" + JsonString(run);
    payload += "}";
    return payload;
}

std::string SettingsPayload(const TSensorSettings& s, TReading::Clock::time_point time,
                            std::string_view run) {
    // The volts depend on distance and mode as well as on the limit, so all three must come from
    // the same settings.
    const auto volts = [&](int16_t limit) {
        return std::to_string(ChgDataToV(limit, s.FDistance, s.FOperationMode));
    };
    std::string p = "{\"time\":" + JsonString(IsoLocalTime(time));
    p += ",\"run\":" + JsonString(run);
    p += ",\"distance\":" + std::to_string(s.FDistance);
    p += ",\"mode\":" + std::to_string(s.FOperationMode);
    p += ",\"interval\":";
    p += IntervalText(s.FOutputInterval);
    p += ",\"range_check\":" + std::to_string(s.FRangeCheck);
    p += ",\"upper\":" + std::to_string(s.FUpperLimit);
    p += ",\"lower\":" + std::to_string(s.FLowerLimit);
    p += ",\"upper_volts\":" + volts(s.FUpperLimit);
    p += ",\"lower_volts\":" + volts(s.FLowerLimit);
    p += "}";
    return p;
}

std::string DropNoticePayload(std::string_view status, uint64_t dropped) {
    return "{\"status\":" + JsonString(status) + ",\"dropped\":" + std::to_string(dropped) + "}";
}
