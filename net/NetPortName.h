// Port names of sensors on the network: "tcp://HOST:PORT" is a raw TCP connection to a serial
// device server that sets the line itself; "rfc2217://HOST:PORT" is a Telnet connection through
// which the program sets the line (COM-PORT-OPTION). HOST is a name, an IPv4 address or an IPv6
// address in brackets ("tcp://[::1]:7000").
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class TNetProtocol {
    Raw,     // tcp://
    Rfc2217, // rfc2217://
};

struct TNetEndpoint {
    TNetProtocol protocol = TNetProtocol::Raw;
    std::string host; // without brackets
    uint16_t port = 0;
};

// Whether the text begins with one of the two schemes (letter case aside): such a text is meant
// as a network port, and is either one or no port name at all.
bool HasNetScheme(const std::string& text);

// The endpoint a network port name stands for; nullopt for any other text, a malformed one
// included (no port, a port outside 1..65535 or with leading zeros, blanks or control
// characters, anything after the port, an IPv6 address without brackets).
std::optional<TNetEndpoint> ParseNetPortName(const std::string& text);

// The port name of an endpoint, as ParseNetPortName reads it back: lower-case scheme, an IPv6
// address in brackets.
std::string NetPortName(const TNetEndpoint& endpoint);
