/*
 * Builds the serial link on a pseudo-terminal pair: the component opens the slave by its path and
 * the test plays the sensor on the master. Received bytes go from the component's callback into
 * the link, and Timer4 then has the link take the pending text. Both that hand-off and delayed
 * sends need a running event loop, so tests pump it or sit in a wait that does.
 */
#include "LinkOnPty.h"

#include "app/NoReplyBox.h"

#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

void LinkOnPty::SetUp() {
    int slave = -1;
    char name[256];
    ASSERT_EQ(openpty(&Master, &slave, name, nullptr, nullptr), 0);
    SlavePath = name;
    termios t;
    tcgetattr(slave, &t);
    // Without raw mode the terminal layer would echo the bytes, translate CR and LF and hold input
    // back until a line ends.
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    close(slave);
    // Non-blocking, so that Received can stop once nothing is left to read and Send gets EAGAIN
    // from a full buffer.
    fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);

    Host = std::make_unique<TCommHostQt>();
    Boxes = std::make_unique<TMessageBoxRecorder>();
    Timer3 = std::make_unique<TTimer>(nullptr, 1000, false);
    Timer4 = std::make_unique<TTimer>(nullptr, 100, true);
    Comm = MakeComm();
    Link = std::make_unique<TSensorLink>(*Comm, *Timer3, Debug, Settings);
    Link->SetNoReplyHandler(ShowNoReplyBox);
    Timer3->OnTimer = [this] { Link->CountDown(); };
    Timer4->OnTimer = [this] { Link->TakePending(); };
    Comm->CommName = SlavePath;
    Comm->SetFlowControls(TCommFlowControls{});
    Comm->SetBaudRate(19200);
    Comm->OnCommReceive = [this](TComm*, char* b, uint32_t n) { Link->Receive(b, n); };
    Comm->Open();
    Settings.FDataOutput = 1;
}

void LinkOnPty::TearDown() {
    if (Comm)
        Comm->Close();
    // The link was built on references to the component and Timer3, so it goes before them.
    Link.reset();
    Comm.reset();
    Timer3.reset();
    Timer4.reset();
    Boxes.reset();
    Host.reset();
    if (Master >= 0)
        close(Master);
}

void LinkOnPty::Send(const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
        const ssize_t n = write(Master, bytes.data() + off, bytes.size() - off);
        // A write may take only part of the bytes; the offset moves by what was taken and the loop
        // sends the rest.
        if (n > 0)
            off += size_t(n);
        else if (errno == EAGAIN)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else
            FAIL() << "write to pty master failed";
    }
}

void LinkOnPty::SendSplit(const std::string& bytes, int gapMs) {
    for (char c : bytes) {
        Send(std::string(1, c));
        Pump(gapMs);
    }
}

void LinkOnPty::SendLater(int delayMs, const std::string& bytes) {
    // The bytes are captured by value because the caller's string may be gone when the timer
    // fires.
    QTimer::singleShot(delayMs, [this, bytes] { Send(bytes); });
}

std::string LinkOnPty::Received(int settleMs) {
    Pump(settleMs);
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(Master, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, size_t(n));
    }
    return out;
}

std::string LinkOnPty::LineText(int index, int length) const {
    return std::string(reinterpret_cast<const char*>(Link->Line(index)), size_t(length));
}
