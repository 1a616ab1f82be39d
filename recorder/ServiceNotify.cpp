/*
 * Builds the newline-separated KEY=value messages of systemd's notification protocol, with
 * repeated status texts held back.
 */
#include "recorder/ServiceNotify.h"

#include "recorder/NotifySocket.h"

#include <cstdlib>

void TServiceNotify::Send(const std::string& state) {
    // Without $NOTIFY_SOCKET this does nothing; a failure to send changes nothing either.
    (void)SendNotifyDatagram(std::getenv("NOTIFY_SOCKET"), state);
}

void TServiceNotify::Ready(const std::string& status) {
    FLast = status;
    Send("READY=1\nSTATUS=" + status);
}

void TServiceNotify::Status(const std::string& status) {
    if (status == FLast)
        return;
    FLast = status;
    Send("STATUS=" + status);
}

void TServiceNotify::Stopping() {
    Send("STOPPING=1");
}

bool TServiceNotify::CountDue(std::chrono::steady_clock::time_point now) {
    if (now - FLastCount < std::chrono::seconds(5))
        return false;
    // Moves only when the answer is yes, so frequent asking cannot put the next line off.
    FLastCount = now;
    return true;
}

std::string GroupedCount(long long n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    // Goes from the right so an inserted blank shifts no later position: 1234567 is split at 4,
    // then at 1.
    for (int at = int(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(std::size_t(at), " ");
    return n < 0 ? "-" + digits : digits;
}
