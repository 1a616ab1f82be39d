// The options turned into what a run publishes with: the broker and who connects, the topic
// prefix, the password read from its file, the spool's folder and bound.
#pragma once

#include "mqtt/MqttLink.h"
#include "mqtt/MqttOptions.h"

#include <stdexcept>
#include <string>

struct TMqttSetup {
    TMqttLinkConfig link;
    std::string prefix;
    std::string spoolDir;
    uint64_t spoolBytes = DefaultSpoolBytes;
};

// Why a run cannot publish as asked (a password file others can read, a TLS file that cannot
// be read, no folder for the spool); what() says so.
struct TMqttSetupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// port is the port as named on the command line. Throws TMqttSetupError.
TMqttSetup MakeMqttSetup(const TMqttOptions& options, const std::string& port);
// DIR/mqtt-spool/CLIENT: DIR is $STATE_DIRECTORY (the service's state folder, where its
// recordings are), else the user's state folder ($XDG_STATE_HOME/qyx-control or
// ~/.local/state/qyx-control).
std::string DefaultSpoolDir(const std::string& clientId);
