// A session bus of the test's own: dbus-daemon with a configuration that starts no services,
// listening in a temporary folder, and a fake notification service on it that records what it
// is sent.
#pragma once

#include "tests/alarm/Spawned.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class TPrivateBus {
public:
    TPrivateBus();
    ~TPrivateBus();
    bool Started() const { return !FAddress.isEmpty(); }
    QString Address() const { return FAddress; }
    // Points DBUS_SESSION_BUS_ADDRESS here, for the program's own session bus.
    void MakeSessionBus() const;

private:
    QTemporaryDir FDir;
    std::unique_ptr<TSpawned> FDaemon;
    QString FAddress;
};

struct TNotifyCall {
    uint replacesId = 0;
    QString appName, summary, body;
    QVariantMap hints;
    int expireTimeout = 0;
    uint id = 0; // the id answered
};

class TFakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Owns org.freedesktop.Notifications on the bus at address.
    explicit TFakeNotifications(const QString& address);
    ~TFakeNotifications() override;
    bool Registered() const { return FRegistered; }
    // The NotificationClosed signal, as the service sends it when a notice goes (reason 1
    // expired, 2 dismissed by the user, 3 closed by a call).
    void SendClosed(uint id, uint reason);

    std::vector<TNotifyCall> Calls;
    std::vector<uint> Closed;
    // Told of each call: a notice, or (nullptr) the id closed.
    std::function<void(const TNotifyCall*, uint)> OnCall;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();

private:
    QString FName;
    bool FRegistered = false;
    uint FNextId = 41;
};
