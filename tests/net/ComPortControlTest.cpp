#include "net/ComPortControl.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using rfc2217::TLineSetup;
using TVerdict = rfc2217::TLineSetup::TVerdict;

const char I = char(255);
const char SB = char(250);
const char SE = char(240);
const char COM = char(44);

std::string Sub(std::initializer_list<char> payload) {
    return std::string{I, SB, COM} + std::string(payload) + std::string{I, SE};
}

// Answers as a server that set exactly what was asked sends them.
std::vector<std::string> AgreedAnswers() {
    return {std::string{char(101), 0, 0, char(0x4b), 0}, // 19200
            std::string{char(102), 8}, std::string{char(103), 1}, std::string{char(104), 1},
            std::string{char(105), 1}};
}

TEST(LineSetup, AsksFor19200Baud8N1WithoutFlowControlInTheRecommendedOrder) {
    const std::string expected =
        Sub({1, 0, 0, char(0x4b), 0}) + Sub({2, 8}) + Sub({3, 1}) + Sub({4, 1}) + Sub({5, 1});
    EXPECT_EQ(TLineSetup().Requests(), expected);
}

TEST(LineSetup, AgreesOnlyOnceEverySettingIsAnsweredAsAskedInWhateverOrder) {
    const std::vector<std::string> answers = AgreedAnswers();
    for (int first = 0; first < 5; ++first) {
        TLineSetup setup;
        std::vector<std::string> order = answers;
        std::rotate(order.begin(), order.begin() + first, order.end());
        for (std::size_t i = 0; i < order.size(); ++i) {
            // Notifications and the answers to a break or a purge come between; they settle
            // nothing.
            setup.Take(std::string{char(107), char(0x30)});
            setup.Take(std::string{char(105), 5});
            setup.Take(std::string{char(112), 1});
            EXPECT_EQ(setup.Take(order[i]),
                      i + 1 < order.size() ? TVerdict::Pending : TVerdict::Agreed);
        }
    }
}

TEST(LineSetup, SaysWhichSettingTheServerRefused) {
    struct Case {
        std::string answer;
        const char* refusal;
    } cases[] = {
        {std::string{char(101), 0, 0, char(0x25), char(0x80)},
         "the server refused 19200 baud (it answered 9600 baud)"},
        {std::string{char(101), 0, char(0x4b)},
         "the server refused 19200 baud (its answer could not be read)"},
        {std::string{char(102), 7}, "the server refused 8 data bits (it answered 7 data bits)"},
        {std::string{char(103), 3}, "the server refused no parity (it answered even parity)"},
        {std::string{char(104), 2}, "the server refused 1 stop bit (it answered 2 stop bits)"},
        {std::string{char(105), 3},
         "the server refused no flow control (it answered hardware flow control)"},
        {std::string{char(105), 2},
         "the server refused no flow control (it answered XON/XOFF flow control)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        TLineSetup setup;
        const auto agreed = AgreedAnswers();
        setup.Take(agreed[0].front() == c.answer.front() ? agreed[1] : agreed[0]);
        EXPECT_EQ(setup.Take(c.answer), TVerdict::Refused);
        EXPECT_EQ(setup.Refusal(), c.refusal);
        // A refusal stands, whatever comes after it.
        for (const std::string& answer : agreed)
            setup.Take(answer);
        EXPECT_EQ(setup.Verdict(), TVerdict::Refused);
    }
}

TEST(ComPortCommands, BreakPurgeAndSignatureAreSubNegotiationsOfTheOption) {
    EXPECT_EQ(rfc2217::ControlCommand(rfc2217::kControlBreakOn), Sub({5, 5}));
    EXPECT_EQ(rfc2217::ControlCommand(rfc2217::kControlBreakOff), Sub({5, 6}));
    EXPECT_EQ(rfc2217::PurgeCommand(rfc2217::kPurgeReceiveBuffer), Sub({12, 1}));
    EXPECT_EQ(rfc2217::SignatureCommand("QYX"), Sub({0, 'Q', 'Y', 'X'}));
    EXPECT_TRUE(rfc2217::AsksSignature(std::string(1, char(100))));
    EXPECT_FALSE(rfc2217::AsksSignature(std::string{char(100), 'x'}));
}

} // namespace
