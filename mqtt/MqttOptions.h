// What qyxrec's --mqtt options say: the broker, the topics, who connects, and the spool. The
// table of option names is shared by the command line and any file of options.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct TBrokerAddress {
    bool tls = false;
    std::string host; // a name, an IPv4 address, or an IPv6 address without its brackets
    int port = 0;
    // "host:port", with brackets round an IPv6 address.
    std::string Text() const;
};

struct TMqttOptions {
    std::string url;          // empty: no broker
    std::string topic;        // the topic prefix; empty: qyx/HOSTNAME/PORT
    std::string clientId;     // empty: derived from the host and the port
    std::string user;         // empty: none
    std::string passwordFile; // the password's only way in
    std::string caFile;
    std::string certFile;
    std::string keyFile;
    std::string spoolDir;               // empty: in the state folder
    std::optional<uint64_t> spoolBytes; // none: DefaultSpoolBytes

    bool Enabled() const { return !url.empty(); }
};

constexpr uint64_t DefaultSpoolBytes = 256ull << 20;
constexpr uint64_t MinSpoolBytes = 16ull << 10;

// An option value or a combination of options that cannot be used; what() is the reason.
struct TMqttOptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The names this table knows ("--mqtt", "--mqtt-topic", ...); each takes one value.
const std::vector<std::string>& MqttOptionNames();
bool IsMqttOption(const std::string& name);
// Sets one option from its value; throws TMqttOptionError for a value that is refused, and for
// "--mqtt-password" (a password on a command line is seen by every user's ps).
void SetMqttOption(TMqttOptions& options, const std::string& name, const std::string& value);
// Checks the options together, once all are set.
void CheckMqttOptions(const TMqttOptions& options);

// mqtt://HOST[:PORT] (1883) or mqtts://HOST[:PORT] (8883); IPv6 in brackets.
TBrokerAddress ParseBrokerUrl(const std::string& url);
// Bytes, or a number with K, M or G (1024, 1024², 1024³).
uint64_t ParseByteSize(const std::string& option, const std::string& text);
