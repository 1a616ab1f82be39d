// The network port dialog on its own: the fields and the port name they make.
#include "dialogs/NetPortDlg.h"
#include "dialogs/RadioGroup.h"
#include "tests/dialogs/DialogDriver.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

TEST(NetPortDlg, FillsItsFieldsFromANetworkPortNameAndMakesItAgain) {
    TNetPortDlg dlg(nullptr);
    struct Case {
        const char* name;
        const char* host;
        int port;
        int form;
        const char* made; // what the untouched fields make
    } cases[] = {
        {"rfc2217://sensor-box:2217", "sensor-box", 2217, 1, "rfc2217://sensor-box:2217"},
        {"tcp://10.0.0.7:7000", "10.0.0.7", 7000, 0, "tcp://10.0.0.7:7000"},
        {"TCP://[::1]:4001", "::1", 4001, 0, "tcp://[::1]:4001"},
        {"COM1", "", TNetPortDlg::kDefaultPort, 1, ""},
        {"/dev/ttyUSB0", "", TNetPortDlg::kDefaultPort, 1, ""},
        {"tcp://bad host:1", "", TNetPortDlg::kDefaultPort, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg.SetPortName(c.name);
        EXPECT_EQ(dlg.HostEdit->text().toStdString(), c.host);
        EXPECT_EQ(dlg.PortEdit->value(), c.port);
        EXPECT_EQ(dlg.FormGroup->ItemIndex(), c.form);
        EXPECT_EQ(dlg.PortName(), c.made);
        EXPECT_EQ(dlg.OKBtn->isEnabled(), *c.made != '\0');
    }
}

TEST(NetPortDlg, OkIsOnlyForAHostThatMakesAPortName) {
    TNetPortDlg dlg(nullptr);
    struct Case {
        const char* typed;
        const char* name; // "" when OK stays disabled
    } cases[] = {
        {"sensor-box.example.org", "rfc2217://sensor-box.example.org:2217"},
        {"  box  ", "rfc2217://box:2217"},
        {"fe80::1%eth0", "rfc2217://[fe80::1%eth0]:2217"},
        {"[2001:db8::7]", "rfc2217://[2001:db8::7]:2217"},
        {"", ""},
        {"two words", ""},
        {"host:7000", ""},
        {"[::1", ""},
        {"tcp://box", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Only the host is typed, so port and form keep the values of a new dialog, which is why
        // every expected name is rfc2217 with 2217.
        TypeOver(dlg.HostEdit, QString::fromUtf8(c.typed));
        EXPECT_EQ(dlg.PortName(), c.name);
        EXPECT_EQ(dlg.OKBtn->isEnabled(), *c.name != '\0');
        if (*c.name)
            EXPECT_EQ(dlg.NameLabel->text(), QStringLiteral("Port name: ") + c.name);
        else
            EXPECT_EQ(dlg.NameLabel->text(), "Enter the server's host name or address");
    }
}

TEST(NetPortDlg, ChoosePortGivesTheNameOnOkAndNothingOnCancel) {
    TNetPortDlg dlg(nullptr);
    {
        // Must exist before ChoosePort is called, since that call returns only after the callback
        // has pressed a button.
        TWhenShown when(&dlg, [&] {
            TypeOver(dlg.HostEdit, "sensor-box");
            dlg.PortEdit->setValue(7000);
            Click(dlg.FormGroup->Button(0));
            Click(dlg.OKBtn);
        });
        EXPECT_EQ(dlg.ChoosePort("COM1").value_or("(none)"), "tcp://sensor-box:7000");
        EXPECT_TRUE(when.Ran());
    }
    {
        TWhenShown when(&dlg, [&] {
            EXPECT_EQ(dlg.HostEdit->text(), "sensor-box"); // filled from the current name
            TypeOver(dlg.HostEdit, "elsewhere");
            Click(dlg.CancelBtn);
        });
        // The host was changed to "elsewhere" before Cancel, yet no name comes back, neither the
        // edited one nor the one passed in.
        EXPECT_FALSE(dlg.ChoosePort("tcp://sensor-box:7000").has_value());
        EXPECT_TRUE(when.Ran());
    }
}

} // namespace
