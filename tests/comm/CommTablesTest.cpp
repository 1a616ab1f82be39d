// Conversion tables, sets, error texts, defaults and what a closed component does.
#include "comm/Comm.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

// Checks what the serial component does without a port: its rate and event conversions, the set
// operators, the trimming of system error texts, and the values and calls of a component that was
// never opened. Each test builds its own objects, so the tests can run in any order. The
// closed-port tests show that setters still store, reads come back empty and the length limit of
// Write still applies. The last test swaps the virtual Read and Write for string buffers and
// drives Puts, Putch and Getch through them.
TEST(CommTables, BaudToBpsCoversEveryMemberAndFallsBackTo9600) {
    const struct {
        TCommBaudRateStd rate;
        uint32_t bps;
    } rows[] = {{cbr110, 110},       {cbr300, 300},       {cbr600, 600},      {cbr1200, 1200},
                {cbr2400, 2400},     {cbr4800, 4800},     {cbr9600, 9600},    {cbr14400, 14400},
                {cbr19200, 19200},   {cbr38400, 38400},   {cbr56000, 56000},  {cbr57600, 57600},
                {cbr115200, 115200}, {cbr128000, 128000}, {cbr256000, 256000}};
    for (const auto& row : rows)
        EXPECT_EQ(TComm::BaudToBps(row.rate), row.bps) << "ordinal " << int(row.rate);
    // Values outside the fifteen rows, forced here by a cast, must give 9600, the rate a new
    // component starts with.
    EXPECT_EQ(TComm::BaudToBps(static_cast<TCommBaudRateStd>(15)), 9600u);
    EXPECT_EQ(TComm::BaudToBps(static_cast<TCommBaudRateStd>(255)), 9600u);
}

TEST(CommTables, EventsToMaskGivesMemberNBitN) {
    const struct {
        TCommEvent event;
        uint32_t mask;
    } rows[] = {{evRxChar, EV_RXCHAR}, {evRxFlag, EV_RXFLAG},     {evTxEmpty, EV_TXEMPTY},
                {evCts, EV_CTS},       {evDsr, EV_DSR},           {evRlsd, EV_RLSD},
                {evBreak, EV_BREAK},   {evErr, EV_ERR},           {evRing, EV_RING},
                {evPerr, EV_PERR},     {evRx80full, EV_RX80FULL}, {evEvent1, EV_EVENT1},
                {evEvent2, EV_EVENT2}};
    uint32_t all = 0;
    TCommEvents every;
    for (const auto& row : rows) {
        // Ties the enum order to the EV_ bits: evErr has ordinal 7 and EV_ERR is 1 << 7 = 0x80.
        // Reordering the members would break the mask.
        EXPECT_EQ(row.mask, 1u << unsigned(row.event));
        EXPECT_EQ(TComm::EventsToMask(TCommEvents{row.event}), row.mask);
        all |= row.mask;
        every.Include(row.event);
    }
    EXPECT_EQ(TComm::EventsToMask(TCommEvents{}), 0u);
    // Bits 0, 3 and 7 add up to 0x01 + 0x08 + 0x80 = 0x89.
    EXPECT_EQ(TComm::EventsToMask(TCommEvents{evRxChar, evCts, evErr}), 0x0089u);
    EXPECT_EQ(TComm::EventsToMask(every), all);
    // Thirteen members fill bits 0 to 12 without a gap, so a row missing from the table shows up
    // here.
    EXPECT_EQ(all, 0x1FFFu);
}

TEST(CommTables, SetsIncludeExcludeAndCompare) {
    TCommFlowControls flow{cfRtsCts};
    EXPECT_TRUE(flow.Contains(cfRtsCts));
    EXPECT_FALSE(flow.Contains(cfXonXoff));
    // Include and Exclude can be chained on the same set: it goes from {cfRtsCts} to both members,
    // then to {cfXonXoff}.
    flow.Include(cfXonXoff).Exclude(cfRtsCts);
    EXPECT_EQ(flow, TCommFlowControls{cfXonXoff});
    EXPECT_EQ(flow.ToBits(), 0x01);
    EXPECT_EQ((TCommFlowControls{} + cfDtrDsr).ToBits(), 0x02);
    EXPECT_TRUE((flow - cfXonXoff).Empty());
    // 0x1001 has bits 0 and 12 set, the first and last events of the mask table.
    EXPECT_EQ(TCommEvents::FromBits(0x1001), (TCommEvents{evRxChar, evEvent2}));
}

TEST(CommErrorText, SystemTextIsTrimmedOfControlsBlanksAndStops) {
    // These are the wordings of the Linux C library in its default locale; another library may
    // phrase them differently.
    EXPECT_EQ(SystemErrorText(EBUSY), "Device or resource busy");
    EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(TrimSystemErrorText("Access is denied. \r\n"), "Access is denied");
    // Only the tail is trimmed. The last six characters go, while the stop between a and b stays.
    EXPECT_EQ(TrimSystemErrorText("a.b... \t."), "a.b");
    EXPECT_EQ(TrimSystemErrorText(" . \n"), "");
    // Long texts are capped at 256 bytes.
    EXPECT_EQ(TrimSystemErrorText(std::string(300, 'x')).size(), 256u);
}

TEST(CommDefaults, NewComponentHoldsTheDocumentedDefaults) {
    TComm comm;
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_EQ(comm.CommName, "COM1");
    EXPECT_EQ(comm.BaudRate(), 9600u);
    EXPECT_EQ(comm.BaudRateStd(), cbr9600);
    EXPECT_EQ(comm.ByteSize(), cbs8);
    EXPECT_EQ(comm.Parity(), cpNone);
    EXPECT_EQ(comm.StopBits(), csb1);
    EXPECT_EQ(comm.FlowControls(), TCommFlowControls{cfRtsCts});
    EXPECT_EQ(comm.QueueIn, 4096u);
    EXPECT_EQ(comm.QueueOut, 4096u);
    EXPECT_EQ(comm.DsrSens(), 0u);
    // The two limits are a quarter and three quarters of the default 4096-byte input queue.
    EXPECT_EQ(comm.QueXonLim(), 1024);
    EXPECT_EQ(comm.QueXoffLim(), 3072);
    EXPECT_FALSE(comm.FlowBug);
    EXPECT_TRUE(comm.Events.Empty());
    EXPECT_EQ(comm.ActiveEventMask(), 0u);
}

TEST(CommClosed, SettersOnlyStoreAndSetBaudRateStdLeavesBaudRate) {
    TComm comm;
    comm.SetBaudRate(115200);
    comm.SetByteSize(cbs7);
    comm.SetParity(cpMark);
    comm.SetStopBits(csb15); // refused by an open port, but a closed one only stores
    comm.SetFlowControls({cfXonXoff, cfDtrDsr});
    comm.SetDsrSens(1);
    comm.SetQueXonLim(10);
    comm.SetQueXoffLim(20);
    // Called after SetBaudRate, so an overwrite of the numeric rate would show: BaudRate must
    // still be 115200.
    comm.SetBaudRateStd(cbr300);
    EXPECT_EQ(comm.BaudRate(), 115200u);
    EXPECT_EQ(comm.BaudRateStd(), cbr300);
    EXPECT_EQ(comm.ByteSize(), cbs7);
    EXPECT_EQ(comm.Parity(), cpMark);
    EXPECT_EQ(comm.StopBits(), csb15);
    EXPECT_EQ(comm.FlowControls(), (TCommFlowControls{cfXonXoff, cfDtrDsr}));
    EXPECT_EQ(comm.DsrSens(), 1u);
    EXPECT_EQ(comm.QueXonLim(), 10);
    EXPECT_EQ(comm.QueXoffLim(), 20);
    EXPECT_FALSE(comm.SetDcb());
    EXPECT_FALSE(comm.IsOpen());
}

TEST(CommClosed, OperationsOnAClosedPortDoNothing) {
    TComm comm;
    char buf[8] = {};
    // -1 means no byte, which stays distinct from a received 0xFF.
    EXPECT_EQ(comm.Getch(), -1);
    EXPECT_EQ(comm.Rxlen(), 0u);
    EXPECT_EQ(comm.Read(buf, sizeof buf), 0u);
    EXPECT_NO_THROW(comm.Write("abc", 3));
    EXPECT_NO_THROW(comm.Write(buf, 0));
    EXPECT_NO_THROW(comm.Puts("hello"));
    EXPECT_NO_THROW(comm.Putch('x'));
    EXPECT_NO_THROW(comm.SendBreak());
    EXPECT_NO_THROW(comm.RxPurge());
    EXPECT_NO_THROW(comm.TxPurge());
    comm.SetDtr(true);
    comm.SetRts(false);
    EXPECT_FALSE(comm.isDsr());
    EXPECT_FALSE(comm.isCts());
    EXPECT_FALSE(comm.isRing());
    EXPECT_FALSE(comm.isRlsd());
    // Close must tolerate a port that was never opened, and a repeated call.
    comm.Close();
    comm.Close();
    EXPECT_FALSE(comm.IsOpen());
}

TEST(CommClosed, WriteLongerThanQueueOutRaisesEvenWhenClosed) {
    TComm comm;
    // The limit is inclusive and follows the field as set here: 17 bytes raise, 16 pass.
    comm.QueueOut = 16;
    std::string data(17, 'x');
    try {
        comm.Write(data.data(), 17);
        FAIL() << "no exception";
    } catch (const ECommError& e) {
        EXPECT_STREQ(e.what(), "送信データ長が長すぎます.");
    }
    EXPECT_THROW(comm.Puts(data), ECommError);
    EXPECT_NO_THROW(comm.Write(data.data(), 16));
}

} // namespace

namespace {

// Puts, Putch and Getch go through the virtual Write and Read, so an override serves them.
class ScriptedComm : public TComm {
public:
    std::string Written;
    std::string ToRead;
    void Write(const void* buffer, uint32_t count) override {
        Written.append(static_cast<const char*>(buffer), count);
    }
    uint32_t Read(void* buffer, uint32_t count) override {
        // Asking for more than is left yields just the rest, and 0 once the script is used up;
        // Getch turns that 0 into -1.
        const uint32_t n = std::min<uint32_t>(count, uint32_t(ToRead.size()));
        ToRead.copy(static_cast<char*>(buffer), n);
        ToRead.erase(0, n);
        return n;
    }
};

TEST(CommVirtuals, PutsPutchAndGetchUseTheVirtualReadAndWrite) {
    ScriptedComm comm;
    comm.Puts("ab\r");
    comm.Putch('\0');
    comm.Putch('z');
    // The explicit length 5 keeps the embedded zero byte; without it the expected string would end
    // after "ab\r".
    EXPECT_EQ(comm.Written, std::string("ab\r\0z", 5));
    // The literal is split because a hex escape takes every hex digit that follows, so the A would
    // become part of it.
    comm.ToRead = "\xff"
                  "A";
    EXPECT_EQ(comm.Getch(), 0xFF);
    EXPECT_EQ(comm.Getch(), 'A');
    EXPECT_EQ(comm.Getch(), -1);
}

} // namespace
