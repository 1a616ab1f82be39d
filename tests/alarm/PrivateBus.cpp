/*
 * Runs a message bus of the test's own and puts a fake notification service on it. The bus
 * constructor writes a configuration, starts the daemon on it and reads back the address it
 * prints; a step that fails leaves the address empty, which is what Started() reports. That
 * address then goes to the environment for the program and to the fake service, which keeps its
 * own named connection, records what it is sent and tells OnCall.
 */
#include "tests/alarm/PrivateBus.h"

#include <QDBusMessage>
#include <QFile>
#include <QtGlobal>

TPrivateBus::TPrivateBus() {
    if (!FDir.isValid())
        return;
    // No service folders: nothing is started on demand, whatever the machine has installed.
    const QString config = FDir.filePath(QStringLiteral("bus.conf"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                           "Configuration 1.0//EN\" "
                           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                           "<auth>EXTERNAL</auth><policy context=\"default\">"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                .arg(FDir.path())
                .toUtf8());
    // Closing flushes the buffered text to disk before the daemon reads it.
    f.close();
    // Its input is held open, so that it keeps running until the test ends it.
    FDaemon = std::make_unique<TSpawned>(std::vector<std::string>{
        "dbus-daemon", "--config-file=" + config.toStdString(), "--nofork", "--print-address"});
    // The configuration names just a folder for the socket, so the full address is known only from
    // the daemon's first output line.
    if (FDaemon->Started())
        FAddress = QString::fromStdString(FDaemon->ReadLine(5000)).trimmed();
}

TPrivateBus::~TPrivateBus() {
    // SIGTERM first, or the wait in TSpawned's destructor could run its full 300 x 10 ms before it
    // kills.
    if (FDaemon)
        FDaemon->Terminate();
    FDaemon.reset();
}

void TPrivateBus::MakeSessionBus() const {
    // Call this before the program first uses QDBusConnection::sessionBus(), since Qt keeps that
    // connection once made.
    qputenv("DBUS_SESSION_BUS_ADDRESS", FAddress.toUtf8());
}

TFakeNotifications::TFakeNotifications(const QString& address)
    : FName(QStringLiteral("fake-notifications")) {
    QDBusConnection bus = QDBusConnection::connectToBus(address, FName);
    if (!bus.isConnected())
        return;
    // The object comes before the name, so a client that sees the name owned finds the object
    // there.
    FRegistered = bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                     QDBusConnection::ExportAllSlots) &&
                  bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

TFakeNotifications::~TFakeNotifications() {
    QDBusConnection bus(FName);
    bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(FName);
}

uint TFakeNotifications::Notify(const QString& appName, uint replacesId, const QString&,
                                const QString& summary, const QString& body, const QStringList&,
                                const QVariantMap& hints, int expireTimeout) {
    // As a notification server does: a replaced notice keeps its id.
    const uint id = replacesId != 0 ? replacesId : FNextId++;
    // Fresh ids run 41, 42 and so on; replacing 41 answers 41 and uses up no number. The pointer
    // given to OnCall holds only until the next call grows the vector.
    Calls.push_back({replacesId, appName, summary, body, hints, expireTimeout, id});
    if (OnCall)
        OnCall(&Calls.back(), 0);
    return id;
}

void TFakeNotifications::CloseNotification(uint id) {
    Closed.push_back(id);
    if (OnCall)
        OnCall(nullptr, id);
    SendClosed(id, 3);
}

void TFakeNotifications::SendClosed(uint id, uint reason) {
    // Built by hand because the class declares no Qt signal and exports only its slots.
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("NotificationClosed"));
    signal << id << reason;
    QDBusConnection(FName).send(signal);
}

QStringList TFakeNotifications::GetCapabilities() {
    return {QStringLiteral("body")};
}
