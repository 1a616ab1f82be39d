/*
 * Writes each reading as JSON by hand: fixed member names, numbers through std::to_string and
 * strings through JsonString, which alone does the escaping. Line adds the braces and the newline
 * to what JsonReadingFields returns.
 */
#include "recording/JsonlFormat.h"

#include <cstdio>

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // Plain char may be signed: a UTF-8 byte such as 0xC3 would then be negative and be
        // escaped as a control character below 0x20.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string JsonReadingFields(const TReading& r) {
    // The CSV's empty volts field is null here; numbers stay integers.
    std::string line = "\"time\":" + JsonString(IsoLocalTime(r.time));
    line += ",\"raw\":" + std::to_string(r.raw);
    line += ",\"volts\":";
    line += r.state == TReadingState::Value ? std::to_string(r.volts) : std::string("null");
    // Named, because the view passed to JsonString points into these bytes.
    const QByteArray text = r.text.toUtf8();
    line += ",\"text\":" + JsonString(std::string_view(text.constData(), std::size_t(text.size())));
    line += ",\"state\":" + JsonString(StateName(r.state));
    line += ",\"distance\":" + std::to_string(r.distance);
    line += ",\"mode\":" + std::to_string(r.mode);
    return line;
}

std::string TJsonlFormat::Line(const TReading& r) const {
    return "{" + JsonReadingFields(r) + "}\n";
}
