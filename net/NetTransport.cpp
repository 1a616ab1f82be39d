/*
 * Adapts the network port to the byte transport interface: the constructor hands over the wait
 * pass, Open turns the port's failure into a transport failure, and the handler wrappers drop the
 * port pointer.
 */
#include "net/NetTransport.h"

TNetTransport::TNetTransport(std::function<void()> waitPass) {
    FPort.WaitPass = std::move(waitPass);
}

TNetTransport::~TNetTransport() {
    FPort.Close();
}

std::optional<TTransportFailure> TNetTransport::Open(const std::string& address) {
    // A connection that ended is made anew.
    if (FPort.IsOpen() && !FPort.HungUp())
        return std::nullopt;
    const auto failure = FPort.Open(address);
    if (!failure)
        return std::nullopt;
    return TTransportFailure{failure->err, failure->reason, failure->why};
}

rfc2217::TLine ComPortLine(uint32_t baudRate, TCommStopBits stopBits, TCommParity parity) {
    rfc2217::TLine line;
    line.baud = baudRate;
    // The stop codes do not rise with the number of stop bits: csb2 gives 2, csb15 gives 3, and
    // any other value one stop bit.
    line.stopSize = stopBits == csb2 ? 2 : stopBits == csb15 ? 3 : rfc2217::kStopSizeOne;
    // The RFC's parity codes follow the component's order, one higher.
    line.parity = static_cast<uint8_t>(parity + 1);
    return line;
}

void TNetTransport::SetLine(uint32_t baudRate, TCommStopBits stopBits, TCommParity parity) {
    FPort.Line = ComPortLine(baudRate, stopBits, parity);
}

void TNetTransport::SetReceiveHandler(TReceived received) {
    FPort.OnReceive = [received = std::move(received)](TNetPort*, char* bytes, uint32_t size) {
        // An empty handler may be set; the test is needed because calling an empty std::function
        // throws.
        if (received)
            received(bytes, size);
    };
}

void TNetTransport::SetHangUpHandler(THangUp hangUp) {
    FPort.OnHangUp = [hangUp = std::move(hangUp)](TNetPort*) {
        if (hangUp)
            hangUp();
    };
}
