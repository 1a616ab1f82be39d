/*
 * Turns option names and their text values into TMqttOptions, and refuses bad ones by throwing
 * TMqttOptionError. SetMqttOption looks the name up in a table and runs that entry's setter, which
 * checks the value before storing it, so a refused value leaves the options as they were. Rules
 * between options are left to CheckMqttOptions, which has to run after the last one is set, since
 * they may come in any order. The broker's URL is kept as text and parsed anew wherever its parts
 * are needed.
 */
#include "mqtt/MqttOptions.h"

#include "mqtt/MosquittoLibrary.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

using TSetter = void (*)(TMqttOptions&, const std::string&);

// The setter is a plain function pointer, so a lambda in the table cannot capture anything.
struct TOptionEntry {
    const char* name;
    TSetter set;
};

// The library's own checks of text and topics. Without the library they pass: the run then
// ends at its start with the error that the library cannot be loaded.
bool LibraryRefusesText(const std::string& value) {
    // The first value checked this way loads libmosquitto, if nothing has done so before.
    const TMosquittoLoad& lib = Mosquitto();
    return lib.loaded &&
           lib.calls.validate_utf8(value.data(), int(value.size())) != MOSQ_ERR_SUCCESS;
}

bool LibraryRefusesTopic(const std::string& topic) {
    const TMosquittoLoad& lib = Mosquitto();
    return lib.loaded && lib.calls.pub_topic_check(topic.c_str()) != MOSQ_ERR_SUCCESS;
}

void CheckText(const std::string& option, const std::string& value) {
    if (value.empty())
        throw TMqttOptionError(option + " needs a value that is not empty");
    // 65535 is the longest string MQTT's two-byte length can describe. The size is tested first,
    // so the library's check, which takes an int, never sees a longer one.
    if (value.size() > 65535 || LibraryRefusesText(value))
        throw TMqttOptionError(option + " takes UTF-8 text of at most 65535 bytes");
}

// CheckText has refused the empty value, so back() is valid. Testing with "/reading" added counts
// its 8 bytes too: a prefix of 65530 bytes passes CheckText, but the topic would have 65538.
void SetTopic(TMqttOptions& o, const std::string& v) {
    CheckText("--mqtt-topic", v);
    // The prefix gets "/reading", "/status" and "/settings": it must be a topic of its own.
    if (v.back() == '/' || LibraryRefusesTopic(v + "/reading"))
        throw TMqttOptionError("--mqtt-topic takes a topic without +, # or a / at the end, not \"" +
                               v + "\"");
    o.topic = v;
}

const TOptionEntry Table[] = {
    {"--mqtt",
     [](TMqttOptions& o, const std::string& v) {
         // Called for its exception alone; the result is dropped. An empty value has no scheme and
         // is refused, so Enabled() is true once this setter has succeeded.
         ParseBrokerUrl(v);
         o.url = v;
     }},
    {"--mqtt-topic", SetTopic},
    {"--mqtt-client-id",
     [](TMqttOptions& o, const std::string& v) {
         CheckText("--mqtt-client-id", v);
         o.clientId = v;
     }},
    {"--mqtt-user",
     [](TMqttOptions& o, const std::string& v) {
         CheckText("--mqtt-user", v);
         o.user = v;
     }},
    {"--mqtt-password-file",
     [](TMqttOptions& o, const std::string& v) {
         CheckText("--mqtt-password-file", v);
         // Just the path is stored; the file is not opened here.
         o.passwordFile = v;
     }},
    {"--mqtt-cafile",
     [](TMqttOptions& o, const std::string& v) {
         CheckText("--mqtt-cafile", v);
         o.caFile = v;
     }},
    {"--mqtt-cert",
     [](TMqttOptions& o, const std::string& v) {
         CheckText("--mqtt-cert", v);
         o.certFile = v;
     }},
    {"--mqtt-key",
     [](TMqttOptions& o, const std::string& v) {
         CheckText("--mqtt-key", v);
         o.keyFile = v;
     }},
    {"--mqtt-spool",
     [](TMqttOptions& o, const std::string& v) {
         CheckText("--mqtt-spool", v);
         o.spoolDir = v;
     }},
    {"--mqtt-spool-max",
     [](TMqttOptions& o, const std::string& v) {
         const uint64_t bytes = ParseByteSize("--mqtt-spool-max", v);
         // The bound itself is accepted: "16K" gives 16384 and passes, "16383" does not.
         if (bytes < MinSpoolBytes)
             throw TMqttOptionError("--mqtt-spool-max must be at least 16K, not \"" + v + "\"");
         o.spoolBytes = bytes;
     }},
};

// Names are compared whole and with their case; null means that the table has no such name.
const TOptionEntry* Find(const std::string& name) {
    for (const TOptionEntry& e : Table)
        if (name == e.name)
            return &e;
    return nullptr;
}

int ParsePort(const std::string& url, const std::string& text) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older value would look
    // like a failure.
    errno = 0;
    const long port = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || !std::all_of(text.begin(), text.end(), ::isdigit) || *end != '\0' ||
        errno == ERANGE || port < 1 || port > 65535)
        throw TMqttOptionError("--mqtt: the port in \"" + url + "\" is no number from 1 to 65535");
    return int(port);
}

} // namespace

std::string TBrokerAddress::Text() const {
    // Only an IPv6 address has a colon in the host: "::1" with port 1883 becomes "[::1]:1883",
    // where the port stays distinct.
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

const std::vector<std::string>& MqttOptionNames() {
    // Built at the first call, in the table's order, and kept, so the returned reference stays
    // valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const TOptionEntry& e : Table)
            v.emplace_back(e.name);
        return v;
    }();
    return names;
}

// "--mqtt-password" counts as known although it is not in the table or in MqttOptionNames. A
// caller that asks here first then passes it to SetMqttOption, which explains the refusal.
bool IsMqttOption(const std::string& name) {
    return Find(name) != nullptr || name == "--mqtt-password";
}

void SetMqttOption(TMqttOptions& options, const std::string& name, const std::string& value) {
    if (name == "--mqtt-password")
        throw TMqttOptionError("--mqtt-password is not taken: every user's ps shows a command "
                               "line; put the password in a file only you can read and give "
                               "--mqtt-password-file FILE");
    const TOptionEntry* e = Find(name);
    if (!e)
        throw TMqttOptionError("unknown option \"" + name + "\"");
    e->set(options, value);
}

void CheckMqttOptions(const TMqttOptions& o) {
    // The entries refer to the fields of o and copy nothing. Their order matters: the TLS check
    // below picks entries by position.
    const struct {
        const std::string& value;
        const char* name;
    } needBroker[] = {{o.topic, "--mqtt-topic"},   {o.clientId, "--mqtt-client-id"},
                      {o.user, "--mqtt-user"},     {o.passwordFile, "--mqtt-password-file"},
                      {o.caFile, "--mqtt-cafile"}, {o.certFile, "--mqtt-cert"},
                      {o.keyFile, "--mqtt-key"},   {o.spoolDir, "--mqtt-spool"}};
    // Without a broker each other option is an error. The first one set, in this list's order, is
    // named; the spool size is tested apart because it is an optional number.
    if (!o.Enabled()) {
        for (const auto& n : needBroker)
            if (!n.value.empty())
                throw TMqttOptionError(std::string(n.name) + " needs --mqtt URL");
        if (o.spoolBytes)
            throw TMqttOptionError("--mqtt-spool-max needs --mqtt URL");
        return;
    }
    if (!o.passwordFile.empty() && o.user.empty())
        throw TMqttOptionError("--mqtt-password-file needs --mqtt-user: a broker takes a "
                               "password only with a user name");
    // True when exactly one of the two is given.
    if (o.certFile.empty() != o.keyFile.empty())
        throw TMqttOptionError("--mqtt-cert and --mqtt-key go together");
    if (!ParseBrokerUrl(o.url).tls) {
        // Positions 4, 5 and 6 are the CA file, the certificate and the key; an entry added before
        // them shifts these numbers.
        for (const auto& n : {needBroker[4], needBroker[5], needBroker[6]})
            if (!n.value.empty())
                throw TMqttOptionError(std::string(n.name) + " needs an mqtts:// broker");
    }
}

TBrokerAddress ParseBrokerUrl(const std::string& url) {
    TBrokerAddress a;
    std::string rest;
    if (url.rfind("mqtt://", 0) == 0) {
        rest = url.substr(7);
        a.port = 1883;
    } else if (url.rfind("mqtts://", 0) == 0) {
        rest = url.substr(8);
        a.tls = true;
        a.port = 8883;
    } else {
        throw TMqttOptionError("--mqtt takes mqtt://HOST[:PORT] or mqtts://HOST[:PORT], not \"" +
                               url + "\"");
    }
    // One slash at the end is forgiven; a second one stays and is refused below.
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    // Tested before the other characters so that a login in the URL gets its own advice. The
    // message does not repeat the URL, which may contain a password.
    if (rest.find('@') != std::string::npos)
        throw TMqttOptionError("--mqtt: no user or password in the URL (every user's ps shows "
                               "it); use --mqtt-user and --mqtt-password-file");
    if (rest.find_first_of("/?#") != std::string::npos)
        throw TMqttOptionError("--mqtt: \"" + url + "\" has more than a host and a port");
    std::string portText;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos)
            throw TMqttOptionError("--mqtt: the IPv6 address in \"" + url + "\" has no ]");
        // "[::1]:1884" has its bracket at 4, so the host is the 3 characters "::1", and ":1884"
        // remains for the port.
        a.host = rest.substr(1, close - 1);
        const std::string after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                throw TMqttOptionError("--mqtt: \"" + url + "\" has more than a host and a port");
            portText = after.substr(1);
            a.port = ParsePort(url, portText);
        }
    } else {
        // The first colon ends the host. An IPv6 address without brackets therefore fails:
        // "fe80::1" leaves ":1" as the port, which is not all digits.
        const std::size_t colon = rest.find(':');
        a.host = rest.substr(0, colon);
        if (colon != std::string::npos)
            a.port = ParsePort(url, rest.substr(colon + 1));
    }
    if (a.host.empty())
        throw TMqttOptionError("--mqtt: \"" + url + "\" names no host");
    return a;
}

uint64_t ParseByteSize(const std::string& option, const std::string& text) {
    std::string digits = text;
    // The suffix becomes a shift, so "64K" is 64 << 10 = 65536. Without a suffix the shift stays 0
    // and the number is plain bytes.
    unsigned shift = 0;
    if (!digits.empty()) {
        switch (digits.back()) {
        case 'K':
        case 'k':
            shift = 10;
            break;
        case 'M':
        case 'm':
            shift = 20;
            break;
        case 'G':
        case 'g':
            shift = 30;
            break;
        default:
            break;
        }
        if (shift)
            digits.pop_back();
    }
    const auto refuse = [&] {
        return TMqttOptionError(option + " takes a size such as 256M, 64K or plain bytes, not \"" +
                                text + "\"");
    };
    // A lone "K" has no digits left, and "256MB" keeps its letters; both are refused. At most 15
    // digits always fit in 64 bits, so strtoull cannot overflow.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), ::isdigit) ||
        digits.size() > 15)
        throw refuse();
    const uint64_t n = std::strtoull(digits.c_str(), nullptr, 10);
    // The limit of 2^50 bytes is shifted down rather than the number up, so the comparison cannot
    // overflow. With G it is 2^20, so "1048576G" is the largest size accepted.
    if (n > (uint64_t(1) << 50) >> shift)
        throw refuse();
    return n << shift;
}
