// One connection to an MQTT broker through libmosquitto, driven from this thread's event loop:
// the socket on notifiers, the keep-alive on a timer. Only the name lookup and the start of
// the TCP connection run on a short-lived thread of their own, so that a slow name server
// never holds up the readings. It makes one attempt when asked; retrying is its user's.
#pragma once

#include "mqtt/MqttOptions.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QSocketNotifier;
class QTimer;
class TCrossThreadCall;
struct mosquitto;

struct TMqttLinkConfig {
    TBrokerAddress broker;
    std::string clientId;
    std::string user;     // empty: none
    std::string password; // only with a user
    std::string caFile;   // mqtts without one: the system's certificate authorities
    std::string certFile; // a client certificate, with keyFile
    std::string keyFile;
    std::string willTopic; // published by the broker, retained, when the connection drops
    std::string willPayload;
    int keepAliveSeconds = 20;
    int sendWindow = 100; // messages the library may have unacknowledged
    std::chrono::milliseconds attemptLimit{10000};
};

enum class TMqttDown {
    Unreachable, // no connection came about (or it ended) for a reason of the network
    Refused,     // the broker answered and refused: user name, password, client id, rights
    Tls,         // the TLS handshake failed: the broker's certificate, or ours, was refused
    Lost,        // a connection that was up has ended
};

class TMqttLink : public QObject {
public:
    explicit TMqttLink(TMqttLinkConfig config, QObject* parent = nullptr);
    ~TMqttLink() override;

    // Called on this object's thread.
    std::function<void()> OnConnected;
    std::function<void(TMqttDown kind, const std::string& reason)> OnDown;
    // The ids of the messages the broker acknowledged, in the order the acknowledgements came.
    std::function<void(const std::vector<int>& messageIds)> OnAcked;

    // One attempt; nothing when one is under way or the link is up.
    void Connect();
    bool Connected() const { return FConnected; }
    bool Idle() const { return !FClient; }
    // QoS 1. The message id, or 0 when the link is not up or the library refused it. A live
    // message is one of a steady stream: its acknowledgement is read when the next one goes
    // (PollAcks) instead of waking the loop, or after half a second when none follows.
    int Publish(const std::string& topic, std::string_view payload, bool retain, bool live = false);
    // Reads what the broker has sent meanwhile (acknowledgements, a closed connection).
    void PollAcks();
    // Waits at most limit for done() (acknowledgements read meanwhile are reported), then
    // says goodbye to the broker, so that it does not publish the last will.
    void Close(std::chrono::milliseconds limit, const std::function<bool()>& done);

    const TMqttLinkConfig& Config() const { return FConfig; }

private:
    struct TClient;
    static void ConnectCallback(mosquitto*, void* client, int rc);
    static void DisconnectCallback(mosquitto*, void* client, int rc);
    static void PublishCallback(mosquitto*, void* client, int mid);
    static void LogCallback(mosquitto*, void* client, int level, const char* text);

    std::shared_ptr<TClient> MakeClient(std::string& error);
    void Attached(int rc, int savedErrno);
    void ReadReady();
    void WriteReady();
    void Housekeeping();
    void AfterLoop(int rc);
    void UpdateWrite();
    void Fail(TMqttDown kind, const std::string& reason);
    std::string Reason(int rc, int savedErrno) const;
    void Release();
    mosquitto* Mosq() const;

    TMqttLinkConfig FConfig;
    // The library's client and what its callbacks left; shared with the thread of an attempt,
    // which destroys it when the link has stopped waiting for it.
    std::shared_ptr<TClient> FClient;
    TCrossThreadCall* FCalls;
    QSocketNotifier* FReadNotifier = nullptr;
    QSocketNotifier* FWriteNotifier = nullptr;
    QTimer* FMiscTimer;
    QTimer* FAttemptTimer;
    QTimer* FAckTimer;        // reads the acknowledgement of a live message none followed
    bool FAttached = false;   // the attempt's thread has handed the client back
    bool FConnecting = false; // from Connect to the broker's answer
    bool FConnected = false;  // the broker has accepted the connection
    bool FInLoop = false;     // inside a call into the library's loop
};
