// The network port dialog: a sensor behind a serial device server, as host, port and the form
// of the connection (raw TCP, where the server sets the line, or RFC 2217, where the program
// does). It makes the port name; the Communication setup's own rules stay its own.
#pragma once

#include "dialogs/DialogLook.h"

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TRadioGroup;

class TNetPortDlg : public TFixedDialog {
    Q_OBJECT
public:
    static constexpr int kDefaultPort = 2217;

    explicit TNetPortDlg(QWidget* parent);

    // Fills the fields from a network port name; any other name leaves an empty host, port
    // kDefaultPort and RFC 2217.
    void SetPortName(const std::string& name);
    // The port name the fields make ("rfc2217://host:2217", "tcp://[::1]:7000"); empty while
    // the host is no host name or address.
    std::string PortName() const;
    // Shows the dialog modally, filled from current; the port name on OK, nothing otherwise.
    std::optional<std::string> ChoosePort(const std::string& current);

    QLabel* Label1; // "Host"
    QLineEdit* HostEdit;
    QLabel* Label2;         // "Port"
    QSpinBox* PortEdit;     // 1..65535
    TRadioGroup* FormGroup; // 0 raw TCP, 1 RFC 2217
    QLabel* NameLabel;      // the port name the fields make
    QPushButton *OKBtn, *CancelBtn;

private:
    void FieldsChanged();
};
