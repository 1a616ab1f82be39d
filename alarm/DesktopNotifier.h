// Notifications through the desktop's notification service (org.freedesktop.Notifications on
// the session bus). Every call is asynchronous: the window never waits for the service, and
// without one (no bus, or nobody owning the name) the notices are simply not shown.
#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <map>
#include <optional>

struct TNotice {
    QString summary;
    QString body;
    bool critical = false; // stays until dismissed
    int expireMs = -1;     // -1: the service's default
};

class TDesktopNotifier : public QObject {
    Q_OBJECT
public:
    // The session bus, connected at the first notice (not at start-up).
    explicit TDesktopNotifier(QObject* parent = nullptr);
    // A test's own bus.
    TDesktopNotifier(QDBusConnection bus, QObject* parent);
    ~TDesktopNotifier() override;

    // Shows the notice for key, or replaces the one shown for it in place. Updates of one key
    // come at most every MinGapMs; one that comes sooner waits, and a newer one takes its place.
    void Post(int key, const TNotice& notice);
    // The key's notice is done with: nothing more is sent for it.
    void Forget(int key);
    // Takes the key's notice off the desktop and forgets it.
    void Close(int key);

    static constexpr int MinGapMs = 1000;
    static constexpr int CallTimeoutMs = 5000;

signals:
    // Replies and errors, for tests: the id the service gave, or the error's name.
    void Answered(int key, uint id, const QString& error);

private:
    struct TEntry {
        uint id = 0; // the service's id, 0 before its first answer
        bool inFlight = false;
        std::optional<TNotice> waiting;
        QElapsedTimer sinceSent;
        bool forgotten = false;
        bool closing = false; // closed once its id is known
    };
    void SendNext(int key);
    QDBusConnection& Bus();

    std::optional<QDBusConnection> FBus;
    std::map<int, TEntry> FEntries;
};
