/*
 * Sends one state text as a single datagram over a Unix socket that lives only for the call. Each
 * failure comes back as false; nothing is thrown.
 */
#include "recorder/NotifySocket.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

bool SendNotifyDatagram(const char* address, std::string_view state) {
    if (!address)
        return false;
    const std::size_t length = std::strlen(address);
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    // A path with its terminating zero; an abstract name is its bytes after a zero, exactly.
    if (length < 2 || (address[0] != '/' && address[0] != '@') || length >= sizeof(to.sun_path))
        return false;
    std::memcpy(to.sun_path, address, length);
    // to{} zeroed sun_path, so the + 1 counts a terminating zero already there.
    socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + length + 1);
    // The '@' gives way to the leading zero: "@ab" becomes three bytes, and a counted end zero
    // would change the name.
    if (address[0] == '@') {
        to.sun_path[0] = '\0';
        size = socklen_t(offsetof(sockaddr_un, sun_path) + length);
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ssize_t sent;
    do
        sent = ::sendto(fd, state.data(), state.size(), MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr*>(&to), size);
    while (sent < 0 && errno == EINTR);
    ::close(fd);
    return sent == ssize_t(state.size());
}
