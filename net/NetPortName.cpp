/*
 * Turns a network port name into protocol, host and port number, and such an endpoint back into a
 * name. Parsing picks the scheme first, splits the host from the port at the closing bracket or
 * the last colon, and then checks both pieces; a failed step gives nullopt, not a partial result.
 * Nothing is looked up, so a well-formed name of a host that does not exist is accepted.
 * Formatting checks nothing and relies on an endpoint the parser would take.
 */
#include "net/NetPortName.h"

#include <arpa/inet.h>
#include <cctype>

namespace {

const char* const kRawScheme = "tcp://";
const char* const kRfc2217Scheme = "rfc2217://";

// The prefix must be lower case, since the text alone is folded. The cast matters because tolower
// is undefined for negative char values.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// A host name or an IPv4 address: letters, digits, '-', '_' and '.', at most 253 characters.
bool PlainHost(const std::string& host) {
    if (host.empty() || host.size() > 253 || host[0] == '-' || host[0] == '.')
        return false;
    for (unsigned char c : host)
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '.')
            return false;
    return true;
}

// An IPv6 address, optionally with a zone ("fe80::1%eth0").
bool Ipv6Literal(const std::string& host) {
    const std::size_t percent = host.find('%');
    // inet_pton knows no zones, so "fe80::1%eth0" is checked as "fe80::1". Without a '%' the
    // position is npos and the whole text is taken.
    const std::string address = host.substr(0, percent);
    in6_addr parsed{};
    if (inet_pton(AF_INET6, address.c_str(), &parsed) != 1)
        return false;
    if (percent == std::string::npos)
        return true;
    const std::string zone = host.substr(percent + 1);
    if (zone.empty() || zone.size() > 64)
        return false;
    for (unsigned char c : zone)
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '.')
            return false;
    return true;
}

// 1..65535 in decimal, without sign or leading zeros.
std::optional<uint16_t> PortNumber(const std::string& text) {
    // Five digits at most keep the value within 99999, so the sum below cannot overflow. The
    // leading-zero test also refuses "0" itself.
    if (text.empty() || text.size() > 5 || text[0] == '0')
        return std::nullopt;
    unsigned long value = 0;
    for (unsigned char c : text) {
        if (!std::isdigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

} // namespace

bool HasNetScheme(const std::string& text) {
    return StartsWithNoCase(text, kRawScheme) || StartsWithNoCase(text, kRfc2217Scheme);
}

std::optional<TNetEndpoint> ParseNetPortName(const std::string& text) {
    TNetEndpoint endpoint;
    std::string rest;
    if (StartsWithNoCase(text, kRawScheme)) {
        endpoint.protocol = TNetProtocol::Raw;
        rest = text.substr(std::char_traits<char>::length(kRawScheme));
    } else if (StartsWithNoCase(text, kRfc2217Scheme)) {
        endpoint.protocol = TNetProtocol::Rfc2217;
        rest = text.substr(std::char_traits<char>::length(kRfc2217Scheme));
    } else {
        return std::nullopt;
    }
    std::string port;
    if (!rest.empty() && rest[0] == '[') {
        const std::size_t close = rest.find(']');
        // The length is tested before the character after the bracket is read. In "[::1]:7000" the
        // bracket is at 4, so the host is the 3 characters from 1 and the port starts at 6.
        if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
            return std::nullopt;
        endpoint.host = rest.substr(1, close - 1);
        port = rest.substr(close + 2);
        if (!Ipv6Literal(endpoint.host))
            return std::nullopt;
    } else {
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string::npos)
            return std::nullopt;
        endpoint.host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        // A second colon is an IPv6 address without its brackets: the port would be a guess.
        if (!PlainHost(endpoint.host))
            return std::nullopt;
    }
    // Whatever follows the port is still part of this text, so "7000/x" fails here.
    const auto number = PortNumber(port);
    if (!number)
        return std::nullopt;
    endpoint.port = *number;
    return endpoint;
}

std::string NetPortName(const TNetEndpoint& endpoint) {
    std::string text = endpoint.protocol == TNetProtocol::Raw ? kRawScheme : kRfc2217Scheme;
    // A parsed host with a colon can only be an IPv6 address, as PlainHost admits no colon.
    if (endpoint.host.find(':') != std::string::npos)
        text += "[" + endpoint.host + "]";
    else
        text += endpoint.host;
    return text + ":" + std::to_string(endpoint.port);
}
