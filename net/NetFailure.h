// Why a network port could not be opened, as a value the shell turns into its box.
#pragma once

#include "comm/OpenReason.h"

#include <chrono>
#include <string>

enum class TNetStage {
    Name,      // the text is no network port name: nothing was tried
    Resolve,   // the host name could not be resolved
    Connect,   // no address of the host took the connection
    LineSetup, // connected, but the server did not set the line as asked (RFC 2217)
    Cancelled, // the port was closed, or the program ends, before the outcome was known
};

struct TNetFailure {
    TNetStage stage = TNetStage::Connect;
    // errno of the failure: ECONNREFUSED, ETIMEDOUT for the time limit, EPROTO for a line the
    // server would not set, ECONNRESET for a server that hung up while the line was set up,
    // ECANCELED; 0 for a failed resolution (see reason).
    int err = 0;
    // "Connection refused", "Name or service not known", "timed out after 5 s", "the server
    // refused 19200 baud (it answered 9600 baud)".
    std::string reason;
    // reason as values, for the window's words.
    TOpenReason why;
};

// A failure at stage: its errno, its text and the same as values.
TNetFailure MakeNetFailure(TNetStage stage, int err, std::string reason, TOpenReason why = {});
// The system's reason for err.
TNetFailure SystemNetFailure(TNetStage stage, int err);
// The port was closed before its open had an outcome.
TNetFailure ClosedWhileOpening();

// "timed out after 5 s" (tenths of a second for a limit that is no whole second).
std::string TimedOutText(std::chrono::milliseconds limit);
TOpenReason TimedOutReason(std::chrono::milliseconds limit);
TOpenReason NetReason(TOpenReason::TKind kind, int err = 0);
