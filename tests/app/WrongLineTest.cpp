// The real program against a simulator that, like the sensor on a real line, understands only
// 19200 baud, one stop bit and no flow control: the port set any other way gets no answer.
#include "comm/Comm.h"
#include "display/MainDisplay.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"

#include <functional>
#include <gtest/gtest.h>

namespace {
const QString NoReply = QStringLiteral("No responce from QY Sensor    ");

TEST(WrongLineTest, ThePortSetOtherwiseGetsNoAnswerUntilItIsSetRight) {
    const struct {
        const char* name;
        std::function<void(TComm&)> wrong, right;
        const char* problem;
    } cases[] = {
        {"9600 baud", [](TComm& c) { c.SetBaudRate(9600); }, [](TComm& c) { c.SetBaudRate(19200); },
         "9600 baud, not 19200"},
        {"2 stop bits", [](TComm& c) { c.SetStopBits(csb2); },
         [](TComm& c) { c.SetStopBits(csb1); }, "2 stop bits, not 1"},
        {"RTS/CTS", [](TComm& c) { c.SetFlowControls(TCommFlowControls{cfRtsCts}); },
         [](TComm& c) { c.SetFlowControls(TCommFlowControls{}); }, "RTS/CTS flow control on"},
        {"XON/XOFF", [](TComm& c) { c.SetFlowControls(TCommFlowControls{cfXonXoff}); },
         [](TComm& c) { c.SetFlowControls(TCommFlowControls{}); }, "XON/XOFF flow control on"},
    };
    qysim::Options o;
    o.initial.interval = 3;
    TSimMainWindow w(o);
    ASSERT_TRUE(w.WaitSettingsRead());
    TComm& comm = *Parts(w.Form()).Comm1;
    int reading = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.Sim().SetReadings({std::to_string(reading)});
        ASSERT_TRUE(w.WaitReading(QString::number(reading * 10) + "V"));
        const int boxes = w.Boxes().Count(NoReply);
        c.wrong(comm);
        ASSERT_TRUE(comm.IsOpen());
        // The reading pass waits in vain: the no-reply box, the last reading kept.
        ASSERT_TRUE(WaitUntil([&] { return w.Boxes().Count(NoReply) > boxes; }, 10000));
        EXPECT_EQ(w.Sim().LineProblem(), c.problem);
        EXPECT_EQ(Parts(w.Form()).Display->Label1->text(), QString::number(reading * 10) + "V");
        ++reading;
        w.Sim().SetReadings({std::to_string(reading)});
        c.right(comm);
        EXPECT_TRUE(w.WaitReading(QString::number(reading * 10) + "V", 10000));
        EXPECT_EQ(w.Sim().LineProblem(), "");
        ++reading;
    }
}

} // namespace
