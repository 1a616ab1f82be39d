// What the service manager hears: datagrams on a Unix socket that the test binds, at a path and
// at an abstract name, sent by the sender alone and by TServiceNotify from $NOTIFY_SOCKET.
#include "recorder/NotifySocket.h"
#include "recorder/ServiceNotify.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A bound datagram socket; address is what $NOTIFY_SOCKET would hold.
class TListener {
public:
    // The address must fit sun_path. A path is bound with its closing zero. In an abstract name,
    // which Linux marks by a leading zero byte, each byte up to the given length counts, so the @
    // becomes zero and the closing one is left out: /ab passes 4 bytes of name, @ab passes 3.
    explicit TListener(const std::string& address) : FAddress(address) {
        FFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        address.copy(a.sun_path, sizeof(a.sun_path) - 1);
        socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + address.size() + 1);
        if (address[0] == '@') {
            a.sun_path[0] = '\0';
            size -= 1;
        }
        FBound = FFd >= 0 && ::bind(FFd, reinterpret_cast<sockaddr*>(&a), size) == 0;
    }
    ~TListener() {
        if (FFd >= 0)
            ::close(FFd);
        // A path socket leaves its file behind, and the rmdir of its folder needs it gone; an
        // abstract name ends with the socket.
        if (FAddress[0] == '/')
            ::unlink(FAddress.c_str());
    }
    bool Bound() const { return FBound; }
    // The next datagram, or "<none>" when none comes within the wait.
    std::string Next(int waitMs = 2000) {
        pollfd p{FFd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) != 1)
            return "<none>";
        char buffer[4096];
        // One recv takes one datagram, so messages sent separately are not joined.
        const ssize_t n = ::recv(FFd, buffer, sizeof buffer, 0);
        return n < 0 ? "<error>" : std::string(buffer, std::size_t(n));
    }

private:
    std::string FAddress;
    int FFd = -1;
    bool FBound = false;
};

// Gives an empty string on failure. mkdtemp writes the chosen name over the X's in pattern, so
// pattern itself is the result; removing the folder is left to the caller.
std::string ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qyx-notify.XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// The process id keeps test runs side by side apart, as abstract names lie in no folder of their
// own.
std::string AbstractName(const char* what) {
    return "@qyx-notify-test/" + std::to_string(::getpid()) + "/" + what;
}

} // namespace

TEST(NotifySocket, DatagramArrivesAtAPathAndAtAnAbstractName) {
    const std::string folder = ScratchFolder();
    ASSERT_FALSE(folder.empty());
    for (const std::string& address : {folder + "/notify", AbstractName("plain")}) {
        SCOPED_TRACE(address);
        TListener listener(address);
        ASSERT_TRUE(listener.Bound());
        // Sending needs no reader at work: the bound socket holds the datagram until Next takes
        // it.
        EXPECT_TRUE(SendNotifyDatagram(address.c_str(), "READY=1\nSTATUS=recording ttyUSB0"));
        EXPECT_EQ(listener.Next(), "READY=1\nSTATUS=recording ttyUSB0");
        EXPECT_EQ(listener.Next(100), "<none>");
    }
    ::rmdir(folder.c_str());
}

TEST(NotifySocket, AnAbstractNameIsExactlyItsBytes) {
    // A name that is a prefix of the bound one, or one that a trailing zero would lengthen,
    // reaches nothing.
    const std::string name = AbstractName("exact");
    TListener listener(name);
    ASSERT_TRUE(listener.Bound());
    EXPECT_FALSE(SendNotifyDatagram(name.substr(0, name.size() - 1).c_str(), "STATUS=x"));
    EXPECT_TRUE(SendNotifyDatagram(name.c_str(), "STATUS=y"));
    EXPECT_EQ(listener.Next(), "STATUS=y");
}

TEST(NotifySocket, NothingIsSentWhereThereIsNoUsableAddress) {
    const std::string folder = ScratchFolder();
    ASSERT_FALSE(folder.empty());
    // One byte longer than sun_path even without a closing zero, as the slash comes on top of a
    // full length of x.
    const std::string tooLong = "/" + std::string(sizeof(sockaddr_un::sun_path), 'x');
    const std::string tooLongAbstract = "@" + tooLong.substr(1);
    // Well formed, but no socket is bound there, so nothing can take the datagram.
    const std::string missing = folder + "/nobody-listens";
    const char* const addresses[] = {nullptr,
                                     "",
                                     "@",
                                     "/",
                                     "notify",
                                     "./notify",
                                     tooLong.c_str(),
                                     tooLongAbstract.c_str(),
                                     missing.c_str()};
    for (const char* address : addresses)
        EXPECT_FALSE(SendNotifyDatagram(address, "READY=1")) << (address ? address : "null");
    ::rmdir(folder.c_str());
}

TEST(ServiceNotify, TellsTheSocketOfTheEnvironmentAndRepeatsNoStatus) {
    const std::string name = AbstractName("service");
    TListener listener(name);
    ASSERT_TRUE(listener.Bound());
    ASSERT_EQ(::setenv("NOTIFY_SOCKET", name.c_str(), 1), 0);
    TServiceNotify notify;
    notify.Ready("recording ttyUSB0: 0 rows");
    // Ready has already told this text, so no datagram goes out for it; the second one read below
    // is the 50 rows.
    notify.Status("recording ttyUSB0: 0 rows");
    notify.Status("recording ttyUSB0: 50 rows");
    notify.Stopping();
    ::unsetenv("NOTIFY_SOCKET");
    // Comes after Stopping and with the variable gone; the last check expects nothing from it.
    notify.Status("recording ttyUSB0: 100 rows");
    // Reading can wait until after the calls, as datagrams on a Unix socket are queued in order.
    EXPECT_EQ(listener.Next(), "READY=1\nSTATUS=recording ttyUSB0: 0 rows");
    EXPECT_EQ(listener.Next(), "STATUS=recording ttyUSB0: 50 rows");
    EXPECT_EQ(listener.Next(), "STOPPING=1");
    EXPECT_EQ(listener.Next(100), "<none>");
}
