#include "alarm/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>

namespace {
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

// The service says when a notice goes (expired, dismissed, closed). Taken from any sender on
// its path: asking the bus who owns the name would make the window wait for the answer.
void WatchClosed(QDBusConnection& bus, QObject* receiver) {
    if (bus.isConnected())
        bus.connect(QString(), Path, Service, QStringLiteral("NotificationClosed"), receiver,
                    SLOT(NotificationClosed(uint, uint)));
}
} // namespace

TDesktopNotifier::TDesktopNotifier(QObject* parent) : QObject(parent) {}

TDesktopNotifier::TDesktopNotifier(QDBusConnection bus, QObject* parent)
    : QObject(parent), FBus(std::move(bus)) {
    WatchClosed(*FBus, this);
}

TDesktopNotifier::~TDesktopNotifier() = default;

QDBusConnection& TDesktopNotifier::Bus() {
    if (FBus)
        return *FBus;
    // Without an address nor the user's bus socket, libdbus would try to launch a bus through
    // X11, and the window would wait for it: there is no bus then.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const bool busThere =
        !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
        (!runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists());
    FBus = busThere ? QDBusConnection::sessionBus() : QDBusConnection(QStringLiteral("qyx-no-bus"));
    WatchClosed(*FBus, this);
    return *FBus;
}

void TDesktopNotifier::Post(int key, TNoticeSource notice) {
    TEntry& e = FEntries[key];
    if (e.dismissed || e.finishing)
        return;
    e.waiting = std::move(notice);
    SendNext(key);
}

void TDesktopNotifier::Finish(int key, TNoticeSource notice) {
    TEntry& e = FEntries[key];
    e.waiting = std::move(notice);
    e.finishing = true;
    e.forgotten = true;
    SendNext(key);
}

void TDesktopNotifier::Forget(int key) {
    const auto it = FEntries.find(key);
    if (it == FEntries.end())
        return;
    // What still waits goes out; after that the entry is dropped.
    it->second.forgotten = true;
    if (!it->second.inFlight && !it->second.waiting)
        FEntries.erase(it);
}

void TDesktopNotifier::Close(int key) {
    const auto it = FEntries.find(key);
    if (it == FEntries.end())
        return;
    it->second.waiting = nullptr;
    it->second.forgotten = true;
    if (it->second.inFlight) {
        it->second.closing = true;
        return;
    }
    const uint id = it->second.id;
    FEntries.erase(it);
    CloseId(id);
}

bool TDesktopNotifier::Dismissed(int key) const {
    const auto it = FEntries.find(key);
    return it != FEntries.end() && it->second.dismissed;
}

void TDesktopNotifier::CloseId(uint id) {
    if (id == 0 || !Bus().isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("CloseNotification"));
    call << id;
    Bus().asyncCall(call, CallTimeoutMs);
}

void TDesktopNotifier::SendNext(int key) {
    const auto it = FEntries.find(key);
    if (it == FEntries.end())
        return;
    TEntry& e = it->second;
    // The last notice does not wait for the gap: an armed wait then finds nothing to send.
    if (e.inFlight || !e.waiting || (e.timerArmed && !e.finishing))
        return;
    if (!e.finishing && e.sinceSent.isValid() && e.sinceSent.elapsed() < UpdateGapMs) {
        // One wait per key, however many updates come meanwhile: the newest goes then.
        e.timerArmed = true;
        QTimer::singleShot(int(UpdateGapMs - e.sinceSent.elapsed()) + 1, this, [this, key] {
            const auto found = FEntries.find(key);
            if (found == FEntries.end())
                return;
            found->second.timerArmed = false;
            SendNext(key);
        });
        return;
    }
    const TNotice n = e.waiting();
    e.waiting = nullptr;
    if (!Bus().isConnected()) {
        if (e.forgotten)
            FEntries.erase(it);
        return;
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(n.critical ? 2 : 1)));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.qyxcontrol.QyxControl"));
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    call << QStringLiteral("QYX Control") << e.id << QStringLiteral("org.qyxcontrol.QyxControl")
         << n.summary << n.body << QStringList() << hints << n.expireMs;
    e.inFlight = true;
    e.sinceSent.start();
    auto* watcher = new QDBusPendingCallWatcher(Bus().asyncCall(call, CallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, key](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                if (reply.isError())
                    Answer(key, 0, reply.error().name());
                else
                    Answer(key, reply.value(), QString());
            });
}

void TDesktopNotifier::Answer(int key, uint id, const QString& error) {
    const auto found = FEntries.find(key);
    if (found == FEntries.end())
        return;
    TEntry& e = found->second;
    e.inFlight = false;
    if (error.isEmpty()) {
        if (e.dismissed && !e.finishing) {
            // An update that crossed the operator's dismissal came up as a new notice: it goes.
            CloseId(id);
            id = 0;
        }
        e.id = id;
    }
    emit Answered(key, id, error);
    // Looked up again: a listener may have forgotten the key.
    const auto again = FEntries.find(key);
    if (again == FEntries.end())
        return;
    if (again->second.closing)
        Close(key);
    else if (again->second.waiting)
        SendNext(key);
    else if (again->second.forgotten)
        FEntries.erase(again);
}

void TDesktopNotifier::NotificationClosed(uint id, uint reason) {
    if (id == 0)
        return;
    for (auto it = FEntries.begin(); it != FEntries.end(); ++it) {
        TEntry& e = it->second;
        if (e.id != id)
            continue;
        // Gone from the desktop: a later notice of this key is a new one.
        e.id = 0;
        if (reason == DismissedByUser && !e.finishing) {
            e.dismissed = true;
            e.waiting = nullptr;
        }
        if (e.forgotten && !e.inFlight && !e.waiting)
            FEntries.erase(it);
        return;
    }
}
