#include "connection/PortConnection.h"

#include "comm/Comm.h"
#include "connection/PortNames.h"
#include "platform/CrossThreadCall.h"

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

TPortConnection::TPortConnection(TComm& comm, QObject* parent)
    : QObject(parent), FComm(comm), FCalls(new TCrossThreadCall(this)) {
    // On the receive worker: the state itself changes on this object's thread.
    FComm.OnCommHangUp = [this](TComm*) {
        const uint64_t openNumber = FOpenNumber.load(std::memory_order_acquire);
        FCalls->Post([this, openNumber] { HangUpSeen(openNumber); });
    };
}

std::optional<TOpenFailure> TPortConnection::Probe(const std::string& portName,
                                                   const TPortPlaces& places) {
    const auto path = PortDevicePath(portName, places.devDir);
    if (!path)
        return NotAPortName();
    comm::TOpenError error;
    if (comm::ProbeDevice(*path, error, places.check))
        return std::nullopt;
    TOpenFailure failure =
        Refused(TOpenStage::Probe, *path, error.err, comm::OpenErrorText(*path, error), places);
    failure.detail = error.detail;
    return failure;
}

std::optional<TOpenFailure> TPortConnection::OpenAtStart(const TPortPlaces& places) {
    if (auto refused = Probe(FPortName, places)) {
        if (refused->stage != TOpenStage::Name)
            emit OpenRefused();
        emit OpenFailed();
        return refused;
    }
    FComm.SetBaudRate(19200);
    FComm.SetStopBits(csb1);
    FComm.SetParity(cpNone);
    return Open(places);
}

std::optional<TOpenFailure> TPortConnection::Open(const TPortPlaces& places) {
    if (FState == TConnectionState::Lost)
        Close();
    if (FComm.IsOpen()) {
        SetState(TConnectionState::Open);
        return std::nullopt;
    }
    // Never hand the component a path that is not a port: it would open something else.
    const auto path = PortDevicePath(FPortName, places.devDir);
    if (!path) {
        emit OpenFailed();
        return NotAPortName();
    }
    FComm.CommName = *path;
    // Before the workers start: a hang-up they report belongs to this open.
    FOpenNumber.fetch_add(1, std::memory_order_acq_rel);
    try {
        FComm.Open();
    } catch (const ECommError& e) {
        TOpenFailure failure = Refused(TOpenStage::Open, *path, e.Errno(), e.what(), places);
        emit OpenRefused();
        emit OpenFailed();
        return failure;
    }
    SetState(TConnectionState::Open);
    return std::nullopt;
}

void TPortConnection::Close() {
    FComm.Close();
    SetState(TConnectionState::Closed);
    emit Released();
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
