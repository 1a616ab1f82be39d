// Opening a TCP connection without blocking anybody: the name is resolved on a thread of its
// own (getaddrinfo cannot be interrupted, so a slow resolver is simply left behind when the time
// is up), each address is connected to without blocking, and the wait for either can be ended
// through a descriptor.
#pragma once

#include "net/NetFailure.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace net {

// How a dead link is noticed: keepalive probes after 5 s of silence, every 3 s, 3 of them;
// and data that stays unacknowledged for as long ends the connection too (keepalive probes
// are not sent while data waits for its acknowledgement, as it does whenever the program asks
// the sensor something).
constexpr int kKeepIdleSeconds = 5;
constexpr int kKeepIntervalSeconds = 3;
constexpr int kKeepCount = 3;
constexpr unsigned kUserTimeoutMs = 14000;

// A connected, non-blocking socket (close-on-exec, link options set), or why there is none.
// Gives up at deadline (failure ETIMEDOUT with the text of limit) or once stopFd is readable
// (failure ECANCELED).
std::variant<int, TNetFailure> ConnectTcp(const std::string& host, uint16_t port,
                                          std::chrono::steady_clock::time_point deadline,
                                          std::chrono::milliseconds limit, int stopFd);

// Keepalive with the intervals above, the unacknowledged-data limit, and no delay for small
// writes (a command frame is a few bytes and must go out at once). False when one could not be
// set.
bool SetLinkOptions(int fd);

// Milliseconds to deadline for poll(), rounded up so that a wait never ends a little before the
// deadline and then spins; 0 once it has passed.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline);

} // namespace net
