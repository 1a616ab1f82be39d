/*
 * Checks the Telnet layer in memory, with no socket. Byte streams go through TReader in pieces of
 * several sizes, and the data and commands that come out are compared with what each case expects.
 * AppendData and SubNegotiation are checked for the bytes they put on the wire, and what
 * AppendData makes is read back through TReader. TOptions is driven by hand as one party and then
 * as two that answer each other. It remembers the state of each option, so the steps within those
 * tests depend on their order.
 */
#include "net/Telnet.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace telnet;

// The IAC byte, as a char so that it fits the brace lists that build strings. Where char is
// signed, a plain 255 in such a list would be a narrowing error.
const char I = char(255);

struct TRead {
    std::string data;
    std::vector<TCommand> commands;
};

// Feeds the stream in pieces of the given size (0: all at once).
TRead Read(const std::string& stream, std::size_t piece, bool peerBinary) {
    // One reader takes all the pieces of a stream, so a command cut in two is finished from the
    // state kept between Feed calls. The next stream gets a new reader and inherits nothing.
    TReader reader;
    reader.SetPeerBinary(peerBinary);
    TRead out;
    // Piece 0 becomes a step past the end, which gives a single Feed; a step of 0 would never
    // advance. Five bytes in pieces of 2 make Feeds of 2, 2 and 1.
    const std::size_t step = piece ? piece : stream.size() + 1;
    for (std::size_t at = 0; at < stream.size(); at += step)
        reader.Feed(stream.data() + at, std::min(step, stream.size() - at), out.data,
                    [&](const TCommand& c) { out.commands.push_back(c); });
    return out;
}

// Turns the commands into one text, so that a single comparison checks their number, order and
// contents. DO 44 becomes "253/44 ". A sub-negotiation also shows its payload's length, which
// makes a lost NUL or an IAC left doubled easy to see.
std::string Describe(const std::vector<TCommand>& commands) {
    std::string text;
    for (const TCommand& c : commands) {
        text += std::to_string(c.verb) + "/" + std::to_string(c.option);
        if (c.verb == kSb)
            text += "[" + std::to_string(c.payload.size()) + ":" + c.payload + "]";
        text += " ";
    }
    return text;
}

TEST(TelnetReader, KeepsDataAndTakesOutEveryCommandWhereverTheChunksSplit) {
    struct Case {
        const char* what;
        std::string stream;
        // Decides what a NUL after CR means: padding to drop when false, data to keep when true.
        bool peerBinary;
        std::string data;
        std::string commands;
    } cases[] = {
        {"plain data", "-123\r\n", true, "-123\r\n", ""},
        {"a doubled IAC is one 0xFF", std::string("A") + I + I + "B", true,
         std::string("A") + I + "B", ""},
        {"IAC IAC IAC IAC", std::string{I, I, I, I}, true, std::string{I, I}, ""},
        {"option verbs", std::string{I, char(kWill), 1, 'x', I, char(kDo), 44}, true, "x",
         "251/1 253/44 "},
        {"sub-negotiation with a doubled IAC in it",
         std::string{'a', I, char(kSb), 44, 101, 0, 0, 75, I, I, I, char(kSe), 'b'}, true, "ab",
         "250/44[5:" + std::string("e\0\0K\xff", 5) + "] "},
        {"NOP, GA, DM and a stray SE are dropped",
         std::string{'1', I, char(241), '2', I, char(249), I, char(242), I, char(kSe), '3'}, true,
         "123", ""},
        {"a command inside a sub-negotiation ends it unfinished",
         std::string{I, char(kSb), 44, 1, 2, I, char(kWill), 3, 'z'}, true, "z", "251/3 "},
        {"NVT: the NUL after CR is padding", std::string("d\r\0x\r\n", 6), false, "d\rx\r\n", ""},
        {"binary: NUL after CR is data", std::string("d\r\0", 3), true, std::string("d\r\0", 3),
         ""},
        {"NVT: a NUL not after CR is data", std::string("a\0", 2), false, std::string("a\0", 2),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With pieces of 1 each boundary between two bytes is also one between two Feeds: IAC WILL
        // 1 arrives in three calls and must still come out as one command.
        for (std::size_t piece : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(3)}) {
            SCOPED_TRACE(piece);
            const TRead got = Read(c.stream, piece, c.peerBinary);
            EXPECT_EQ(got.data, c.data);
            EXPECT_EQ(Describe(got.commands), c.commands);
        }
    }
}

TEST(TelnetReader, DropsAnOverlongSubNegotiationButNotWhatFollows) {
    std::string stream{I, char(kSb), 44};
    // Ten bytes over the limit. The whole sub-negotiation must vanish, not come out shortened, so
    // no 250 entry is expected below.
    stream += std::string(TReader::kMaxPayload + 10, 'q');
    stream += std::string{I, char(kSe), 'o', 'k', I, char(kDont), 1};
    // In pieces of 7 the payload is spread over many Feeds, so the limit has to count across
    // calls.
    const TRead got = Read(stream, 7, true);
    EXPECT_EQ(got.data, "ok");
    EXPECT_EQ(Describe(got.commands), "254/1 ");
}

TEST(TelnetWriter, DoublesIacAndPadsABareCrUnlessBinary) {
    struct Case {
        std::string data;
        // When false, a CR without LF after it gets a NUL, and a CR that ends the data counts as
        // such. In "\r\r\n" only the first CR is padded, because the second has its LF.
        bool binary;
        std::string wire;
    } cases[] = {
        {std::string{'a', I, 'b'}, true, std::string{'a', I, I, 'b'}},
        {std::string{I, I}, false, std::string{I, I, I, I}},
        {"d\r", true, "d\r"},
        {"d\r", false, std::string("d\r\0", 3)},
        {"x\r\ny", false, "x\r\ny"},
        {"\r\r\n", false, std::string("\r\0\r\n", 4)},
    };
    for (const Case& c : cases) {
        std::string wire;
        AppendData(c.data.data(), c.data.size(), c.binary, wire);
        EXPECT_EQ(wire, c.wire);
        // What the writer makes, the reader gives back.
        EXPECT_EQ(Read(wire, 1, c.binary).data, c.data);
    }
    // The payload's 255 is doubled, or the reader would take it for the start of a command; the
    // IAC before SE stays single because it is one.
    EXPECT_EQ(SubNegotiation(44, std::string{12, I}),
              (std::string{I, char(kSb), 44, 12, I, I, I, char(kSe)}));
}

TEST(TelnetOptions, RefusesWhatIsNotWantedAndNeverAnswersAConfirmation) {
    TOptions options;
    // Local options are those this side may switch on when the peer sends DO, remote ones those
    // the peer may switch on with WILL. Binary is accepted both ways, the rest not at all.
    options.AcceptLocal(kOptBinary);
    options.AcceptRemote(kOptBinary);
    EXPECT_EQ(options.Receive(kWill, kOptEcho), OptionCommand(kDont, kOptEcho));
    EXPECT_EQ(options.Receive(kDo, 24), OptionCommand(kWont, 24)); // terminal type
    EXPECT_EQ(options.Receive(kWill, 200), OptionCommand(kDont, 200));
    // Refused options stay off: their repetition is answered the same, never agreed.
    EXPECT_EQ(options.Receive(kWill, kOptEcho), OptionCommand(kDont, kOptEcho));
    EXPECT_EQ(options.Remote(kOptEcho), TOptionState::No);
    // Switching off what is off is a confirmation: no answer.
    EXPECT_EQ(options.Receive(kWont, kOptEcho), "");
    EXPECT_EQ(options.Receive(kDont, kOptComPort), "");

    EXPECT_EQ(options.Receive(kDo, kOptBinary), OptionCommand(kWill, kOptBinary));
    EXPECT_EQ(options.Local(kOptBinary), TOptionState::Yes);
    EXPECT_EQ(options.Receive(kDo, kOptBinary), ""); // already so
    // Unlike the DONT above, this one changes a state that was Yes, so it has to be confirmed.
    EXPECT_EQ(options.Receive(kDont, kOptBinary), OptionCommand(kWont, kOptBinary));
    EXPECT_EQ(options.Local(kOptBinary), TOptionState::No);
}

TEST(TelnetOptions, ARequestIsSentOnceAndItsAnswerSettlesIt) {
    TOptions options;
    EXPECT_EQ(options.RequestLocal(kOptComPort), OptionCommand(kWill, kOptComPort));
    // The first request is still unanswered, so asking again sends nothing.
    EXPECT_EQ(options.RequestLocal(kOptComPort), "");
    EXPECT_EQ(options.Local(kOptComPort), TOptionState::WantYes);
    EXPECT_EQ(options.Receive(kDont, kOptComPort), ""); // refused; no answer to an answer
    EXPECT_EQ(options.Local(kOptComPort), TOptionState::No);

    // AcceptRemote was not called here: having asked is enough for the peer's WILL to be taken as
    // agreement.
    EXPECT_EQ(options.RequestRemote(kOptBinary), OptionCommand(kDo, kOptBinary));
    EXPECT_EQ(options.Receive(kWill, kOptBinary), "");
    EXPECT_EQ(options.Remote(kOptBinary), TOptionState::Yes);
}

// Two parties that both ask for everything they accept and answer each other end quiet.
TEST(TelnetOptions, TwoPartiesAskingAtOnceAgreeWithoutLooping) {
    TOptions a, b;
    for (uint8_t option : {kOptBinary, kOptSuppressGoAhead}) {
        b.AcceptLocal(option);
        b.AcceptRemote(option);
    }
    std::string toB =
        a.RequestLocal(kOptBinary) + a.RequestRemote(kOptBinary) + a.RequestLocal(kOptEcho);
    std::string toA = b.RequestLocal(kOptBinary) + b.RequestRemote(kOptBinary) +
                      b.RequestLocal(kOptSuppressGoAhead);
    // Two rounds are enough here: the first brings the refusals of echo and suppress-go-ahead, the
    // second delivers them and draws no reply. The cap of 10 turns an endless exchange into a
    // failure instead of a hang.
    int rounds = 0;
    while ((!toA.empty() || !toB.empty()) && rounds < 10) {
        std::string nextA, nextB;
        // Each command is three bytes, IAC, verb and option, so nine bytes are read at 0, 3 and 6.
        for (std::size_t i = 0; i + 3 <= toB.size(); i += 3)
            nextA += b.Receive(uint8_t(toB[i + 1]), uint8_t(toB[i + 2]));
        for (std::size_t i = 0; i + 3 <= toA.size(); i += 3)
            nextB += a.Receive(uint8_t(toA[i + 1]), uint8_t(toA[i + 2]));
        // Both replies are gathered before either is delivered, so the messages of the two sides
        // cross on the way.
        toB = nextB;
        toA = nextA;
        ++rounds;
    }
    EXPECT_LT(rounds, 10) << "the negotiation did not end";
    EXPECT_EQ(a.Local(kOptBinary), TOptionState::Yes);
    EXPECT_EQ(b.Remote(kOptBinary), TOptionState::Yes);
    EXPECT_EQ(a.Remote(kOptBinary), TOptionState::Yes);
    EXPECT_EQ(a.Local(kOptEcho), TOptionState::No); // b refused it
    EXPECT_EQ(b.Remote(kOptEcho), TOptionState::No);
    EXPECT_EQ(a.Remote(kOptSuppressGoAhead), TOptionState::No); // a accepts no go-ahead option
    EXPECT_EQ(b.Local(kOptSuppressGoAhead), TOptionState::No);
}

} // namespace
