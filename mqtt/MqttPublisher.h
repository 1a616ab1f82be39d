// qyxrec's readings to an MQTT broker, with nothing lost while the broker is away: every
// reading goes into the spool first and leaves it only when the broker has acknowledged it
// (QoS 1); the spool is sent oldest first, so the broker gets the readings in the order they
// came, before and after an outage and across a restart. Retained PREFIX/status and
// PREFIX/settings say what the recorder and its sensor are doing.
#pragma once

#include "mqtt/MqttSetup.h"
#include "mqtt/Spool.h"
#include "mqtt/Topics.h"
#include "platform/Reading.h"
#include "sensor/SensorSettings.h"

#include <QObject>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;
class TMqttLink;

// What a line for the operator tells: news that all is well, or a trouble.
enum class TMqttNote { Info, Warning };

class TMqttPublisher : public QObject {
public:
    using TSay = std::function<void(TMqttNote note, const std::string& line)>;
    // say: one line for the operator (standard error), without the program's name. Loads
    // libmosquitto (std::runtime_error when it cannot), then opens the spool: throws TSpoolError.
    TMqttPublisher(TMqttSetup setup, TSay say, QObject* parent = nullptr);
    ~TMqttPublisher() override;

    // The broker refused this run before it had ever accepted it (user name or password,
    // client id, rights, a certificate): called once, and no more attempts are made.
    std::function<void(const std::string& message)> OnRefused;

    // Begins connecting; what the spool holds from an earlier run goes first.
    void Start();
    // Every reading, in the order they come.
    void TakeReading(const TReading& reading);
    // After every settings pass (the first, and each after the port came back): the settings,
    // and the status online.
    void SettingsRead(const TSensorSettings& settings);
    // The port is gone: the status lost, until the next settings pass.
    void PortLost();
    // The clean end: the status offline, the acknowledgements of what is on its way waited
    // for (at most limit), a goodbye to the broker so that it does not publish the last will.
    void Close(std::chrono::milliseconds limit = std::chrono::seconds(2));

    const TSpool& Spool() const { return *FSpool; }
    const std::string& Run() const { return FRun; }
    const TTopics& Topics() const { return FTopics; }

    // Messages that may wait for their acknowledgement at once.
    static constexpr std::size_t Window = 100;

private:
    struct TInFlight {
        int mid;
        TSpoolPos after; // where the spool goes on after this message
        bool acked;
    };

    void Connected();
    void Down(TMqttDown kind, const std::string& reason);
    void Acked(const std::vector<int>& ids);
    void Pump();
    void PublishControl(const std::string& topic, const std::string& payload, bool retain);
    void PublishState();
    void NoticeDrops();
    uint64_t DroppedInAll() const { return FSpool->Dropped() + FUnwritten; }
    std::string Broker() const;

    TMqttSetup FSetup;
    TSay FSay;
    TTopics FTopics;
    std::string FRun;
    uint64_t FSeq = 0;
    std::unique_ptr<TSpool> FSpool;
    TMqttLink* FLink;
    QTimer* FRetryTimer;
    std::deque<TInFlight> FInFlight;
    std::vector<int> FControl; // status and settings messages not acknowledged yet
    TSpoolPos FSendPos;        // the next message of the spool to send
    std::string FStatus;       // empty until the first settings pass, then "online" or "lost"
    std::optional<std::string> FSettings;
    uint64_t FDropsNoticed = 0; // the count the last notice published
    uint64_t FUnwritten = 0;    // readings the spool could not take (a full disk)
    bool FWriteFailing = false;
    int FDelaySeconds = 1; // before the next attempt
    std::chrono::steady_clock::time_point FConnectedAt;
    bool FEverConnected = false;
    bool FOutage = false;    // the operator has been told the broker is away
    std::string FLastReason; // of the last failure told
    bool FClosing = false;
    bool FGaveUp = false;
    bool FCarryDelivered = false; // a reading is about to be appended
};
