#include "comm/CommLine.h"

#include <cerrno>
#include <sys/ioctl.h>

namespace comm {
namespace {

struct TSpeed {
    uint32_t Bps;
    speed_t Speed;
};

constexpr TSpeed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

constexpr tcflag_t kDataBits[] = {0, CS5, CS6, CS7, CS8};

// Every flag the settings decide, in each termios word. The read-back compares all of them:
// a driver drops what it lacks silently (mark/space parity, RTS/CTS, a speed; a
// pseudo-terminal forces 8 data bits without parity).
constexpr tcflag_t kControlledCflag = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
constexpr tcflag_t kSetCflag = kControlledCflag | CREAD | CLOCAL;
constexpr tcflag_t kRawClearedIflag =
    IGNBRK | BRKINT | IGNPAR | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IXANY | IMAXBEL;
constexpr tcflag_t kSetIflag = kRawClearedIflag | IXON | IXOFF | INPCK;
constexpr tcflag_t kSetOflag = OPOST;
constexpr tcflag_t kSetLflag = ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN;
constexpr int kSetCc[] = {VSTART, VSTOP, VMIN, VTIME};

bool SameSettings(const termios& got, const termios& want) {
    if ((got.c_cflag & kSetCflag) != (want.c_cflag & kSetCflag) ||
        (got.c_iflag & kSetIflag) != (want.c_iflag & kSetIflag) ||
        (got.c_oflag & kSetOflag) != (want.c_oflag & kSetOflag) ||
        (got.c_lflag & kSetLflag) != (want.c_lflag & kSetLflag) ||
        ::cfgetospeed(&got) != ::cfgetospeed(&want) || ::cfgetispeed(&got) != ::cfgetispeed(&want))
        return false;
    for (int i : kSetCc)
        if (got.c_cc[i] != want.c_cc[i])
            return false;
    return true;
}

} // namespace

bool SpeedForBaud(uint32_t bps, speed_t* speed) {
    for (const TSpeed& s : kSpeeds) {
        if (s.Bps == bps) {
            *speed = s.Speed;
            return true;
        }
    }
    return false;
}

bool MakeLineTermios(const termios& current, const TLineSettings& s, termios* out) {
    speed_t speed = B0;
    if (s.StopBits == csb15 || s.StopBits > csb2 || s.ByteSize == cbs4 || s.ByteSize > cbs8 ||
        s.Parity > cpSpace || s.FlowControls.Contains(cfDtrDsr) ||
        !SpeedForBaud(s.BaudRate, &speed))
        return false;
    termios t = current;

    // Raw binary: bytes pass untouched in both directions. Parity is checked whenever there is
    // a parity bit. Without one INPCK could find nothing, but it would still take the kernel
    // off its raw copy path and cost about 40 % of the receive throughput.
    t.c_iflag &= ~kSetIflag;
    if (s.Parity != cpNone)
        t.c_iflag |= INPCK;
    if (s.FlowControls.Contains(cfXonXoff))
        t.c_iflag |= IXON | IXOFF;
    t.c_oflag &= ~kSetOflag;
    t.c_lflag &= ~kSetLflag;

    t.c_cflag &= ~kControlledCflag;
    t.c_cflag |= CREAD | CLOCAL | kDataBits[s.ByteSize];
    switch (s.Parity) {
    case cpNone:
        break;
    case cpOdd:
        t.c_cflag |= PARENB | PARODD;
        break;
    case cpEven:
        t.c_cflag |= PARENB;
        break;
    case cpMark:
        t.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case cpSpace:
        t.c_cflag |= PARENB | CMSPAR;
        break;
    }
    if (s.StopBits == csb2)
        t.c_cflag |= CSTOPB;
    if (s.FlowControls.Contains(cfRtsCts))
        t.c_cflag |= CRTSCTS;

    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    *out = t;
    return true;
}

int ApplyLineSettings(int fd, const TLineSettings& s) {
    termios old{};
    if (::tcgetattr(fd, &old) != 0)
        return errno;
    termios t{};
    if (!MakeLineTermios(old, s, &t))
        return EINVAL;

    // The C library answers EINVAL when the driver took none of the changes (on a
    // pseudo-terminal, a change of data bits or parity alone); the read-back below judges that
    // case like every other.
    if (::tcsetattr(fd, TCSANOW, &t) != 0 && errno != EINVAL)
        return errno;

    // A port that did not take every setting as asked keeps its previous settings.
    termios got{};
    if (::tcgetattr(fd, &got) != 0)
        return errno;
    if (!SameSettings(got, t)) {
        ::tcsetattr(fd, TCSANOW, &old);
        return EINVAL;
    }

    // DTR is always held on (no DTR handshake here); RTS unless the driver drives it for
    // RTS/CTS. Ports without modem lines (pseudo-terminals) refuse this, which is harmless.
    int lines = TIOCM_DTR | (s.FlowControls.Contains(cfRtsCts) ? 0 : TIOCM_RTS);
    ::ioctl(fd, TIOCMBIS, &lines);
    return 0;
}

int ReapplyLineSettings(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return errno;
    if (::tcsetattr(fd, TCSANOW, &t) != 0)
        return errno;
    return 0;
}

} // namespace comm
