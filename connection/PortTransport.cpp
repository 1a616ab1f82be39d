/*
 * Puts two transports behind one interface and sends the bytes through the one that the last Open
 * chose by the form of the address. Settings and handlers go to both, so a later switch needs no
 * new setup, while Write, RxPurge and IsOpen reach the active one alone.
 */
#include "connection/PortTransport.h"

#include "connection/PortNames.h"

#include <stdexcept>

TPortTransport::TPortTransport(std::unique_ptr<TByteTransport> local,
                               std::unique_ptr<TByteTransport> network)
    : FLocal(std::move(local)), FNetwork(std::move(network)), FActive(FLocal.get()) {
    // Both pointers must be set, since they are used here without a check.
    if (FLocal->CallsBackOnOwnerThread() != FNetwork->CallsBackOnOwnerThread())
        throw std::logic_error(
            "the local and the network transport call back on different threads");
}

TPortTransport::~TPortTransport() {
    Close();
}

std::optional<TTransportFailure> TPortTransport::Open(const std::string& address) {
    TByteTransport* chosen = IsNetworkPortName(address) ? FNetwork.get() : FLocal.get();
    // Reopening on the same transport closes nothing here; that is left to its own Open.
    if (chosen != FActive)
        FActive->Close();
    FActive = chosen;
    return FActive->Open(address);
}

void TPortTransport::Close() {
    FLocal->Close();
    FNetwork->Close();
}

bool TPortTransport::IsOpen() const {
    return FActive->IsOpen();
}

void TPortTransport::SetLine(uint32_t baudRate, TCommStopBits stopBits, TCommParity parity) {
    FLocal->SetLine(baudRate, stopBits, parity);
    FNetwork->SetLine(baudRate, stopBits, parity);
}

void TPortTransport::Write(const void* bytes, uint32_t count) {
    FActive->Write(bytes, count);
}

void TPortTransport::RxPurge() {
    FActive->RxPurge();
}

void TPortTransport::SetReceiveHandler(TReceived received) {
    // The first transport gets a copy and the second the original, so the move must come last.
    FLocal->SetReceiveHandler(received);
    FNetwork->SetReceiveHandler(std::move(received));
}

void TPortTransport::SetHangUpHandler(THangUp hangUp) {
    FLocal->SetHangUpHandler(hangUp);
    FNetwork->SetHangUpHandler(std::move(hangUp));
}
