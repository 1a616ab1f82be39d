// Hearing what the program tells assistive technology: the platform's accessibility switched on
// for a scope, as a screen reader switches it on, and every event it is told recorded.
#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>
#include <QVariant>
#include <vector>

// One event as a screen reader would get it.
struct THeard {
    QAccessible::Event type;
    QObject* object = nullptr;
    int pos = -1, end = -1; // text events: where; a selection: its start and end
    QString removed, inserted;
    QVariant value; // a value change: the new value; a name change: the name then
};

class TListening {
public:
    // Hears events about object (every object when it is null).
    explicit TListening(QObject* object = nullptr);
    ~TListening();
    TListening(const TListening&) = delete;
    TListening& operator=(const TListening&) = delete;

    // False where the platform's accessibility cannot be switched on (without Qt's platform
    // headers): a test then skips.
    bool Available() const { return FAvailable; }

    static std::vector<THeard>& Heard();
    // What was heard of one type, about the object listened to or about the one named.
    static std::vector<THeard> Of(QAccessible::Event type, const QObject* object = nullptr);

private:
    bool FAvailable = false;
    bool FWasActive = false;
    QAccessible::UpdateHandler FOldHandler = nullptr;
};
