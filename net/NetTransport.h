// A network port as a byte transport under the sensor session: the address it opens is the
// port name itself ("tcp://HOST:PORT", "rfc2217://HOST:PORT").
#pragma once

#include "comm/ByteTransport.h"
#include "net/NetPort.h"

// The line a transport's SetLine asks an RFC 2217 server for (8 data bits, no flow control).
rfc2217::TLine ComPortLine(uint32_t baudRate, TCommStopBits stopBits, TCommParity parity);

class TNetTransport : public TByteTransport {
public:
    // waitPass: one pass of the owner's message loop, run while the open waits (see
    // TNetPort::WaitPass); unset, the serial component's host.
    explicit TNetTransport(std::function<void()> waitPass = {});
    ~TNetTransport() override;

    // Resolves, connects and (RFC 2217) sets the line, waiting at most the port's time limit
    // and running the host's message loop meanwhile. A failure carries the errno and the
    // reason ("Connection refused", "timed out after 5 s", ...); ECANCELED when the port was
    // closed, or opened again, before the outcome was known. Nothing happens while open, unless
    // the connection has ended: then it is made anew.
    std::optional<TTransportFailure> Open(const std::string& address) override;
    void Close() override { FPort.Close(); }
    bool IsOpen() const override { return FPort.IsOpen(); }
    // Asked of an RFC 2217 server at the next open; a raw connection's server sets the line.
    void SetLine(uint32_t baudRate, TCommStopBits stopBits, TCommParity parity) override;
    void Write(const void* bytes, uint32_t count) override { FPort.Write(bytes, count); }
    void RxPurge() override { FPort.RxPurge(); }
    void SetReceiveHandler(TReceived received) override;
    void SetHangUpHandler(THangUp hangUp) override;
    // Both come on the network port's worker.
    bool CallsBackOnOwnerThread() const override { return false; }

    TNetPort& Port() { return FPort; }

private:
    TNetPort FPort;
};
