#include "connection/LoopNetPort.h"

#include "net/NetTransport.h"

#include <QSocketNotifier>

TLoopNetPort::TLoopNetPort(std::function<void()> waitPass) {
    FPort.WaitPass = std::move(waitPass);
    FPort.ReadOnOwner = true;
    FPort.OnReceive = [this](TNetPort*, char* bytes, uint32_t size) {
        if (FReceived)
            FReceived(bytes, size);
    };
    FPort.OnHangUp = [this](TNetPort*) {
        // A connection that ended stays readable for good: stop watching it, or the loop spins.
        FReadNotifier->setEnabled(false);
        FWriteNotifier->setEnabled(false);
        if (FHangUp)
            FHangUp();
    };
}

TLoopNetPort::~TLoopNetPort() {
    Close();
}

std::optional<TTransportFailure> TLoopNetPort::Open(const std::string& address) {
    if (FPort.IsOpen() && !FPort.HungUp())
        return std::nullopt;
    Close();
    if (const auto failure = FPort.Open(address))
        return TTransportFailure{failure->err, failure->reason, failure->why};
    FReadNotifier = std::make_unique<QSocketNotifier>(FPort.Socket(), QSocketNotifier::Read);
    QObject::connect(FReadNotifier.get(), &QSocketNotifier::activated, [this] { Readable(); });
    FWriteNotifier = std::make_unique<QSocketNotifier>(FPort.Socket(), QSocketNotifier::Write);
    QObject::connect(FWriteNotifier.get(), &QSocketNotifier::activated, [this] { Writable(); });
    WatchWrites();
    return std::nullopt;
}

void TLoopNetPort::Close() {
    // The notifiers stop watching before their descriptor goes; the objects go at the next open
    // or with this one, never inside their own signal (a handler may close the port).
    if (FReadNotifier)
        FReadNotifier->setEnabled(false);
    if (FWriteNotifier)
        FWriteNotifier->setEnabled(false);
    FPort.Close();
}

void TLoopNetPort::SetLine(uint32_t baudRate, TCommStopBits stopBits, TCommParity parity) {
    FPort.Line = ComPortLine(baudRate, stopBits, parity);
}

void TLoopNetPort::Write(const void* bytes, uint32_t count) {
    FPort.Write(bytes, count);
    WatchWrites();
}

void TLoopNetPort::RxPurge() {
    FPort.RxPurge();
    WatchWrites();
}

void TLoopNetPort::Readable() {
    FPort.ReadReady();
    // Telnet answers to what came may wait for room.
    if (!FPort.HungUp())
        WatchWrites();
}

void TLoopNetPort::Writable() {
    FPort.WriteReady();
    WatchWrites();
}

void TLoopNetPort::WatchWrites() {
    if (FWriteNotifier && FPort.IsOpen() && !FPort.HungUp())
        FWriteNotifier->setEnabled(FPort.WantsWrite());
}
