/*
 * Runs an MQTT connection from the Qt event loop, calling libmosquitto through a function table.
 * Connect builds a fresh client and gives its blocking start to a thread; the result comes back as
 * a posted call to Attached, which puts notifiers on the socket. The library's callbacks do no
 * more than leave marks in the shared TClient, and AfterLoop reads them once the library call has
 * returned, so the user's handlers run outside the library. A handler may close the link, which is
 * why FAttached is tested again after it. A failed connection goes through Fail, which clears the
 * state with Release before it reports OnDown.
 */
#include "mqtt/MqttLink.h"

#include "mqtt/MosquittoLibrary.h"
#include "platform/CrossThreadCall.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <thread>

namespace {

// Only called once Mosquitto() has loaded the library (MakeClient checks).
const TMosquittoCalls& Lib() {
    return Mosquitto().calls;
}

} // namespace

// The library gets a pointer to this as its user data, so it must outlive the mosquitto client it
// owns. The link and the attempt's thread share it, and the last of them to let go destroys it.
struct TMqttLink::TClient {
    mosquitto* mosq = nullptr;
    // Left by the library's callbacks, read after each call into it.
    int connack = -1;
    // Set for a disconnect the library reports with a non-zero code; AfterLoop then fails the link
    // even when the loop call itself returned success.
    bool dropped = false;
    std::string lastError;
    // Message ids in the order of their acknowledgements, gathered during a loop call and emptied
    // by AfterLoop.
    std::vector<int> acked;
    // The attempt's thread: it looks the name up and starts the TCP connection (both inside
    // mosquitto_connect_async), then hands the client back.
    std::mutex lock;
    // done and abandoned are written under the lock. The side that takes it first decides: either
    // the thread posts its result, or Release has given the attempt up and the thread posts
    // nothing.
    bool done = false;
    bool abandoned = false;
    std::thread thread;

    // May run on the attempt's thread, when that holds the last reference. Release has joined or
    // detached the thread by then; destroying a std::thread that is still joinable would end the
    // program.
    ~TClient() {
        if (mosq)
            Lib().destroy(mosq);
    }
};

namespace {

// "OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed" -> the last part.
std::string TlsText(const std::string& logged) {
    const std::size_t at = logged.rfind(':');
    std::string text = at == std::string::npos ? logged : logged.substr(at + 1);
    while (!text.empty() && text.front() == ' ')
        text.erase(0, 1);
    // Also the answer when nothing was logged, or when the text ends in a colon.
    return text.empty() ? std::string("the TLS handshake failed") : text;
}

// The codes are the return codes of MQTT 3.1.1's CONNACK. AfterLoop sorts them into kinds: 1 and 3
// count as Unreachable, the others as Refused.
std::string ConnackText(int code, const std::string& clientId) {
    switch (code) {
    case 1:
        return "it does not speak MQTT 3.1.1";
    case 2:
        return "it does not accept the client id \"" + clientId + "\"";
    case 3:
        return "it is not available now";
    case 4:
        return "bad user name or password";
    case 5:
        return "not authorised (the user name, the password or the rights)";
    default:
        return "refused (code " + std::to_string(code) + ")";
    }
}

} // namespace

TMqttLink::TMqttLink(TMqttLinkConfig config, QObject* parent)
    : QObject(parent), FConfig(std::move(config)) {
    FCalls = new TCrossThreadCall(this);
    FMiscTimer = new QTimer(this);
    // A quarter of the keep-alive time, in whole seconds: 20 gives 5000 ms. The division turns 3
    // into 0, so the lower bound of 1 keeps the timer from firing without pause.
    FMiscTimer->setInterval(std::max(1, FConfig.keepAliveSeconds / 4) * 1000);
    connect(FMiscTimer, &QTimer::timeout, this, [this] { Housekeeping(); });
    FAckTimer = new QTimer(this);
    FAckTimer->setSingleShot(true);
    // Publish turns the read notifier off for a live message. If no further message restarts this
    // timer within 500 ms, the notifier comes back on, and what has already arrived is read at
    // once.
    FAckTimer->setInterval(500);
    connect(FAckTimer, &QTimer::timeout, this, [this] {
        if (FReadNotifier)
            FReadNotifier->setEnabled(true);
        ReadReady();
    });
    // Covers the whole attempt, from Connect through the name lookup and the handshakes to the
    // broker's CONNACK; AfterLoop stops it on acceptance.
    FAttemptTimer = new QTimer(this);
    FAttemptTimer->setSingleShot(true);
    connect(FAttemptTimer, &QTimer::timeout, this, [this] {
        Fail(TMqttDown::Unreachable,
             "no answer within " + std::to_string(FConfig.attemptLimit.count() / 1000) + " s");
    });
}

TMqttLink::~TMqttLink() {
    Release();
}

mosquitto* TMqttLink::Mosq() const {
    return FClient ? FClient->mosq : nullptr;
}

std::shared_ptr<TMqttLink::TClient> TMqttLink::MakeClient(std::string& error) {
    if (!Mosquitto().loaded) {
        error = Mosquitto().error;
        return nullptr;
    }
    auto client = std::make_shared<TClient>();
    // clean_session false keeps the broker's session for this client id across connections.
    // Each connection has a client of its own: what was not acknowledged is sent again from
    // the spool, never also from the library's memory.
    mosquitto* m = Lib().new_client(FConfig.clientId.c_str(), false, client.get());
    // mosquitto_new reports its failure through errno, so this must be read before another call
    // can change it.
    if (!m) {
        error = std::string("cannot make an MQTT client: ") + std::strerror(errno);
        return nullptr;
    }
    client->mosq = m;
    Lib().connect_callback_set(m, ConnectCallback);
    Lib().disconnect_callback_set(m, DisconnectCallback);
    Lib().publish_callback_set(m, PublishCallback);
    Lib().log_callback_set(m, LogCallback);
    Lib().int_option(m, MOSQ_OPT_TCP_NODELAY, 1);
    Lib().int_option(m, MOSQ_OPT_SEND_MAXIMUM, FConfig.sendWindow);
    int rc = MOSQ_ERR_SUCCESS;
    // The will and the login travel in the CONNECT packet, so both are set before the connection
    // starts. The will goes out with QoS 1 and retained.
    if (!FConfig.willTopic.empty())
        rc = Lib().will_set(m, FConfig.willTopic.c_str(), int(FConfig.willPayload.size()),
                            FConfig.willPayload.data(), 1, true);
    if (rc == MOSQ_ERR_SUCCESS && !FConfig.user.empty())
        rc = Lib().username_pw_set(m, FConfig.user.c_str(),
                                   FConfig.password.empty() ? nullptr : FConfig.password.c_str());
    // The first failing step skips the ones after it, so rc still holds its code. Returning drops
    // the only reference, and TClient's destructor frees the library's client.
    if (rc != MOSQ_ERR_SUCCESS) {
        error = std::string("cannot set up the MQTT client: ") + Lib().strerror(rc);
        return nullptr;
    }
    if (FConfig.broker.tls) {
        // The library takes a null pointer, not an empty string, as "no such file".
        const auto c = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
        // Without a CA file of its own, the system's certificate authorities.
        if (FConfig.caFile.empty())
            rc = Lib().int_option(m, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        // tls_set wants a CA file or a CA directory, so the directory is named when no file was
        // given. The null at the end means no callback for a key file's passphrase.
        if (rc == MOSQ_ERR_SUCCESS)
            rc = Lib().tls_set(m, c(FConfig.caFile),
                               FConfig.caFile.empty() ? "/etc/ssl/certs" : nullptr,
                               c(FConfig.certFile), c(FConfig.keyFile), nullptr);
        // The broker's certificate and its host name are checked (the library's default).
        if (rc == MOSQ_ERR_SUCCESS)
            rc = Lib().tls_opts_set(m, 1, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            std::string files = FConfig.caFile;
            for (const std::string* f : {&FConfig.certFile, &FConfig.keyFile})
                if (!f->empty())
                    files += (files.empty() ? "" : ", ") + *f;
            error = "cannot use the TLS files " + files + ": " +
                    (rc == MOSQ_ERR_INVAL ? std::string("one cannot be read")
                                          : std::string(Lib().strerror(rc)));
            return nullptr;
        }
    }
    return client;
}

// A non-null FClient means an attempt is under way or the link is up. When the set-up fails,
// OnDown is called before this returns, and the link stays idle.
void TMqttLink::Connect() {
    if (FClient)
        return;
    std::string error;
    std::shared_ptr<TClient> client = MakeClient(error);
    if (!client) {
        if (OnDown)
            OnDown(TMqttDown::Tls, error);
        return;
    }
    FClient = client;
    FAttached = false;
    FConnecting = true;
    FConnected = false;
    FAttemptTimer->start(int(FConfig.attemptLimit.count()));
    TCrossThreadCall* calls = FCalls;
    // The thread gets copies because the link, and FConfig with it, may be gone while a slow
    // lookup is still running.
    const std::string host = FConfig.broker.host;
    const int port = FConfig.broker.port, keepAlive = FConfig.keepAliveSeconds;
    client->thread = std::thread([this, client, calls, host, port, keepAlive] {
        const int rc = Lib().connect_async(client->mosq, host.c_str(), port, keepAlive);
        // errno belongs to the thread that set it, so it is saved here and carried to Reason on
        // the link's thread.
        const int savedErrno = errno;
        // Held until Post has returned. Release needs the same lock to abandon the attempt, so
        // FCalls cannot be destroyed between the test of abandoned and the call.
        std::lock_guard<std::mutex> lock(client->lock);
        client->done = true;
        // An abandoned attempt's client goes with the thread's last reference to it.
        if (!client->abandoned)
            calls->Post([this, client, rc, savedErrno] {
                // By the time this runs, the attempt may have been released and another begun. The
                // captured reference keeps the old client alive, so its address cannot be reused
                // and the comparison is reliable.
                if (FClient != client || FAttached)
                    return;
                // The thread has already set done and has nothing left but to return, so the join
                // is short.
                client->thread.join();
                Attached(rc, savedErrno);
            });
    });
}

void TMqttLink::Attached(int rc, int savedErrno) {
    FAttached = true;
    if (rc != MOSQ_ERR_SUCCESS) {
        Fail(rc == MOSQ_ERR_TLS ? TMqttDown::Tls : TMqttDown::Unreachable, Reason(rc, savedErrno));
        return;
    }
    const int fd = Lib().socket(Mosq());
    if (fd < 0) {
        Fail(TMqttDown::Unreachable, "no connection");
        return;
    }
    FReadNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(FReadNotifier, &QSocketNotifier::activated, this, [this] { ReadReady(); });
    // A new write notifier starts enabled, and an idle socket is nearly always writable;
    // UpdateWrite turns it off when nothing is queued.
    FWriteNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    connect(FWriteNotifier, &QSocketNotifier::activated, this, [this] { WriteReady(); });
    UpdateWrite();
}

void TMqttLink::ReadReady() {
    if (!FAttached)
        return;
    FInLoop = true;
    const int rc = Lib().loop_read(Mosq(), 1);
    // Nothing that could change errno may come between the loop call and AfterLoop, which saves it
    // first.
    FInLoop = false;
    AfterLoop(rc);
}

void TMqttLink::WriteReady() {
    if (!FAttached)
        return;
    FInLoop = true;
    const int rc = Lib().loop_write(Mosq(), 1);
    FInLoop = false;
    AfterLoop(rc);
}

void TMqttLink::Housekeeping() {
    if (!FConnected)
        return;
    FInLoop = true;
    const int rc = Lib().loop_misc(Mosq());
    FInLoop = false;
    AfterLoop(rc);
}

// Acknowledgements come first, so that those read together with the end of the connection are
// still reported before Fail drops the client. Then a refusal by the broker, then a broken
// connection, then acceptance.
void TMqttLink::AfterLoop(int rc) {
    const int savedErrno = errno;
    if (!FAttached)
        return;
    TClient& c = *FClient;
    if (!c.acked.empty()) {
        std::vector<int> acked;
        // Swapped out before the handler runs: it may call Publish or PollAcks and come back here,
        // and must not be given the same ids twice.
        acked.swap(c.acked);
        if (OnAcked)
            OnAcked(acked);
        if (!FAttached)
            return;
    }
    // Tested before rc, because a broker closes the connection after refusing it, and the code it
    // gave says more than the closed socket.
    if (c.connack > 0) {
        Fail(c.connack == 1 || c.connack == 3 ? TMqttDown::Unreachable : TMqttDown::Refused,
             ConnackText(c.connack, FConfig.clientId));
        return;
    }
    if (rc != MOSQ_ERR_SUCCESS || c.dropped || Lib().socket(c.mosq) < 0) {
        // During the handshake the library can return another code than MOSQ_ERR_TLS, so the last
        // logged line is searched too. Once the link is up, its end counts as Lost.
        const bool tls = FConfig.broker.tls && !FConnected &&
                         (rc == MOSQ_ERR_TLS || c.lastError.find("SSL") != std::string::npos);
        Fail(tls ? TMqttDown::Tls : (FConnected ? TMqttDown::Lost : TMqttDown::Unreachable),
             tls ? TlsText(c.lastError) : Reason(rc, savedErrno));
        return;
    }
    // connack stays -1 until the broker answers. Clearing FConnecting makes this happen once for
    // each connection.
    if (FConnecting && c.connack == 0) {
        FConnecting = false;
        FConnected = true;
        FAttemptTimer->stop();
        FMiscTimer->start();
        if (OnConnected)
            OnConnected();
        if (!FAttached)
            return;
    }
    UpdateWrite();
}

void TMqttLink::UpdateWrite() {
    if (!FAttached || !FWriteNotifier)
        return;
    // What the library has queued is written at once; the notifier waits for a full socket.
    if (Lib().want_write(Mosq()) && !FInLoop && FConnected) {
        // The flag keeps a write from starting inside another loop call. Before acceptance,
        // writing is left to the notifier.
        FInLoop = true;
        const int rc = Lib().loop_write(Mosq(), 1);
        FInLoop = false;
        if (rc != MOSQ_ERR_SUCCESS) {
            // With a failing rc, AfterLoop ends the connection rather than coming back here, so
            // the two do not call each other endlessly.
            AfterLoop(rc);
            return;
        }
    }
    // Enabled only while something waits to be written; otherwise a writable socket would wake the
    // event loop again and again.
    FWriteNotifier->setEnabled(Lib().want_write(Mosq()));
}

// MQTT message ids are never 0, which leaves 0 free to mean "not sent".
int TMqttLink::Publish(const std::string& topic, std::string_view payload, bool retain, bool live) {
    if (!FConnected)
        return 0;
    int mid = 0;
    const int rc =
        Lib().publish(Mosq(), &mid, topic.c_str(), int(payload.size()), payload.data(), 1, retain);
    if (rc != MOSQ_ERR_SUCCESS)
        return 0;
    if (FWriteNotifier && !FInLoop)
        FWriteNotifier->setEnabled(Lib().want_write(Mosq()));
    // A wake-up per acknowledgement would cost about as much as the reading itself.
    FReadNotifier->setEnabled(!live);
    // Each live message starts the 500 ms afresh: with one every 100 ms the timer never fires, and
    // PollAcks does the reading.
    if (live)
        FAckTimer->start();
    return mid;
}

void TMqttLink::PollAcks() {
    if (FConnected && !FInLoop)
        ReadReady();
}

void TMqttLink::Close(std::chrono::milliseconds limit, const std::function<bool()>& done) {
    // Not yet accepted (perhaps still looking the name up): nothing to wait for or to end.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // ReadReady can fail the link and call OnDown from inside this loop, so FConnected is tested
    // on each round.
    while (FConnected && !done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        // POLLOUT is asked for only with data queued; otherwise poll would return at once each
        // time and the wait would spin.
        pollfd p{Lib().socket(Mosq()), short(POLLIN | (Lib().want_write(Mosq()) ? POLLOUT : 0)), 0};
        // After EINTR revents is still 0, so the loop goes round again with the time that is left.
        if (::poll(&p, 1, int(left.count())) < 0 && errno != EINTR)
            break;
        if (p.revents & POLLOUT)
            WriteReady();
        // WriteReady may just have released the link. A hang-up or error is handed to the read,
        // which returns the reason.
        if (FConnected && (p.revents & (POLLIN | POLLHUP | POLLERR)))
            ReadReady();
    }
    // Reached with the link up when done() held, the time ran out or poll failed. The DISCONNECT
    // gets at most ten writes, and a failing one ends them, since the connection is given up
    // anyway.
    if (FConnected) {
        Lib().disconnect(Mosq());
        for (int i = 0; i < 10 && Lib().want_write(Mosq()); ++i)
            if (Lib().loop_write(Mosq(), 1) != MOSQ_ERR_SUCCESS)
                break;
    }
    Release();
}

// Release comes before OnDown so that the handler finds the link idle and may call Connect. The
// reason must not refer into the client, which Release may destroy.
void TMqttLink::Fail(TMqttDown kind, const std::string& reason) {
    const bool wasUp = FClient != nullptr;
    Release();
    if (wasUp && OnDown)
        OnDown(kind, reason);
}

// Brings the link back to idle from any state, without telling the user; calling it twice does no
// harm.
void TMqttLink::Release() {
    FAttemptTimer->stop();
    FAckTimer->stop();
    FMiscTimer->stop();
    if (FClient) {
        std::unique_lock<std::mutex> lock(FClient->lock);
        if (FClient->thread.joinable()) {
            if (FClient->done) {
                lock.unlock();
                FClient->thread.join();
            } else {
                // Still looking the name up: the thread is left to end by itself.
                FClient->abandoned = true;
                FClient->thread.detach();
            }
        }
    }
    // Release can run inside a notifier's own signal, so the notifier is silenced now and deleted
    // later, from the event loop.
    for (QSocketNotifier* n : {FReadNotifier, FWriteNotifier})
        if (n) {
            n->setEnabled(false);
            n->deleteLater();
        }
    FReadNotifier = FWriteNotifier = nullptr;
    // Usually the last reference, so the library's client goes and its socket closes. After an
    // abandoned attempt the thread still holds one.
    FClient.reset();
    FAttached = false;
    FConnecting = false;
    FConnected = false;
}

// Called before Release, while lastError can still be read. MOSQ_ERR_SUCCESS arrives here when the
// loop call went well but the connection was marked dropped or its socket is gone.
std::string TMqttLink::Reason(int rc, int savedErrno) const {
    switch (rc) {
    case MOSQ_ERR_ERRNO:
        return std::strerror(savedErrno);
    case MOSQ_ERR_EAI:
        return "cannot find the host " + FConfig.broker.host;
    case MOSQ_ERR_TLS:
        return TlsText(FClient ? FClient->lastError : std::string());
    case MOSQ_ERR_CONN_LOST:
    case MOSQ_ERR_NO_CONN:
    case MOSQ_ERR_SUCCESS:
        return "the broker closed the connection";
    case MOSQ_ERR_KEEPALIVE:
        return "no answer from the broker within the keep-alive time";
    default:
        return Lib().strerror(rc);
    }
}

void TMqttLink::ConnectCallback(mosquitto*, void* client, int rc) {
    static_cast<TClient*>(client)->connack = rc;
}

void TMqttLink::DisconnectCallback(mosquitto*, void* client, int rc) {
    // Code 0 is a disconnect this side asked for, which is no loss.
    if (rc != 0)
        static_cast<TClient*>(client)->dropped = true;
}

// For QoS 1 the library calls this when the broker's acknowledgement has arrived, not when the
// message is sent.
void TMqttLink::PublishCallback(mosquitto*, void* client, int mid) {
    static_cast<TClient*>(client)->acked.push_back(mid);
}

void TMqttLink::LogCallback(mosquitto*, void* client, int level, const char* text) {
    // level is a bit mask. Lesser messages are passed over so that they do not overwrite the last
    // error or warning.
    if (level & (MOSQ_LOG_ERR | MOSQ_LOG_WARNING))
        static_cast<TClient*>(client)->lastError = text;
}
