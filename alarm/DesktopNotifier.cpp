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
} // namespace

TDesktopNotifier::TDesktopNotifier(QObject* parent) : QObject(parent) {}

TDesktopNotifier::TDesktopNotifier(QDBusConnection bus, QObject* parent)
    : QObject(parent), FBus(std::move(bus)) {}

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
    return *FBus;
}

void TDesktopNotifier::Post(int key, const TNotice& notice) {
    TEntry& e = FEntries[key];
    e.waiting = notice;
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
    it->second.waiting.reset();
    it->second.forgotten = true;
    if (it->second.inFlight) {
        it->second.closing = true;
        return;
    }
    const uint id = it->second.id;
    FEntries.erase(it);
    if (id != 0 && Bus().isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service,
                                                           QStringLiteral("CloseNotification"));
        call << id;
        Bus().asyncCall(call, CallTimeoutMs);
    }
}

void TDesktopNotifier::SendNext(int key) {
    const auto it = FEntries.find(key);
    if (it == FEntries.end())
        return;
    TEntry& e = it->second;
    if (e.inFlight || !e.waiting)
        return;
    if (e.sinceSent.isValid() && e.sinceSent.elapsed() < MinGapMs) {
        QTimer::singleShot(int(MinGapMs - e.sinceSent.elapsed()) + 1, this,
                           [this, key] { SendNext(key); });
        return;
    }
    const TNotice n = *e.waiting;
    e.waiting.reset();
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
                const auto found = FEntries.find(key);
                if (found == FEntries.end())
                    return;
                found->second.inFlight = false;
                uint id = 0;
                QString error;
                if (reply.isError()) {
                    error = reply.error().name();
                } else {
                    id = reply.value();
                    found->second.id = id;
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
            });
}
