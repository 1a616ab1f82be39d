// What qyxrec tells the service manager where one started it with a notification socket
// ($NOTIFY_SOCKET): ready once the sensor's settings are read and data output is on, and a
// line of what it is doing for `systemctl status`. Without the socket nothing is sent.
#pragma once

#include <chrono>
#include <string>

class TServiceNotify {
public:
    void Ready(const std::string& status);
    // Sent when it differs from the last one.
    void Status(const std::string& status);
    void Stopping();
    // Whether a line that only counts on (rows recorded) is due: at most one every few seconds.
    bool CountDue(std::chrono::steady_clock::time_point now);

private:
    void Send(const std::string& state);

    std::string FLast;
    std::chrono::steady_clock::time_point FLastCount{};
};

// 36000 as "36 000": the row count of a status line, readable at a glance.
std::string GroupedCount(long long n);
