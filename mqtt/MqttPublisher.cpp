/*
 * Carries readings to an MQTT broker by way of a spool on disk. TakeReading writes a reading to
 * the spool, then sends it at once when nothing waits before it, or leaves it to Pump, which reads
 * the spool from FSendPos on. FInFlight lists what was sent, in spool order; Acked takes
 * acknowledged entries off its front and lets the spool move on. Down clears that list, sets
 * FSendPos back to the spool's head and, unless the run is closing or was refused, starts the
 * retry timer. Connected publishes the state again and pumps.
 */
#include "mqtt/MqttPublisher.h"

#include "mqtt/MosquittoLibrary.h"
#include "mqtt/MqttLink.h"

#include <QTimer>
#include <algorithm>
#include <stdexcept>

namespace {

// A connection that stayed up this long starts the next outage's retries at 1 s again.
constexpr auto SteadyConnection = std::chrono::seconds(30);
// Down doubles the wait after each try up to this bound: 1, 2, 4, 8, 16, then 30 s.
constexpr int LongestDelaySeconds = 30;

std::string Readings(uint64_t n) {
    return std::to_string(n) + (n == 1 ? " reading" : " readings");
}

// Rounds down to whole units: 1572864 bytes give "1 MiB", 1023 bytes give "0 KiB".
std::string Size(uint64_t bytes) {
    return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MiB"
                               : std::to_string(bytes >> 10) + " KiB";
}

} // namespace

// FTopics is built from FSetup.prefix, since setup has been moved from by then; FSetup must stay
// declared before FTopics for this to hold.
TMqttPublisher::TMqttPublisher(TMqttSetup setup, TSay say, QObject* parent)
    : QObject(parent), FSetup(std::move(setup)), FSay(std::move(say)), FTopics(FSetup.prefix),
      FRun(NewRunId()) {
    // Nothing is made, the spool neither, where the library cannot be loaded.
    if (!Mosquitto().loaded)
        throw std::runtime_error(Mosquitto().error);
    // Room in the library's own window for the status and settings besides the readings.
    FSetup.link.sendWindow = int(Window) + 10;
    FSpool = std::make_unique<TSpool>(FSetup.spoolDir, FSetup.spoolBytes);
    FSendPos = FSpool->Head();
    FLink = new TMqttLink(FSetup.link, this);
    // Set before Start makes the first connection, so that no event of the link meets an empty
    // callback.
    FLink->OnConnected = [this] { Connected(); };
    FLink->OnDown = [this](TMqttDown kind, const std::string& reason) { Down(kind, reason); };
    FLink->OnAcked = [this](const std::vector<int>& ids) { Acked(ids); };
    FRetryTimer = new QTimer(this);
    FRetryTimer->setSingleShot(true);
    connect(FRetryTimer, &QTimer::timeout, this, [this] { FLink->Connect(); });
}

TMqttPublisher::~TMqttPublisher() = default;

std::string TMqttPublisher::Broker() const {
    return "the MQTT broker " + FSetup.link.broker.Text();
}

void TMqttPublisher::Start() {
    // Damage found while the constructor opened the spool is told here, before the first
    // connection.
    for (const std::string& repair : FSpool->TakeRepairs())
        FSay(TMqttNote::Warning, repair);
    if (FSpool->Pending() > 0)
        FSay(TMqttNote::Info, Readings(FSpool->Pending()) +
                                  " from an earlier run wait in the MQTT spool " + FSpool->Dir() +
                                  ": they go to the broker first");
    FLink->Connect();
}

// The reading is in the spool before it is sent, so a failed send or a lost connection leaves it
// there for Pump. Its number is used up even when the append fails.
void TMqttPublisher::TakeReading(const TReading& reading) {
    // The acknowledgement of the reading before, read now instead of on a wake-up of its own;
    // the record written next carries how far the spool has been delivered.
    FCarryDelivered = true;
    // An Acked call made in here sees the flag: it does not pump, and Delivered leaves the state
    // file unwritten because the append makes up for it.
    FLink->PollAcks();
    FCarryDelivered = false;
    const std::string payload = ReadingPayload(reading, ++FSeq, FRun);
    // Must be asked before the append, which moves End(): with both indexes at 8 nothing is
    // unsent, but after the append End() is at 9.
    const bool caughtUp = FSendPos.index >= FSpool->End().index;
    const uint64_t droppedBefore = FSpool->Dropped();
    if (!FSpool->Append(payload)) {
        // Only the first failure in a row is told, so a full disk does not give a line for every
        // reading. The count is not reset when writing works again.
        ++FUnwritten;
        if (!FWriteFailing)
            FSay(TMqttNote::Warning,
                 "cannot write the MQTT spool " + FSpool->Dir() + ": " + FSpool->Error() +
                     "; readings that cannot be written there are dropped and counted");
        FWriteFailing = true;
        NoticeDrops();
        return;
    }
    if (FWriteFailing) {
        FWriteFailing = false;
        FSay(TMqttNote::Info, "the MQTT spool " + FSpool->Dir() + " is written again; " +
                                  Readings(FUnwritten) + " could not be kept in all");
    }
    for (const std::string& repair : FSpool->TakeRepairs())
        FSay(TMqttNote::Warning, repair);
    if (FSpool->Dropped() > droppedBefore) {
        FSay(TMqttNote::Warning,
             "the MQTT spool " + FSpool->Dir() + " is full (" + Size(FSetup.spoolBytes) +
                 "): its oldest " + Readings(FSpool->Dropped() - droppedBefore) +
                 " were dropped, " + std::to_string(FSpool->Dropped()) + " in all");
        NoticeDrops();
    }
    // The usual case: nothing waits before it, so it goes at once, without reading it back.
    if (caughtUp && FLink->Connected() && !FClosing && FInFlight.size() < Window) {
        // On 0 the link did not take the message: FSendPos still stands before this reading, and
        // Pump tries it again from the spool.
        if (const int mid = FLink->Publish(FTopics.reading, payload, false, true)) {
            FSendPos = FSpool->End();
            FInFlight.push_back({mid, FSendPos, false});
            return;
        }
    }
    Pump();
}

// Fills the window from the spool, oldest first. It runs after a connection, after
// acknowledgements, and after a reading that could not go out directly.
void TMqttPublisher::Pump() {
    if (!FLink->Connected() || FClosing)
        return;
    std::string payload;
    while (FInFlight.size() < Window) {
        // Read moves FSendPos past the message. If Publish does not take it, going back to this
        // position keeps it from being skipped.
        const TSpoolPos at = FSendPos;
        if (!FSpool->Read(FSendPos, payload))
            break;
        const int mid = FLink->Publish(FTopics.reading, payload, false);
        if (!mid) {
            FSendPos = at;
            break;
        }
        FInFlight.push_back({mid, FSendPos, false});
    }
    for (const std::string& repair : FSpool->TakeRepairs())
        FSay(TMqttNote::Warning, repair);
}

// The ids may belong to control messages or to readings. One found in neither list, such as one
// from before Down cleared them, is ignored.
void TMqttPublisher::Acked(const std::vector<int>& ids) {
    for (int id : ids) {
        const auto control = std::find(FControl.begin(), FControl.end(), id);
        if (control != FControl.end()) {
            FControl.erase(control);
            continue;
        }
        for (TInFlight& f : FInFlight)
            if (f.mid == id && !f.acked) {
                f.acked = true;
                break;
            }
    }
    // The spool moves on over what is acknowledged without a gap.
    bool moved = false;
    TSpoolPos upTo;
    // With 5, 6 and 7 in flight, acknowledgements for 6 and 7 move nothing; the one for 5 then
    // takes off all three, and Delivered is called once, with the position after 7.
    while (!FInFlight.empty() && FInFlight.front().acked) {
        upTo = FInFlight.front().after;
        FInFlight.pop_front();
        moved = true;
    }
    if (moved)
        FSpool->Delivered(upTo, FCarryDelivered);
    if (!FCarryDelivered)
        Pump();
}

void TMqttPublisher::Connected() {
    if (FOutage)
        FSay(TMqttNote::Info, "connected to " + Broker() + " again; " +
                                  Readings(FSpool->Pending()) + " from the spool go first");
    FOutage = false;
    FLastReason.clear();
    FEverConnected = true;
    // The retry delay is not reset here. Down does that if the connection lasted, so a broker that
    // accepts and hangs up at once still meets growing waits.
    FConnectedAt = std::chrono::steady_clock::now();
    // What the broker holds retained may be the last will of the connection before.
    PublishState();
    Pump();
}

void TMqttPublisher::Down(TMqttDown kind, const std::string& reason) {
    // What was sent and not acknowledged goes again on the next connection.
    FInFlight.clear();
    FControl.clear();
    // The head is the first message not known to be delivered, so one whose acknowledgement was
    // lost with the connection may reach the broker twice.
    FSendPos = FSpool->Head();
    if (FClosing || FGaveUp)
        return;
    const bool refusal = kind == TMqttDown::Refused || kind == TMqttDown::Tls;
    // A refusal after an earlier success is retried like any other outage. One before the first
    // success ends the attempts: no timer is started.
    if (refusal && !FEverConnected) {
        FGaveUp = true;
        if (OnRefused)
            OnRefused(kind == TMqttDown::Tls
                          ? "the TLS connection to " + Broker() + " failed: " + reason
                          : Broker() + " refused the connection: " + reason);
        return;
    }
    // With the delay grown to 8 s, a connection lost after 40 s sets it back to 1, while one lost
    // after 5 s keeps the 8.
    if (kind == TMqttDown::Lost &&
        std::chrono::steady_clock::now() - FConnectedAt >= SteadyConnection)
        FDelaySeconds = 1;
    const std::string retry = "; next try in " + std::to_string(FDelaySeconds) + " s";
    // The same failure met try after try is told once; a lost connection is told each time.
    if (reason != FLastReason || kind == TMqttDown::Lost) {
        const std::string waiting = "readings wait in the spool " + FSpool->Dir();
        if (kind == TMqttDown::Lost)
            FSay(TMqttNote::Warning, "lost " + Broker() + " (" + reason + "); " + waiting + retry);
        else if (kind == TMqttDown::Refused)
            FSay(TMqttNote::Warning,
                 Broker() + " refused the connection: " + reason + "; " + waiting + retry);
        else if (kind == TMqttDown::Tls)
            FSay(TMqttNote::Warning, "the TLS connection to " + Broker() + " failed: " + reason +
                                         "; " + waiting + retry);
        else
            FSay(TMqttNote::Warning,
                 "cannot reach " + Broker() + ": " + reason + "; " + waiting + retry);
        FLastReason = reason;
    }
    FOutage = true;
    FRetryTimer->start(FDelaySeconds * 1000);
    FDelaySeconds = std::min(FDelaySeconds * 2, LongestDelaySeconds);
}

// A message the link does not take is not kept here; PublishState sends settings and status afresh
// on the next connection.
void TMqttPublisher::PublishControl(const std::string& topic, const std::string& payload,
                                    bool retain) {
    if (const int mid = FLink->Publish(topic, payload, retain))
        FControl.push_back(mid);
}

// Nothing goes out until SettingsRead has set FStatus; a connection made before that leaves the
// publishing to SettingsRead.
void TMqttPublisher::PublishState() {
    if (!FLink->Connected() || FStatus.empty())
        return;
    if (FSettings)
        PublishControl(FTopics.settings, *FSettings, true);
    PublishControl(FTopics.status, FStatus, true);
    NoticeDrops();
}

void TMqttPublisher::NoticeDrops() {
    // Not retained: the retained status stays the word a dashboard's availability test reads.
    const uint64_t dropped = DroppedInAll();
    // Drops that happen offline get their notice through PublishState after the next connection.
    // The spool's count outlives a run while FDropsNoticed starts at 0, so earlier drops are
    // included.
    if (dropped <= FDropsNoticed || !FLink->Connected() || FStatus.empty())
        return;
    PublishControl(FTopics.status, DropNoticePayload(FStatus, dropped), false);
    FDropsNoticed = dropped;
}

void TMqttPublisher::SettingsRead(const TSensorSettings& settings) {
    FSettings = SettingsPayload(settings, TReading::Clock::now(), FRun);
    FStatus = "online";
    PublishState();
}

// FStatus changes even without a connection, so that Connected publishes the right word later.
void TMqttPublisher::PortLost() {
    if (FStatus.empty())
        return;
    FStatus = "lost";
    if (FLink->Connected())
        PublishControl(FTopics.status, FStatus, true);
}

void TMqttPublisher::Close(std::chrono::milliseconds limit) {
    if (FClosing)
        return;
    // Set before the wait: Pump sends nothing further and Down starts no new try, so just what is
    // already on its way is waited for.
    FClosing = true;
    FRetryTimer->stop();
    if (FLink->Connected())
        PublishControl(FTopics.status, "offline", true);
    // Down empties both lists, so a connection lost during the wait meets this condition too.
    FLink->Close(limit, [this] { return FInFlight.empty() && FControl.empty(); });
    FSpool->Sync();
    if (FSpool->Pending() > 0)
        FSay(TMqttNote::Info, Readings(FSpool->Pending()) + " wait in the MQTT spool " +
                                  FSpool->Dir() + " for the next run");
}
