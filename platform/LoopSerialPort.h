// A serial port without workers: the owner's event loop reads it when bytes are there, and
// writes go straight to the device. One wake-up per chunk that arrives, on the thread that
// uses it; for a program that only follows the sensor (qyxrec). The window keeps the serial
// component with its two workers.
#pragma once

#include "comm/ByteTransport.h"
#include "comm/DeviceOpen.h"

#include <memory>

class QSocketNotifier;

class TLoopSerialPort : public TByteTransport {
public:
    // check: where the open looks whether the node is a serial port nobody else holds.
    explicit TLoopSerialPort(comm::TDeviceCheck check = {});
    ~TLoopSerialPort() override;
    TLoopSerialPort(const TLoopSerialPort&) = delete;
    TLoopSerialPort& operator=(const TLoopSerialPort&) = delete;

    // The checks and the exclusive open of the serial component, the queues emptied, the line
    // set; the texts of a refusal are the component's. Made on the thread whose loop reads it.
    std::optional<TTransportFailure> Open(const std::string& address) override;
    void Close() override;
    bool IsOpen() const override { return FFd >= 0; }
    void SetLine(uint32_t baudRate, TCommStopBits stopBits, TCommParity parity) override;
    // Written at once; waits (at most a second) only while the driver's queue has no room.
    void Write(const void* bytes, uint32_t count) override;
    void RxPurge() override;
    void SetReceiveHandler(TReceived received) override { FReceived = std::move(received); }
    void SetHangUpHandler(THangUp hangUp) override { FHangUp = std::move(hangUp); }
    bool CallsBackOnOwnerThread() const override { return true; }

private:
    void ReadReady();
    void HungUp();

    comm::TDeviceCheck FCheck;
    uint32_t FBaudRate = 19200;
    TCommStopBits FStopBits = csb1;
    TCommParity FParity = cpNone;
    int FFd = -1;
    bool FHungUp = false;
    std::unique_ptr<QSocketNotifier> FNotifier;
    TReceived FReceived;
    THangUp FHangUp;
    // One read per wake-up takes what is there (a reading is a few bytes); more than this
    // wakes the loop again at once.
    char FBuffer[4096];
};
