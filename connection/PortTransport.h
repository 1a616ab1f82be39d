// The transport a port name asks for, under one session: a network port name ("tcp://...",
// "rfc2217://...") opens the network transport, a device path the local one. The port's name
// can change between opens (a Communication setup, the Network port setup), so both are kept
// and the one the last open chose carries the bytes.
#pragma once

#include "comm/ByteTransport.h"

#include <memory>

class TPortTransport : public TByteTransport {
public:
    // Both must call back on the same kind of thread (std::logic_error otherwise): the session
    // above is built for one.
    TPortTransport(std::unique_ptr<TByteTransport> local, std::unique_ptr<TByteTransport> network);
    ~TPortTransport() override;

    // Closes the other transport first: one port is open at a time.
    std::optional<TTransportFailure> Open(const std::string& address) override;
    void Close() override;
    bool IsOpen() const override;
    void SetLine(uint32_t baudRate, TCommStopBits stopBits, TCommParity parity) override;
    void Write(const void* bytes, uint32_t count) override;
    void RxPurge() override;
    void SetReceiveHandler(TReceived received) override;
    void SetHangUpHandler(THangUp hangUp) override;
    bool CallsBackOnOwnerThread() const override { return FLocal->CallsBackOnOwnerThread(); }

    TByteTransport& Local() { return *FLocal; }
    TByteTransport& Network() { return *FNetwork; }
    // The one the last open chose; the local one before any open.
    TByteTransport& Active() { return *FActive; }

private:
    std::unique_ptr<TByteTransport> FLocal;
    std::unique_ptr<TByteTransport> FNetwork;
    TByteTransport* FActive;
};
