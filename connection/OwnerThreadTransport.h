// A transport that reads on a worker of its own, handing what it receives and its hang-up over
// on the thread that made this object: for a session that follows the sensor from its owner's
// loop (qyxrec), whose receive handler runs a polling tick and must not run on the worker.
#pragma once

#include "comm/ByteTransport.h"

#include <atomic>
#include <memory>

class TCrossThreadCall;

class TOwnerThreadTransport : public TByteTransport {
public:
    explicit TOwnerThreadTransport(std::unique_ptr<TByteTransport> inner);
    ~TOwnerThreadTransport() override;

    std::optional<TTransportFailure> Open(const std::string& address) override;
    // Chunks still on their way to the owner's thread are dropped.
    void Close() override;
    bool IsOpen() const override { return FInner->IsOpen(); }
    void SetLine(uint32_t baudRate, TCommStopBits stopBits, TCommParity parity) override {
        FInner->SetLine(baudRate, stopBits, parity);
    }
    void Write(const void* bytes, uint32_t count) override { FInner->Write(bytes, count); }
    // Chunks on their way are dropped too: they arrived before the purge.
    void RxPurge() override;
    void SetReceiveHandler(TReceived received) override { FReceived = std::move(received); }
    void SetHangUpHandler(THangUp hangUp) override { FHangUp = std::move(hangUp); }
    bool CallsBackOnOwnerThread() const override { return true; }

    TByteTransport& Inner() { return *FInner; }

private:
    std::unique_ptr<TByteTransport> FInner;
    TReceived FReceived;
    THangUp FHangUp;
    // Counts opens, closes and purges: a chunk posted before the latest of them is stale.
    std::atomic<uint64_t> FGeneration{0};
    std::unique_ptr<TCrossThreadCall> FCalls;
};
