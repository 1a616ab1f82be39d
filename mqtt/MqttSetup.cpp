/*
 * Turns the command line's options into the settings a run connects and spools with, filling gaps
 * with defaults made from the host name and the port. Errors in the broker URL, the password file,
 * the TLS files or the state folder come out as TMqttSetupError. The client id is settled before
 * the spool folder, because the default folder is named after it.
 */
#include "mqtt/MqttSetup.h"

#include "mqtt/PasswordFile.h"
#include "mqtt/Topics.h"
#include "platform/InstanceSlots.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

TMqttSetup MakeMqttSetup(const TMqttOptions& o, const std::string& port) {
    TMqttSetup s;
    try {
        s.link.broker = ParseBrokerUrl(o.url);
    } catch (const TMqttOptionError& e) {
        throw TMqttSetupError(e.what());
    }
    const std::string host = ThisHostName();
    s.link.clientId = o.clientId.empty() ? DefaultClientId(host, port) : o.clientId;
    s.prefix = o.topic.empty() ? DefaultTopicPrefix(host, port) : o.topic;
    s.link.user = o.user;
    if (!o.passwordFile.empty()) {
        try {
            s.link.password = ReadPasswordFile(o.passwordFile);
        } catch (const TPasswordFileError& e) {
            throw TMqttSetupError(e.what());
        }
    }
    // An empty path means the option was not given and is passed over. Checking here names the
    // unreadable file before any connection is tried.
    const struct {
        const std::string& path;
        const char* what;
    } files[] = {{o.caFile, "CA file"}, {o.certFile, "certificate"}, {o.keyFile, "key"}};
    for (const auto& f : files)
        if (!f.path.empty() && ::access(f.path.c_str(), R_OK) != 0)
            throw TMqttSetupError("cannot read the MQTT " + std::string(f.what) + " " + f.path +
                                  ": " + std::strerror(errno));
    s.link.caFile = o.caFile;
    s.link.certFile = o.certFile;
    s.link.keyFile = o.keyFile;
    // The will uses the topic and the word that a clean Close publishes, so subscribers see the
    // same status either way.
    s.link.willTopic = s.prefix + "/status";
    s.link.willPayload = "offline";
    s.spoolDir = o.spoolDir.empty() ? DefaultSpoolDir(s.link.clientId) : o.spoolDir;
    s.spoolBytes = o.spoolBytes.value_or(DefaultSpoolBytes);
    return s;
}

std::string DefaultSpoolDir(const std::string& clientId) {
    std::string base;
    // systemd's StateDirectory=: one or more absolute folders, separated by colons.
    const char* service = std::getenv("STATE_DIRECTORY");
    // "/var/lib/a:/var/lib/b" gives "/var/lib/a". A value that is unset or does not start with a
    // slash falls through to the user's state folder.
    if (service && *service == '/') {
        base = service;
        base = base.substr(0, base.find(':'));
    } else {
        try {
            base = InstanceSlots::StateDir();
        } catch (const std::runtime_error& e) {
            throw TMqttSetupError(std::string("no folder for the MQTT spool (give --mqtt-spool "
                                              "DIR): ") +
                                  e.what());
        }
    }
    return base + "/mqtt-spool/" + SpoolFolderName(clientId);
}
