// TComm: one serial port with a receive/line-event worker and a transmit worker; the first
// byte transport (comm/ByteTransport.h).
//
// Owner-thread operations (Open, Close, the setters, Write, the purges, the modem lines) are
// called from one thread. The handlers run on the receive worker. The port is a non-blocking
// descriptor waited on with poll(); Close wakes every wait through an eventfd.
#pragma once

#include "comm/AtomicField.h"
#include "comm/ByteTransport.h"
#include "comm/CommError.h"
#include "comm/CommTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class TCommThread;
class TSendThread;

class TComm : public TByteTransport {
public:
    using TCommReceiveEvent = std::function<void(TComm* Sender, char* Buffer, uint32_t Size)>;
    using TCommTransmitEvent = std::function<void(TComm* Sender)>;
    using TCommLineEvent = std::function<void(TComm* Sender, uint32_t EventMask)>;
    using TCommHangUpEvent = std::function<void(TComm* Sender)>;

    TComm();
    // Closes the port. A class that overrides the Do* operations closes in its own destructor,
    // because the workers call them until Close has stopped them.
    ~TComm() override;
    TComm(const TComm&) = delete;
    TComm& operator=(const TComm&) = delete;

    // Plain fields; writing them starts nothing. CommName (the device path), QueueIn and Events
    // are taken at the next Open. QueueOut sizes the transmit buffers at Open and is read by
    // Write and the transmit worker; FlowBug is read by the transmit worker before each block.
    std::string CommName = "COM1";
    uint32_t QueueIn = 4096;
    TAtomicField<uint32_t> QueueOut{4096};
    TAtomicField<bool> FlowBug{false};
    TCommEvents Events;
    // Raised on the receive worker. Assign them while the port is closed.
    TCommReceiveEvent OnCommReceive;
    TCommTransmitEvent OnCommTransmit;
    TCommLineEvent OnCommEvent;
    // Raised once per open on the receive worker when the port hangs up (the peer closed the
    // line, the adapter was unplugged: POLLHUP/POLLERR, or a read failing with EIO/ENXIO). The
    // receive worker ends right after it; the component stays open until Close.
    TCommHangUpEvent OnCommHangUp;

    // Properties. A setter stores a changed value and applies the line settings to an open port
    // (SetDcb, result ignored); it never raises. SetBaudRateStd only stores.
    uint32_t BaudRate() const { return FBaudRate; }
    void SetBaudRate(uint32_t value);
    TCommBaudRateStd BaudRateStd() const { return FBaudRateStd; }
    void SetBaudRateStd(TCommBaudRateStd value) { FBaudRateStd = value; }
    TCommByteSize ByteSize() const { return FByteSize; }
    void SetByteSize(TCommByteSize value);
    TCommParity Parity() const { return FParity; }
    void SetParity(TCommParity value);
    TCommStopBits StopBits() const { return FStopBits; }
    void SetStopBits(TCommStopBits value);
    TCommFlowControls FlowControls() const;
    void SetFlowControls(TCommFlowControls value);
    // Stored only: termios has no DSR sensitivity and no XON/XOFF thresholds.
    uint32_t DsrSens() const { return FDsrSens; }
    void SetDsrSens(uint32_t value);
    uint16_t QueXonLim() const { return FQueXonLim; }
    void SetQueXonLim(uint16_t value);
    uint16_t QueXoffLim() const { return FQueXoffLim; }
    void SetQueXoffLim(uint16_t value);
    // EventsToMask(Events) as taken at Open.
    uint32_t ActiveEventMask() const { return FActiveEventMask; }
    bool IsOpen() const override { return FHandle >= 0; }

    // Opens CommName exclusively, configures it and starts both workers; nothing when open.
    // Raises ECommError.
    void Open();
    // Stops and joins both workers and closes the port; nothing when closed. Bytes not yet sent
    // are dropped.
    void Close() override;

    // As a byte transport: Open under CommName = address, its ECommError as a value; SetLine
    // sets the baud rate, stop bits and parity; the handlers become OnCommReceive and
    // OnCommHangUp.
    std::optional<TTransportFailure> Open(const std::string& address) override;
    void SetLine(uint32_t baudRate, TCommStopBits stopBits, TCommParity parity) override;
    void SetReceiveHandler(TReceived received) override;
    void SetHangUpHandler(THangUp hangUp) override;
    // The receive worker raises them.
    bool CallsBackOnOwnerThread() const override { return false; }

    // Blocks until Count bytes have arrived, the host terminates or Close begins; 0 when closed.
    // An RxPurge aborts it: it then returns at once with what it has.
    virtual uint32_t Read(void* Buffer, uint32_t Count);
    // One byte 0..255, or -1 when none was read.
    int Getch();
    // Copies the bytes into the transmit buffer and returns; waits (running the host's message
    // loop) only while the buffer lacks room, and gives up when the host terminates or the port
    // closes meanwhile. Raises for more than QueueOut bytes.
    void Write(const void* Buffer, uint32_t Count) override;
    void Puts(const std::string& Text);
    void Putch(char Ch);
    // Holds the line in the break state for 500 ms, running the host's message loop.
    void SendBreak();

    // Modem lines: ignored while the matching handshake owns the line or the port is closed.
    void SetDtr(bool On);
    void SetRts(bool On);
    // False when closed or when the status cannot be read (pseudo-terminals have none).
    bool isDsr() const;
    bool isCts() const;
    bool isRing() const;
    bool isRlsd() const;

    // Bytes waiting in the driver's input queue; 0 when closed.
    uint32_t Rxlen() const;
    // Discard the driver's input queue (and abort a pending Read) / output queue (the latter
    // also drops the rest of the block being written). Raise ECommError when the flush fails.
    void RxPurge() override;
    void TxPurge();

    // 9600 for a value outside the enumeration.
    static uint32_t BaudToBps(TCommBaudRateStd Value);
    static uint32_t EventsToMask(TCommEvents Value);

    // Applies the line settings to the open port; false when closed or refused, in which case
    // the port keeps the settings it had.
    bool SetDcb();

    // Called by the receive worker.
    virtual void DoCommReceive();
    virtual void DoCommTransmit();
    virtual void DoCommEvent(uint32_t EventMask);
    virtual void DoCommHangUp();

private:
    friend class TCommThread;
    friend class TSendThread;

    int ApplyDcb();
    // The setters' common step: a value that differs from the one held is stored and the
    // settings are applied to an open port at once (SetDcb, result ignored).
    template <typename Field, typename Value> void StoreSetting(Field& field, Value value);
    void ReleaseHandles();
    bool ModemStatus(int* lines) const;
    bool Closing() const { return FClosing.load(std::memory_order_acquire); }
    // Hands an event found by the transmit worker to the receive worker's wait.
    void PostEvent(uint32_t mask);
    int QueuedInput() const;
    uint64_t TakenBytes() const { return FTakenBytes.load(std::memory_order_acquire); }
    uint64_t RxPurges() const { return FRxPurges.load(std::memory_order_acquire); }

    int FHandle = -1;
    TOpenReason FOpenReason; // why the last Open threw, as values
    int FStopFd = -1;   // written once by Close and never read: every wait sees it from then on
    int FEventFd = -1;  // wakes the receive worker: posted events, Close
    int FTxWakeFd = -1; // wakes the transmit worker's write wait (TxPurge)
    int FRxWakeFd = -1; // wakes a Read waiting for bytes (RxPurge)
    uint32_t FBaudRate = 9600;
    TCommBaudRateStd FBaudRateStd = cbr9600;
    TCommByteSize FByteSize = cbs8;
    TCommParity FParity = cpNone;
    TCommStopBits FStopBits = csb1;
    std::atomic<uint8_t> FFlowControls{TCommFlowControls{cfRtsCts}.ToBits()};
    uint32_t FDsrSens = 0;
    uint16_t FQueXonLim = 1024;
    uint16_t FQueXoffLim = 3072;
    uint32_t FActiveEventMask = 0;
    uint32_t FWaitMask = 0;
    uint64_t FOpenCount = 0; // tells Write's room wait that a handler reopened the port
    std::atomic<bool> FClosing{false};
    std::atomic<uint32_t> FPostedEvents{0};
    std::atomic<uint64_t> FTakenBytes{0}; // bytes Read took; tells the receive wait who reads
    std::atomic<uint64_t> FRxPurges{0};   // RxPurge calls; a Read begun before one returns
    // The purge count the receive worker saw when it counted the waiting bytes, for the Read it
    // makes next: a purge between the count and that Read must abort it too.
    static constexpr uint64_t kNoReadMark = ~uint64_t(0);
    std::atomic<uint64_t> FReadMark{kNoReadMark};
    std::mutex FDcbLock; // a setter and the transmit worker's re-apply do not interleave
    std::unique_ptr<TCommThread> ReceiveThread;
    std::unique_ptr<TSendThread> SendThread;
};
