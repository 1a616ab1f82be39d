// One datagram to the service manager's notification socket, the address $NOTIFY_SOCKET holds:
// an absolute path, or an abstract name when it begins with '@'. A socket of its own per
// message: they are few (a state change, at most one count every few seconds).
#pragma once

#include <string_view>

// Whether the datagram went; nothing is sent for a null or empty address, nor for one that is
// neither a path nor an abstract name or too long for a Unix socket's address.
bool SendNotifyDatagram(const char* address, std::string_view state);
