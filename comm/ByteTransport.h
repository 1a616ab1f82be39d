// The seam between a sensor session and what carries the sensor's bytes. The serial component
// (TComm, with its two workers) is one transport; a port read by its owner's event loop is
// another. Above this seam nothing knows which one it talks through.
#pragma once

#include "comm/CommTypes.h"
#include "comm/OpenReason.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Why an open failed: the errno, and the text for the operator (the system's reason, then a
// line that names its cause where one is known), and the same as values for the window.
struct TTransportFailure {
    int err = 0;
    std::string reason;
    TOpenReason why;
};

class TByteTransport {
public:
    // size bytes at bytes, then one zero byte; fewer than size before the first zero byte means
    // bytes were lost there. Valid during the call only. Runs on the thread the transport reads
    // on: a worker of its own, or its owner's.
    using TReceived = std::function<void(char* bytes, uint32_t size)>;
    // The line hung up (the peer went away, the adapter was unplugged). Once per open; the
    // transport stays open until Close.
    using THangUp = std::function<void()>;

    virtual ~TByteTransport() = default;

    // Opens address (for a serial port its device path). Nothing happens when open.
    virtual std::optional<TTransportFailure> Open(const std::string& address) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The line taken at the next open (and applied now where open).
    virtual void SetLine(uint32_t baudRate, TCommStopBits stopBits, TCommParity parity) = 0;
    // Sends count bytes; returns once they are on their way.
    virtual void Write(const void* bytes, uint32_t count) = 0;
    // Drops what has arrived and not been handed over yet.
    virtual void RxPurge() = 0;
    // Set while closed.
    virtual void SetReceiveHandler(TReceived received) = 0;
    virtual void SetHangUpHandler(THangUp hangUp) = 0;
    // Whether both handlers run on the thread that opened the transport (its owner's loop reads
    // it) rather than on a worker of its own.
    virtual bool CallsBackOnOwnerThread() const = 0;
};
