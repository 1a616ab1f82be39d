// Line-setting enumerations, the small sets built from them and the line-event bits of the
// serial component. Each enumeration is stored in 8 bits; bit n of a set stands for the member
// of ordinal n.
#pragma once

#include <cstdint>
#include <initializer_list>

enum TCommBaudRateStd : uint8_t {
    cbr110,
    cbr300,
    cbr600,
    cbr1200,
    cbr2400,
    cbr4800,
    cbr9600,
    cbr14400,
    cbr19200,
    cbr38400,
    cbr56000,
    cbr57600,
    cbr115200,
    cbr128000,
    cbr256000
};

// Data bits are ordinal + 4; 4 data bits cannot be set on Linux and are refused by SetDcb.
enum TCommByteSize : uint8_t { cbs4, cbs5, cbs6, cbs7, cbs8 };

enum TCommParity : uint8_t { cpNone, cpOdd, cpEven, cpMark, cpSpace };

// 1.5 stop bits have no termios counterpart and are refused by SetDcb.
enum TCommStopBits : uint8_t { csb1, csb15, csb2 };

// cfDtrDsr has no termios counterpart (Linux has no DTR/DSR handshake) and is refused by SetDcb.
enum TCommFlowControl : uint8_t { cfXonXoff, cfDtrDsr, cfRtsCts };

// Line events. Only evRxChar and evTxEmpty have a Linux counterpart that a poll() wait can see
// (bytes readable; the driver's output queue ran empty). The others (modem-line changes,
// break, line errors, the event character, printer error, 80 % full, provider events) are
// accepted in Events and in the wait mask but never raised.
enum TCommEvent : uint8_t {
    evRxChar,
    evRxFlag,
    evTxEmpty,
    evCts,
    evDsr,
    evRlsd,
    evBreak,
    evErr,
    evRing,
    evPerr,
    evRx80full,
    evEvent1,
    evEvent2
};

constexpr uint32_t EV_RXCHAR = 0x0001;
constexpr uint32_t EV_RXFLAG = 0x0002;
constexpr uint32_t EV_TXEMPTY = 0x0004;
constexpr uint32_t EV_CTS = 0x0008;
constexpr uint32_t EV_DSR = 0x0010;
constexpr uint32_t EV_RLSD = 0x0020;
constexpr uint32_t EV_BREAK = 0x0040;
constexpr uint32_t EV_ERR = 0x0080;
constexpr uint32_t EV_RING = 0x0100;
constexpr uint32_t EV_PERR = 0x0200;
constexpr uint32_t EV_RX80FULL = 0x0400;
constexpr uint32_t EV_EVENT1 = 0x0800;
constexpr uint32_t EV_EVENT2 = 0x1000;

// A set of enumeration members as a bit mask: TCommEvents{evRxChar, evCts}, s.Contains(evCts),
// s.Include(evErr), TCommEvents::FromBits(0x09).
template <typename Enum, typename Bits> class TCommSet {
public:
    constexpr TCommSet() = default;
    constexpr TCommSet(std::initializer_list<Enum> members) {
        for (Enum m : members)
            FBits = static_cast<Bits>(FBits | Bit(m));
    }
    static constexpr TCommSet FromBits(Bits bits) {
        TCommSet s;
        s.FBits = bits;
        return s;
    }
    constexpr Bits ToBits() const { return FBits; }
    constexpr bool Contains(Enum m) const { return (FBits & Bit(m)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr TCommSet& Include(Enum m) {
        FBits = static_cast<Bits>(FBits | Bit(m));
        return *this;
    }
    constexpr TCommSet& Exclude(Enum m) {
        FBits = static_cast<Bits>(FBits & ~Bit(m));
        return *this;
    }
    constexpr TCommSet operator+(Enum m) const { return TCommSet(*this).Include(m); }
    constexpr TCommSet operator-(Enum m) const { return TCommSet(*this).Exclude(m); }
    friend constexpr bool operator==(TCommSet a, TCommSet b) { return a.FBits == b.FBits; }
    friend constexpr bool operator!=(TCommSet a, TCommSet b) { return a.FBits != b.FBits; }

private:
    static constexpr Bits Bit(Enum m) { return static_cast<Bits>(Bits(1) << unsigned(m)); }
    Bits FBits = 0;
};

using TCommFlowControls = TCommSet<TCommFlowControl, uint8_t>;
using TCommEvents = TCommSet<TCommEvent, uint16_t>;
