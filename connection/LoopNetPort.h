// A network port read by its owner's event loop, as TLoopSerialPort reads a serial port: after
// the open no worker runs, and what arrives is read and handed over on the owner's thread,
// one wake-up per chunk. For a program that only follows the sensor (qyxrec); the window keeps
// the network port's worker, as it keeps the serial component's.
#pragma once

#include "comm/ByteTransport.h"
#include "net/NetPort.h"

#include <functional>
#include <memory>

class QSocketNotifier;

class TLoopNetPort : public TByteTransport {
public:
    // waitPass: one pass of the owner's message loop, run while the open waits for the network.
    explicit TLoopNetPort(std::function<void()> waitPass = {});
    ~TLoopNetPort() override;
    TLoopNetPort(const TLoopNetPort&) = delete;
    TLoopNetPort& operator=(const TLoopNetPort&) = delete;

    // The address is the port name ("tcp://...", "rfc2217://..."); see TNetTransport. Made on
    // the thread whose loop reads it.
    std::optional<TTransportFailure> Open(const std::string& address) override;
    void Close() override;
    bool IsOpen() const override { return FPort.IsOpen(); }
    void SetLine(uint32_t baudRate, TCommStopBits stopBits, TCommParity parity) override;
    void Write(const void* bytes, uint32_t count) override;
    void RxPurge() override;
    void SetReceiveHandler(TReceived received) override { FReceived = std::move(received); }
    void SetHangUpHandler(THangUp hangUp) override { FHangUp = std::move(hangUp); }
    bool CallsBackOnOwnerThread() const override { return true; }

    TNetPort& Port() { return FPort; }

private:
    void Readable();
    void Writable();
    // Watches for room while bytes wait to be sent.
    void WatchWrites();

    TNetPort FPort;
    TReceived FReceived;
    THangUp FHangUp;
    std::unique_ptr<QSocketNotifier> FReadNotifier;
    std::unique_ptr<QSocketNotifier> FWriteNotifier;
};
