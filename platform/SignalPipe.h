// Termination signals (SIGTERM, SIGHUP, SIGINT) delivered through the event loop: the handler
// only writes the signal's number into a pipe, and the user-interface thread reads it there.
#pragma once

#include <QObject>
#include <csignal>

class QSocketNotifier;

class TSignalPipe : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; throws std::runtime_error when the pipe cannot be made. One at a
    // time: the handlers write to the pipe of the object that lives.
    explicit TSignalPipe(QObject* parent = nullptr);
    // Puts back the handlers that were there before.
    ~TSignalPipe() override;
    TSignalPipe(const TSignalPipe&) = delete;
    TSignalPipe& operator=(const TSignalPipe&) = delete;

    // Whether a signal has arrived that Received has not told yet: for a wait outside the
    // event loop that a signal must end.
    bool Pending() const;

signals:
    // Raised on the thread that owns this object, once per signal that arrived.
    void Received(int signalNumber);

private:
    void ReadPending();

    int FRead = -1, FWrite = -1;
    QSocketNotifier* FNotifier = nullptr;
    struct sigaction FOld[3] = {};
};
