// Line settings as the other side of the pseudo-terminal sees them.
#include "comm/CommLine.h"
#include "tests/comm/PtyTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <termios.h>

using namespace commtest;

namespace {

// Checks how line settings become termios flags, first on plain structures through
// MakeLineTermios, then on a live pseudo-terminal whose master side shows what the port was really
// set to. One table of cases feeds both parts and ExpectLine holds the flag rules they share,
// while PtyTakes picks out the rows a pseudo-terminal can carry. The refusal tests ask for
// settings that can't be had and check that the port reports failure and doesn't stay half
// changed. The setters keep what they were given even when the port refuses it, so a refused value
// has to be set back before the next step can succeed.
termios PeerView(const PtyPair& pty) {
    termios t{};
    EXPECT_EQ(::tcgetattr(pty.Master(), &t), 0);
    return t;
}

// Compares field by field because a memcmp of the whole structure would also take in any padding.
// c_cc is a plain byte array, so memcmp is fine there.
bool SameTermios(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           ::cfgetospeed(&a) == ::cfgetospeed(&b) && ::cfgetispeed(&a) == ::cfgetispeed(&b);
}

// One row pairs the values given to the setters with the termios bits they must produce, so the
// expected flags are written out and not computed by the code under test.
struct LineCase {
    uint32_t baud;
    speed_t speed;
    TCommByteSize size;
    tcflag_t csize;
    TCommParity parity;
    tcflag_t parityBits; // of PARENB | PARODD | CMSPAR
    TCommStopBits stop;
    TCommFlowControls flow;
};

// The first row must stay equal to what PrepareComm sets up, since SettersOnAnOpenPortApplyAtOnce
// expects it right after Open. Mark parity is PARODD with CMSPAR, space parity is CMSPAR without
// PARODD. The closing rows repeat speeds with 8 bits and no parity so that the pseudo-terminal
// tests have enough to work on.
const LineCase kLineCases[] = {
    {19200, B19200, cbs8, CS8, cpNone, 0, csb1, {}},
    {9600, B9600, cbs7, CS7, cpEven, PARENB, csb2, {}},
    {115200, B115200, cbs6, CS6, cpOdd, PARENB | PARODD, csb1, {cfRtsCts}},
    {300, B300, cbs5, CS5, cpMark, PARENB | PARODD | CMSPAR, csb2, {cfXonXoff}},
    {57600, B57600, cbs8, CS8, cpSpace, PARENB | CMSPAR, csb1, {cfXonXoff, cfRtsCts}},
    {110, B110, cbs7, CS7, cpOdd, PARENB | PARODD, csb2, {}},
    {230400, B230400, cbs8, CS8, cpEven, PARENB, csb1, {}},
    {9600, B9600, cbs8, CS8, cpNone, 0, csb2, {}},
    {115200, B115200, cbs8, CS8, cpNone, 0, csb1, {cfRtsCts}},
    {300, B300, cbs8, CS8, cpNone, 0, csb2, {cfXonXoff}},
    {57600, B57600, cbs8, CS8, cpNone, 0, csb1, {cfXonXoff, cfRtsCts}},
};

// A pseudo-terminal forces 8 data bits without parity (it has no line to apply them to), so
// it takes only those cases; MakeLineTermios below covers the others.
bool PtyTakes(const LineCase& c) {
    // Speed, stop bits and flow control don't matter here: 9600 with 2 stop bits passes, 230400
    // with even parity doesn't.
    return c.size == cbs8 && c.parity == cpNone;
}

void ExpectLine(const termios& t, const LineCase& c) {
    EXPECT_EQ(::cfgetospeed(&t), c.speed);
    EXPECT_EQ(::cfgetispeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & CSIZE, c.csize);
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parityBits);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.stop == csb2);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.flow.Contains(cfRtsCts));
    EXPECT_EQ((t.c_iflag & (IXON | IXOFF)) != 0, c.flow.Contains(cfXonXoff));
    // The check above would pass with just one of the two flags set; this one demands both or
    // neither.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF),
              c.flow.Contains(cfXonXoff) ? tcflag_t(IXON | IXOFF) : tcflag_t(0));
    // The XON and XOFF characters must be in place in every row, also where software flow control
    // is off.
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x13);
    // Raw binary; parity is checked whenever there is a parity bit.
    EXPECT_EQ((t.c_iflag & INPCK) != 0, c.parity != cpNone);
    // Any of these would change or swallow bytes: ICRNL turns 0x0D into 0x0A, for instance, and
    // ISTRIP clears the top bit.
    EXPECT_FALSE(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | PARMRK | BRKINT | IXANY));
    EXPECT_FALSE(t.c_oflag & OPOST);
    // ECHO would send input back to the peer, ICANON would hold it until a line end, and ISIG
    // would turn bytes such as 0x03 into signals.
    EXPECT_FALSE(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN));
    EXPECT_TRUE(t.c_cflag & CREAD);
}

TEST(CommLineTermios, EverySettingMapsOntoItsFlags) {
    // Starts from a terminal with the wrong flags already on, so a flag that is merely never
    // cleared shows up. The first row, 8 bits without parity, must get rid of CS7, PARENB, CSTOPB
    // and CRTSCTS.
    termios cooked{};
    cooked.c_iflag = ICRNL | IXON | ISTRIP | BRKINT;
    cooked.c_oflag = OPOST | ONLCR;
    cooked.c_lflag = ECHO | ICANON | ISIG | IEXTEN;
    cooked.c_cflag = CS7 | PARENB | CSTOPB | CRTSCTS | HUPCL;
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(testing::Message() << "baud " << c.baud << " parity " << int(c.parity));
        termios t{};
        ASSERT_TRUE(comm::MakeLineTermios(cooked, {c.baud, c.size, c.parity, c.stop, c.flow}, &t));
        ExpectLine(t, c);
        EXPECT_TRUE(t.c_cflag & HUPCL) << "a flag it does not decide is kept";
    }
}

TEST(CommLineTermios, SettingsWithoutTermiosCounterpartAreRefused) {
    const termios any{};
    termios t{};
    // Accepted first, so each refusal below comes from the field in which that row differs.
    const comm::TLineSettings good{19200, cbs8, cpNone, csb1, {}};
    EXPECT_TRUE(comm::MakeLineTermios(any, good, &t));
    // DTR/DSR is refused even next to RTS/CTS, which alone would be accepted. Zero baud is refused
    // although termios has B0, because B0 asks for a hang-up and is no speed.
    const comm::TLineSettings refused[] = {
        {19200, cbs8, cpNone, csb15, {}},
        {19200, cbs8, cpNone, csb1, {cfDtrDsr}},
        {19200, cbs8, cpNone, csb1, {cfDtrDsr, cfRtsCts}},
        {19200, cbs4, cpNone, csb1, {}},
        {14400, cbs8, cpNone, csb1, {}},
        {56000, cbs8, cpNone, csb1, {}},
        {128000, cbs8, cpNone, csb1, {}},
        {256000, cbs8, cpNone, csb1, {}},
        {0, cbs8, cpNone, csb1, {}},
    };
    for (const auto& s : refused)
        EXPECT_FALSE(comm::MakeLineTermios(any, s, &t))
            << s.BaudRate << " " << int(s.ByteSize) << " " << int(s.StopBits);
}

TEST(CommLine, SettingsTakenAtOpenReadBackOnThePeerOrOpenFails) {
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(testing::Message() << "baud " << c.baud << " parity " << int(c.parity)
                                        << " size " << int(c.size));
        // A new pair for each row, so no setting is left over from the row before.
        PtyPair pty;
        TComm comm;
        comm.CommName = pty.SlavePath();
        comm.SetBaudRate(c.baud);
        comm.SetByteSize(c.size);
        comm.SetParity(c.parity);
        comm.SetStopBits(c.stop);
        comm.SetFlowControls(c.flow);
        // The driver may accept the call and still drop data bits or parity, so Open has to notice
        // the difference and throw.
        if (PtyTakes(c)) {
            comm.Open();
            ExpectLine(PeerView(pty), c);
        } else {
            EXPECT_THROW(comm.Open(), ECommError) << "the pty's own 8N1 was reported as taken";
            EXPECT_FALSE(comm.IsOpen());
        }
    }
}

TEST(CommLine, SettersOnAnOpenPortApplyAtOnce) {
    PtyPair pty;
    TComm comm;
    PrepareComm(comm, pty);
    comm.Open();
    ExpectLine(PeerView(pty), kLineCases[0]);
    for (const LineCase& c : kLineCases) {
        if (!PtyTakes(c))
            continue;
        SCOPED_TRACE(testing::Message() << "baud " << c.baud << " parity " << int(c.parity));
        // Each setter acts on the open port by itself, so the port passes through mixtures of two
        // rows. They all have 8 bits and no parity, which the pseudo-terminal takes, and the line
        // is compared after the last setter.
        comm.SetBaudRate(c.baud);
        comm.SetByteSize(c.size);
        comm.SetParity(c.parity);
        comm.SetStopBits(c.stop);
        comm.SetFlowControls(c.flow);
        ExpectLine(PeerView(pty), c);
        EXPECT_TRUE(comm.SetDcb());
    }
}

TEST(CommLine, RefusedSettingsFailAndLeaveThePortAsItWas) {
    PtyPair pty;
    TComm comm;
    PrepareComm(comm, pty);
    comm.Open();
    const termios before = PeerView(pty);

    const struct {
        const char* what;
        std::function<void()> set;
        std::function<void()> undo;
    } rows[] = {
        {"1.5 stop bits", [&] { comm.SetStopBits(csb15); }, [&] { comm.SetStopBits(csb1); }},
        {"DTR/DSR handshake", [&] { comm.SetFlowControls({cfDtrDsr}); },
         [&] { comm.SetFlowControls({}); }},
        {"4 data bits", [&] { comm.SetByteSize(cbs4); }, [&] { comm.SetByteSize(cbs8); }},
        // What the driver drops: a pseudo-terminal has no line for them.
        {"7 data bits", [&] { comm.SetByteSize(cbs7); }, [&] { comm.SetByteSize(cbs8); }},
        {"5 data bits", [&] { comm.SetByteSize(cbs5); }, [&] { comm.SetByteSize(cbs8); }},
        {"even parity", [&] { comm.SetParity(cpEven); }, [&] { comm.SetParity(cpNone); }},
        {"space parity", [&] { comm.SetParity(cpSpace); }, [&] { comm.SetParity(cpNone); }},
        {"14400 baud", [&] { comm.SetBaudRate(14400); }, [&] { comm.SetBaudRate(19200); }},
        {"0 baud", [&] { comm.SetBaudRate(0); }, [&] { comm.SetBaudRate(19200); }},
    };
    // The undo is needed for the next row too: a refused value left in its setter would make every
    // later SetDcb fail.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.set();
        EXPECT_FALSE(comm.SetDcb());
        // Compared after both the setter and SetDcb have tried, so neither attempt may leave a
        // trace.
        EXPECT_TRUE(SameTermios(PeerView(pty), before));
        EXPECT_TRUE(comm.IsOpen());
        row.undo();
        EXPECT_TRUE(comm.SetDcb());
        EXPECT_TRUE(SameTermios(PeerView(pty), before));
    }
    // The setter still holds what it was given.
    comm.SetStopBits(csb15);
    EXPECT_EQ(comm.StopBits(), csb15);
}

TEST(CommLine, ARefusedSevenBitSettingUndoesWhatTheDriverDidTake) {
    PtyPair pty;
    TComm comm;
    PrepareComm(comm, pty);
    comm.Open();
    comm.SetByteSize(cbs7);
    EXPECT_FALSE(comm.SetDcb());
    // With 7 bits still asked for, a new speed is written together with them: the pty takes the
    // speed and drops the data bits, and the old speed must come back.
    comm.SetBaudRate(9600);
    EXPECT_FALSE(comm.SetDcb());
    const termios t = PeerView(pty);
    // The port is back at 19200 although 9600 was asked for, because speed and data bits stand or
    // fall together.
    EXPECT_EQ(::cfgetospeed(&t), B19200);
    EXPECT_EQ(::cfgetispeed(&t), B19200);
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    // Now the 9600 kept from the refused attempt goes through with the 8 bits, without being set
    // again.
    comm.SetByteSize(cbs8);
    EXPECT_TRUE(comm.SetDcb());
    const termios now = PeerView(pty);
    EXPECT_EQ(::cfgetospeed(&now), B9600);
    // The port still works in 8 bits.
    comm.Puts("8N1");
    EXPECT_EQ(pty.Receive(3), (Bytes{'8', 'N', '1'}));
}

TEST(CommLine, ARefusedSettingMakesOpenFail) {
    PtyPair pty;
    TComm comm;
    PrepareComm(comm, pty);
    comm.SetStopBits(csb15);
    // Caught by hand so that the message, the system's text for EINVAL, can be checked as well.
    try {
        comm.Open();
        FAIL() << "opened";
    } catch (const ECommError& e) {
        EXPECT_STREQ(e.what(), "Invalid argument");
    }
    EXPECT_FALSE(comm.IsOpen());
    // The failed Open must leave the component fit to open once the setting is put right.
    comm.SetStopBits(csb1);
    EXPECT_NO_THROW(comm.Open());
}

TEST(CommLine, ModemLinesOfAPortWithoutThemReadFalse) {
    PtyPair pty;
    TComm comm;
    PrepareComm(comm, pty);
    comm.Open();
    // An exception from either setter would fail the test, so missing modem lines must be
    // tolerated in both directions.
    comm.SetDtr(false);
    comm.SetRts(true);
    EXPECT_FALSE(comm.isCts());
    EXPECT_FALSE(comm.isDsr());
    EXPECT_FALSE(comm.isRing());
    EXPECT_FALSE(comm.isRlsd());
    EXPECT_TRUE(comm.IsOpen());
}

} // namespace
