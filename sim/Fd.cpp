/*
 * Keeps each descriptor with a single owner; -1 means none is held.
 */
#include "sim/Fd.h"

#include <unistd.h>

namespace qysim {

Fd& Fd::operator=(Fd&& other) noexcept {
    // Without this check, self-assignment would close the descriptor.
    if (this != &other) {
        Reset();
        FFd = other.Release();
    }
    return *this;
}

int Fd::Release() {
    const int fd = FFd;
    FFd = -1;
    return fd;
}

void Fd::Reset() {
    if (FFd >= 0)
        close(FFd);
    FFd = -1;
}

} // namespace qysim
