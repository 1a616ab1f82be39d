// Why an open failed, as values: the window words them in the operator's language, while the
// transport's own English text stays beside them for the recorder and the logs.
#pragma once

#include "comm/DeviceOpen.h"

#include <cstdint>
#include <string>

struct TOpenReason {
    enum class TKind {
        Text,           // only the text says it (a cancelled open, nothing shown for it)
        System,         // err, then detail and cause where known (a serial port's holder)
        NotCommDevice,  // device is no serial port
        NotNetworkName, // the text is no network port name
        TimedOut,       // limitMs passed without an outcome
        NameNotFound,   // the resolver's code gaiCode
        ServerClosed,   // the server hung up while the line was set up
        ComPortRefused, // the server refused RFC 2217's COM-PORT-OPTION
        SettingRefused, // the server set setting otherwise: asked, answered (when readable)
    };
    enum class TSetting { Baud, DataSize, Parity, StopSize, Control };

    TKind kind = TKind::Text;
    int err = 0;
    std::string detail; // System: the line naming the cause, in English
    comm::TOpenCause cause;
    std::string device; // NotCommDevice: the name as shown
    long long limitMs = 0;
    int gaiCode = 0;
    TSetting setting = TSetting::Baud;
    uint32_t asked = 0;
    uint32_t answered = 0;
    bool answerReadable = false;
};

// The values of OpenErrorText's text (see comm/DeviceOpen.h).
TOpenReason OpenErrorReason(const std::string& commName, const comm::TOpenError& error);

// A system error alone.
TOpenReason SystemReason(int err);
