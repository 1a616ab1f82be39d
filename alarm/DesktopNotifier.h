// Notifications through the desktop's notification service (org.freedesktop.Notifications on
// the session bus). Every call is asynchronous: the window never waits for the service, and
// without one (no bus, or nobody owning the name) the notices are simply not shown.
#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <optional>

struct TNotice {
    QString summary;
    QString body;
    bool critical = false; // stays until dismissed
    int expireMs = -1;     // -1: the service's default
};

// Makes a key's notice when it goes out, so that updates that wait their turn cost nothing.
using TNoticeSource = std::function<TNotice()>;

class TDesktopNotifier : public QObject {
    Q_OBJECT
public:
    // The session bus, connected at the first notice (not at start-up).
    explicit TDesktopNotifier(QObject* parent = nullptr);
    // A test's own bus.
    TDesktopNotifier(QDBusConnection bus, QObject* parent);
    ~TDesktopNotifier() override;

    // Shows the notice for key, or replaces the one shown for it in place. Updates of one key
    // go at most every UpdateGapMs; one that comes sooner waits, and a newer one takes its place.
    // Once the operator has dismissed the key's notice, its updates are dropped.
    void Post(int key, TNoticeSource notice);
    // The key's last notice: shown even when the operator dismissed the earlier ones (it says
    // something new, and expires as the service sees fit), and without waiting for the update
    // gap, only for the answer to a call on its way; the key is forgotten after it.
    void Finish(int key, TNoticeSource notice);
    // The key's notice is done with: nothing more is sent for it.
    void Forget(int key);
    // Takes the key's notice off the desktop and forgets it.
    void Close(int key);
    // The operator dismissed the key's notice (tests).
    bool Dismissed(int key) const;

    // Desktops show a replaced notice's banner again, and every call wakes the bus's thread and
    // this one several times: a growing alarm refreshes its notice every few seconds, not at
    // every reading (the alarms list follows each one).
    static constexpr int UpdateGapMs = 5000;
    static constexpr int CallTimeoutMs = 5000;
    // NotificationClosed's reason when the operator closed the notice.
    static constexpr uint DismissedByUser = 2;

signals:
    // Replies and errors, for tests: the id the service gave, or the error's name.
    void Answered(int key, uint id, const QString& error);

private slots:
    void NotificationClosed(uint id, uint reason);

private:
    struct TEntry {
        uint id = 0; // the service's id, 0 before its first answer or once it is gone
        bool inFlight = false;
        TNoticeSource waiting;
        QElapsedTimer sinceSent;
        bool timerArmed = false; // a send waits for the gap
        bool forgotten = false;
        bool closing = false;   // closed once its id is known
        bool dismissed = false; // by the operator: only the last notice still goes out
        bool finishing = false; // the last notice waits or is on its way
    };
    void SendNext(int key);
    void Answer(int key, uint id, const QString& error);
    void CloseId(uint id);
    QDBusConnection& Bus();

    std::optional<QDBusConnection> FBus;
    std::map<int, TEntry> FEntries;
};
