// The one owner of the sensor's port: its name, the start-up probe, opening with the reason it
// failed, closing, and whether the connection is closed, open or lost. The transport itself
// (the serial component, or a port read by the owner's loop) belongs to the sensor session;
// this class is the only one that names, opens and closes it. It never shows anything: the
// shell turns a failure into the box its command shows.
#pragma once

#include "comm/ByteTransport.h"
#include "comm/DeviceOpen.h"

#include <QObject>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

enum class TConnectionState {
    Closed, // not open: before the first open, after a failed one, after Close
    Open,   // open, and the line has not hung up
    Lost,   // still open, but the line hung up: nothing more arrives until it is opened again
};

// How far an open got before it failed.
enum class TOpenStage {
    Name,  // the text is no port name: nothing was opened
    Probe, // the start-up probe could not open the device
    Open,  // the serial component refused to open or set up the device
    // A network port could not be connected to or its line set (its open is its probe); the
    // reason is also the detail line.
    Connect,
};

// Why an open failed.
struct TOpenFailure {
    TOpenStage stage = TOpenStage::Open;
    int err = 0; // errno; ENOENT for a text that is no port name, ENOTTY for no serial port
    std::string devicePath; // the device tried; empty at stage Name
    std::string reason; // the component's text: the system's reason, then a line naming its cause
    // at stage Probe, that line alone (the console, the program holding it); at stage Connect
    // the reason ("Connection refused")
    std::string detail;
    comm::TOpenCause cause;  // detail as values, for the window's words
    TOpenReason why;         // at stages Open and Connect: reason as values, for the same
    bool groupHelps = false; // refused for want of permission on a real serial port
};

// Where devices, sysfs and /proc are; tests give fixture folders. The serial component always
// opens through the system's own; sysfs here decides only whether a group would help.
struct TPortPlaces {
    std::string devDir = "/dev";
    comm::TDeviceCheck check;
};

class TCrossThreadCall;

class TPortConnection : public QObject {
    Q_OBJECT
public:
    // transport must be closed now. Close this object (or the transport) before it goes away:
    // until then the transport's hang-up report is addressed to it. probeFirst: whether the
    // start-up open probes the device before it opens it (a transport whose own open makes
    // the same checks and leaves its line alone when refused needs no probe).
    explicit TPortConnection(TByteTransport& transport, QObject* parent = nullptr,
                             bool probeFirst = true);

    const std::string& PortName() const { return FPortName; }
    // Taken at the next open.
    void SetPortName(std::string name) { FPortName = std::move(name); }
    TConnectionState State() const { return FState; }

    // Whether the named port could be opened now, without opening it for use.
    static std::optional<TOpenFailure> Probe(const std::string& portName,
                                             const TPortPlaces& places = {});
    // The start-up open: the probe first (unless the transport needs none, or the port is on
    // the network, where the connection is the probe); only a port it could open is set to
    // 19200 baud, one stop bit, no parity, and opened.
    std::optional<TOpenFailure> OpenAtStart(const TPortPlaces& places = {});
    // Opens the port under the current name with the line settings the transport holds.
    // Nothing happens on an open connection; a lost one is closed first. A network port's
    // open waits for the network (at most 5 s) running the message loop; one that a Close
    // (or another open) overtook meanwhile fails with ECANCELED and signals nothing.
    std::optional<TOpenFailure> Open(const TPortPlaces& places = {});
    void Close();
    // Ends a network port's open that waits for the network now (it fails with ECANCELED and
    // signals nothing); nothing otherwise. For a program that is ending.
    void CancelOpen();

signals:
    // On the user-interface thread, once per change.
    void StateChanged(TConnectionState state);
    // An open under a port name failed at the probe or at the component (not for a text that
    // is no port name): the port may still appear.
    void OpenRefused();
    // Any open failed, a text that is no port name included: no port is open for the sensor.
    void OpenFailed();
    // A caller closed the port: whatever was waiting for it to come back stops.
    void Released();

private:
    std::optional<TOpenFailure> OpenNetworkPort();
    void SetState(TConnectionState state);
    void HangUpSeen(uint64_t openNumber);

    TByteTransport& FTransport;
    bool FProbeFirst;
    bool FAwaitingNetwork = false; // a network port's open waits, running the message loop
    std::string FPortName = "COM1";
    TConnectionState FState = TConnectionState::Closed;
    // Counts the opens; read where the transport reports a hang-up, so that a hang-up reported for
    // an earlier open cannot mark a later one lost.
    std::atomic<uint64_t> FOpenNumber{0};
    // Carries the hang-up from a transport's worker to this thread; none for a transport that
    // reports on this thread.
    TCrossThreadCall* FCalls = nullptr;
};
