// The serial component's exception and the texts it carries.
#pragma once

#include <stdexcept>
#include <string>

// Carries the errno of the failure besides its text, so that callers tell failures apart by
// code: ENOTTY for a node that is no serial port, EMSGSIZE for a block larger than the transmit
// buffer, 0 when raised with a text alone (a handler's own failure).
class ECommError : public std::runtime_error {
public:
    explicit ECommError(const std::string& message, int err = 0)
        : std::runtime_error(message), FErrno(err) {}
    int Errno() const { return FErrno; }

private:
    int FErrno;
};

// The system's message for errno value err, at most 256 characters, with trailing control
// characters, blanks and full stops removed ("Device or resource busy").
std::string SystemErrorText(int err);

// The trimming used by SystemErrorText, on its own.
std::string TrimSystemErrorText(std::string text);

// Suffix after CommName when the opened node is not a serial device.
extern const char* const kNotCommDeviceText;
// Raised by Write for more bytes than the transmit buffer holds.
extern const char* const kSendTooLongText;
