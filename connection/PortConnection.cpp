#include "connection/PortConnection.h"

#include "connection/PortNames.h"
#include "platform/CrossThreadCall.h"

#include <QTimer>

#include <cerrno>

namespace {

const char* const kNotAPortNameText = "this is not a port name";

TOpenFailure NotAPortName() {
    TOpenFailure failure;
    failure.stage = TOpenStage::Name;
    failure.err = ENOENT;
    failure.reason = kNotAPortNameText;
    return failure;
}

TOpenFailure Refused(TOpenStage stage, const std::string& path, int err, std::string reason,
                     const TPortPlaces& places) {
    TOpenFailure failure;
    failure.stage = stage;
    failure.err = err;
    failure.devicePath = path;
    failure.reason = std::move(reason);
    // Joining a group helps only with a real serial port; for anything else it would mislead.
    failure.groupHelps =
        (err == EACCES || err == EPERM) && comm::IsSerialTty(path, places.check.sysRoot);
    return failure;
}

} // namespace

TPortConnection::TPortConnection(TByteTransport& transport, QObject* parent, bool probeFirst)
    : QObject(parent), FTransport(transport), FProbeFirst(probeFirst) {
    // The state changes on this object's thread, after the report, from the event loop.
    if (FTransport.CallsBackOnOwnerThread()) {
        FTransport.SetHangUpHandler([this] {
            const uint64_t openNumber = FOpenNumber.load(std::memory_order_acquire);
            QTimer::singleShot(0, this, [this, openNumber] { HangUpSeen(openNumber); });
        });
        return;
    }
    // On the receive worker.
    FCalls = new TCrossThreadCall(this);
    FTransport.SetHangUpHandler([this] {
        const uint64_t openNumber = FOpenNumber.load(std::memory_order_acquire);
        FCalls->Post([this, openNumber] { HangUpSeen(openNumber); });
    });
}

std::optional<TOpenFailure> TPortConnection::Probe(const std::string& portName,
                                                   const TPortPlaces& places) {
    // A network port has no device to look at without connecting: its open is its probe.
    if (IsNetworkPortName(portName))
        return std::nullopt;
    const auto path = PortDevicePath(portName, places.devDir);
    if (!path)
        return NotAPortName();
    comm::TOpenError error;
    if (comm::ProbeDevice(*path, error, places.check))
        return std::nullopt;
    TOpenFailure failure =
        Refused(TOpenStage::Probe, *path, error.err, comm::OpenErrorText(*path, error), places);
    failure.detail = error.detail;
    failure.cause = error.cause;
    return failure;
}

std::optional<TOpenFailure> TPortConnection::OpenAtStart(const TPortPlaces& places) {
    if (FProbeFirst && !IsNetworkPortName(FPortName)) {
        if (auto refused = Probe(FPortName, places)) {
            if (refused->stage != TOpenStage::Name)
                emit OpenRefused();
            emit OpenFailed();
            return refused;
        }
    }
    FTransport.SetLine(19200, csb1, cpNone);
    return Open(places);
}

std::optional<TOpenFailure> TPortConnection::Open(const TPortPlaces& places) {
    if (IsNetworkPortName(FPortName))
        return OpenNetworkPort();
    if (FState == TConnectionState::Lost)
        Close();
    if (FTransport.IsOpen()) {
        SetState(TConnectionState::Open);
        return std::nullopt;
    }
    // Never hand the component a path that is not a port: it would open something else.
    const auto path = PortDevicePath(FPortName, places.devDir);
    if (!path) {
        emit OpenFailed();
        return NotAPortName();
    }
    // Before the transport starts reading: a hang-up it reports belongs to this open.
    FOpenNumber.fetch_add(1, std::memory_order_acq_rel);
    if (auto refused = FTransport.Open(*path)) {
        TOpenFailure failure =
            Refused(TOpenStage::Open, *path, refused->err, std::move(refused->reason), places);
        failure.why = std::move(refused->why);
        emit OpenRefused();
        emit OpenFailed();
        return failure;
    }
    SetState(TConnectionState::Open);
    return std::nullopt;
}

std::optional<TOpenFailure> TPortConnection::OpenNetworkPort() {
    if (FState == TConnectionState::Open && FTransport.IsOpen())
        return std::nullopt;
    // A lost connection is not closed first: until a new one is made, the port stays lost, as
    // an adapter that is still unplugged does, and the watch goes on trying.
    const bool wasLost = FState == TConnectionState::Lost;
    FOpenNumber.fetch_add(1, std::memory_order_acq_rel);
    // The transport's open waits for the network, running the message loop.
    FAwaitingNetwork = true;
    struct TAwaited {
        bool& flag;
        ~TAwaited() { flag = false; }
    } awaited{FAwaitingNetwork};
    auto refused = FTransport.Open(FPortName);
    if (!refused) {
        SetState(TConnectionState::Open);
        return std::nullopt;
    }
    TOpenFailure failure;
    failure.stage = TOpenStage::Connect;
    failure.err = refused->err;
    failure.reason = refused->reason;
    failure.detail = refused->reason;
    failure.why = refused->why;
    // Closed, or opened anew, while it waited: whoever did that has the port now.
    if (refused->err == ECANCELED || (wasLost && FState == TConnectionState::Lost))
        return failure;
    emit OpenRefused();
    emit OpenFailed();
    return failure;
}

void TPortConnection::Close() {
    FTransport.Close();
    SetState(TConnectionState::Closed);
    emit Released();
}

void TPortConnection::CancelOpen() {
    if (FAwaitingNetwork)
        FTransport.Close();
}

void TPortConnection::SetState(TConnectionState state) {
    if (state == FState)
        return;
    FState = state;
    emit StateChanged(state);
}

void TPortConnection::HangUpSeen(uint64_t openNumber) {
    // A report that was still on its way when the port was closed or opened again is stale.
    if (openNumber == FOpenNumber.load(std::memory_order_acquire) &&
        FState == TConnectionState::Open)
        SetState(TConnectionState::Lost);
}
