// TNetPort: a sensor's port on the network, "tcp://HOST:PORT" or "rfc2217://HOST:PORT" (see
// NetPortName.h), with the operations and events of a serial port as far as a network port
// has them. Plain C++17 and POSIX.
//
// One worker thread per open resolves the name, connects, sets the line (RFC 2217) and then
// receives; the owner's calls (BeginOpen, Open, Close, Write, RxPurge, SendBreak) come from one
// thread. Nothing of the Telnet layer reaches OnReceive: IACs are undoubled, commands answered
// or dropped. No socket is ever listened on.
#pragma once

#include "net/ComPortControl.h"
#include "net/NetFailure.h"
#include "net/NetPortName.h"
#include "net/Telnet.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class TNetPort {
public:
    using TReceiveEvent = std::function<void(TNetPort* sender, char* buffer, uint32_t size)>;
    using THangUpEvent = std::function<void(TNetPort* sender)>;
    using TOpenedEvent =
        std::function<void(TNetPort* sender, const std::optional<TNetFailure>& failure)>;

    static constexpr std::chrono::milliseconds kOpenLimit{5000};
    // Wire bytes waiting to be sent that a Write may add to.
    static constexpr uint32_t kSendLimit = 65536;
    // Wire bytes the port's own Telnet answers may leave queued before it takes the server for
    // one that reads nothing (the connection then ends as a hang-up).
    static constexpr std::size_t kAnswerQueueLimit = 1 << 20;
    // How long a break holds the line.
    static constexpr std::chrono::milliseconds kBreakTime{500};

    TNetPort();
    ~TNetPort(); // closes
    TNetPort(const TNetPort&) = delete;
    TNetPort& operator=(const TNetPort&) = delete;

    // Raised on the worker; assign them while closed. OnOpened comes once per BeginOpen that got
    // past the name, before any OnReceive. OnReceive gets exactly size data bytes followed by one
    // zero byte, valid during the call. OnHangUp comes once when an open connection ends (the
    // server closed it, the link died); the worker ends right after it and the port stays open
    // until Close.
    TOpenedEvent OnOpened;
    TReceiveEvent OnReceive;
    THangUpEvent OnHangUp;
    // Taken at the next open: the time the whole open may take, the line asked for over
    // RFC 2217, the signature given to a server that asks.
    std::chrono::milliseconds OpenLimit = kOpenLimit;
    rfc2217::TLine Line;
    std::string Signature = "QYX Control";
    // One pass of the caller's message loop, run by every wait on the owner's side (Open,
    // Write waiting for room, SendBreak); it must not return at once with nothing done nor
    // block for long. Runs on the thread that opened the port only (elsewhere a wait sleeps).
    // Unset: the serial component's host (comm::Host()).
    std::function<void()> WaitPass;
    // Taken at the next open: once open, the port is read by its owner instead of its worker,
    // which ends after the open (one wake-up per chunk, on the owner's thread). The owner then
    // calls ReadReady whenever Socket() is readable, and WriteReady whenever it is writable
    // while WantsWrite(); OnReceive and OnHangUp come inside ReadReady.
    bool ReadOnOwner = false;

    // Starts opening the named port and returns at once; the outcome comes with OnOpened. A
    // text that is no network port name fails here and then, without OnOpened. A port that is
    // not closed is closed first.
    std::optional<TNetFailure> BeginOpen(const std::string& portName);
    // BeginOpen, then waits for the outcome running WaitPass, so the caller's window stays
    // responsive. Gives up (Cancelled) when the host terminates or a handler run meanwhile
    // closes the port.
    std::optional<TNetFailure> Open(const std::string& portName);
    // Stops the worker and closes the connection; nothing when closed. Not from a handler.
    void Close();

    // Opening: the outcome is not known yet. Open: the open succeeded, whether or not the
    // connection has ended since (IsOpen stays true until Close, as for a serial port).
    bool Opening() const { return FPhase.load() == TPhase::Opening; }
    bool IsOpen() const;
    bool HungUp() const { return FPhase.load() == TPhase::HungUp; }
    const TNetEndpoint& Endpoint() const { return FEndpoint; }

    // Sends the bytes (IACs doubled over Telnet); returns once they are queued, waiting while
    // kSendLimit bytes are queued (running the host's message loop). Nothing while not open or
    // after a hang-up. Raises ECommError (EMSGSIZE) for more than kSendLimit wire bytes.
    void Write(const void* buffer, uint32_t count);
    // Drops what has arrived and not been handed on, and over RFC 2217 asks the server to drop
    // what it holds for us (PURGE-DATA, receive buffer).
    void RxPurge();
    // Over RFC 2217: break on, kBreakTime running the host's message loop, break off. A raw
    // connection has no way to send a break: nothing happens.
    void SendBreak();

    // ---- read by the owner (ReadOnOwner) ----
    // The connected socket while open; -1 otherwise.
    int Socket() const { return FSocket.load(); }
    // One read of what has arrived: its data to OnReceive; the end of the connection (or a
    // failed send before it) to OnHangUp, once. Nothing once hung up.
    void ReadReady();
    bool WantsWrite() { return SendPending(); }
    void WriteReady();

private:
    enum class TPhase { Closed, Opening, Open, HungUp, Failed };

    // ---- worker (NetPortWorker.cpp) ----
    void Run(std::chrono::steady_clock::time_point deadline);
    std::optional<TNetFailure> SetUpLine(std::chrono::steady_clock::time_point deadline);
    void ReceiveLoop();
    void Finish(const std::optional<TNetFailure>& failure);
    void ReportHangUp();
    // Runs a handler on the worker; what it raises goes to the host's report.
    template <typename F> void RunHandler(F&& f);
    // One recv: data bytes to data, Telnet commands answered. >0 bytes read, 0 end of stream,
    // -1 failure, -2 nothing waiting. Caller holds FRxLock.
    int ReadSome(std::string& data);
    // ReadSome under FRxLock; *purges is the purge count it read under, so that a chunk a purge
    // overtook is dropped (compare it with FPurges before handing the chunk on).
    int ReadLocked(std::string& data, uint64_t* purges);
    // Under FSendLock: sends what waits when the socket is writable; whether a send failed.
    bool FlushAndSendFailed(bool writable);
    void HandleCommand(const telnet::TCommand& command);
    void NoteBinary();

    // ---- sending (NetPort.cpp) ----
    // Queues wire bytes and sends what the socket takes now. False when the connection failed.
    bool SendWire(const std::string& wire);
    // Sends queued bytes as far as the socket takes them; caller holds FSendLock.
    void FlushLocked();
    bool SendPending();
    void Wake();
    void RunWaitPass();
    void ReleaseDescriptors();

    TNetEndpoint FEndpoint;
    bool FTelnet = false;
    bool FOwnerReads = false; // ReadOnOwner as this open took it
    std::atomic<TPhase> FPhase{TPhase::Closed};
    std::atomic<bool> FStopping{false}; // Close has begun: the worker raises nothing more
    std::atomic<uint64_t> FOpenCount{0};
    std::atomic<bool> FOutcomeKnown{false};
    std::optional<TNetFailure> FOutcome; // written by the worker before FOutcomeKnown
    std::atomic<int> FSocket{-1};
    int FStopFd = -1; // written once by Close: every wait of the worker ends
    int FWakeFd = -1; // the worker looks at the send queue and the hang-up flag again
    std::thread FWorker;
    std::thread::id FOwnerThread; // the thread that opened: WaitPass runs there only

    // Received-side state: the Telnet reader and negotiation, the line setup, the purge count.
    std::mutex FRxLock;
    telnet::TReader FReader;
    telnet::TOptions FOptions;
    rfc2217::TLineSetup FLineSetup;
    bool FLineAsked = false;
    bool FComPortRefused = false;
    std::atomic<uint64_t> FPurges{0};
    std::atomic<bool> FPeerGone{false}; // a purge's read found the end of the stream
    std::atomic<bool> FSendBinary{false};

    // Send side.
    std::mutex FSendLock;
    std::string FSendQueue;
    bool FSendFailed = false;
};
